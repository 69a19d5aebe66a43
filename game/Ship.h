#pragma once
// Ship: the player's craft, the "Dreadnaught" at the centre of the tunnel. It is a physical body
// that the scene puts back to the origin every frame, so what the player steers through it is the
// game camera: F1 follows the ship, F2 orbits it, F3 looks from the ship at its target (with no
// target, F3 falls back to following). It owns one object per ship system.
//
// Main thread only.

#include "ShipSystem.h"

#include "ecs/Entity.h"
#include "ecs/EntityWrapper.h"
#include "physics/CollisionType.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

class ComponentLogic;
class GameCamera;
class QuorvoSpace;

class Ship : public EntityWrapper {
public:
    /**
     * @brief Builds the ship in `scene`: its model (ship mesh, "Dreadnaught" material; none when
     * the mesh could not be loaded), a physical body of collision kind `kind` with a mass that
     * grows with the model's extent and no damping, its logic, and its eight systems. The scene
     * takes ownership of the ship. `name` is not kept.
     */
    Ship(const std::string& name, const glm::vec3& position, const glm::vec3& scale, Engine::CollisionType kind,
         QuorvoSpace& scene);
    /// Deletes the systems and forgets the target.
    ~Ship() override;

    /// The camera keys, when this is the player's ship: F1, F2 or F3, the first pressed this frame.
    void handleCameraKeys();
    /// One frame: the camera keys (player only), then every system's update.
    void update(double dt);

    /// The eight systems, keyed by their ShipSystemType number.
    std::unordered_map<std::uint32_t, std::unique_ptr<ShipSystem>> shipSystems;
    /// Whether this ship answers the camera keys.
    bool isPlayer = true;
    /// The active camera of the scene the ship was built in (null if it is not a GameCamera).
    GameCamera* camera = nullptr;
    /// The entity this ship has targeted; the null entity when none.
    Entity target;

private:
    /// F1's action: centre the scene on the ship and follow it.
    void followShip();
    void orbitShipOrTarget(std::int32_t mode);
    void viewTarget(std::int32_t mode);

    QuorvoSpace* m_Scene;
};

/// The ship's per-frame logic; the component's user pointer is the ship.
struct ShipLogicFunctor {
    void operator()(ComponentLogic& logic, const float& dt) const;
};
