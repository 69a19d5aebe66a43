#pragma once
// QuorvoSpace: the game's only scene. The ship never leaves the origin; the sense of flight comes
// from scenery streaming past it along +z and being put back when it has gone too far: two tubes
// spinning in opposite directions, two ribbons, 300 stars with small point lights, and two end
// plates. The scene owns every object it creates and deletes them in creation order.
//
// Main thread only.

#include "ecs/Entity.h"
#include "ecs/Scene.h"

#include <memory>
#include <vector>

class EntityWrapper;
class QuorvoEnd;
class QuorvoRibbon;
class QuorvoStar;
class QuorvoTunnel;
class Ship;
namespace Engine {
class Mesh;
}

class QuorvoSpace : public Engine::Scene {
public:
    static constexpr int STAR_COUNT = 300;
    /// Half-length of the tunnel: the end plates sit at -/+ this z.
    static constexpr float END_DISTANCE = 25000.0f;

    /**
     * @brief Builds the scene "QuorvoSpace" (which enters the scene list) with, in this order:
     * its GameCamera as active camera, the scene light, the outer and inner tunnel, the two
     * ribbons, the two end plates, the stars (two `rand()` calls each), and the ship, which the
     * camera then follows and on which the scene is centred.
     */
    QuorvoSpace();
    /// Deletes the scene's objects in creation order, then the scene.
    ~QuorvoSpace() override;

    /**
     * @brief The scene's frame, unless the engine is paused: streaming, spin and recycling of
     * the tunnels, ribbons and end plates, the ship back at the origin, and the ship's sway.
     */
    void update(const double& dt) override;

    /// Takes ownership of an object built for this scene; objects die in the order adopted.
    void adopt(EntityWrapper* object);

    /// The renderer's built-in "Plane" mesh; null before the renderer is set up.
    [[nodiscard]] static Engine::Mesh* planeMesh();
    /// The scene that owns `entity`, or null.
    [[nodiscard]] static Engine::Scene* sceneOf(const Entity& entity);

    /// Seconds of unpaused play.
    float elapsed = 0.0f;
    Ship* ship = nullptr;
    QuorvoTunnel* outerTunnel = nullptr;
    QuorvoTunnel* innerTunnel = nullptr;
    QuorvoRibbon* ribbon1 = nullptr;
    QuorvoRibbon* ribbon2 = nullptr;
    QuorvoEnd* frontEnd = nullptr;
    QuorvoEnd* rearEnd = nullptr;
    /// The stars in creation order (owned through `objects`).
    std::vector<QuorvoStar*> stars;
    /// Every object the scene created, in creation order.
    std::vector<std::unique_ptr<EntityWrapper>> objects;

private:
    void placeStars();
    void streamAndRecycle(double dt);
    void swayShip();
};
