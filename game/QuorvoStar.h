#pragma once
// QuorvoStar: a star sprite that streams past the ship at 4500 units per second, always turned
// towards the camera, with a small orange point light that follows it at 1.5 % of its position.
// A star that has passed z = 45000 comes back at z = -45000 with a new lateral place.

#include "core/SoundVoice.h"
#include "ecs/EntityWrapper.h"

#include <glm/vec3.hpp>

class ComponentLogic;
class PointLight;
class QuorvoSpace;

class QuorvoStar : public EntityWrapper {
public:
    /// Where a wrapped star reappears, and the z beyond which it wraps.
    static constexpr float WRAP_Z = 45000.0f;
    /// Streaming speed in units per second.
    static constexpr float SPEED = 4500.0f;
    /// Its light is put at this fraction of the star's position.
    static constexpr float LIGHT_POSITION_FACTOR = 0.015f;
    /// A light is on while the camera is within this many culling radii of it.
    static constexpr float LIGHT_REACH_RADII = 75.0f;

    /**
     * @brief A star of the built-in "Plane" mesh with material "SunFlare" at `position`, scaled
     * by `size`, and its light at `position` / 100. The scene takes ownership of both, the light
     * first. Without a renderer (no built-in meshes) the star has no model.
     */
    QuorvoStar(QuorvoSpace& scene, const glm::vec3& position, float size = 50.0f);
    ~QuorvoStar() override;

    /**
     * @brief One random lateral coordinate factor, drawn with one `rand()`: (rand() % 200 - 100)
     * / 100 x 3.7 in float, then pushed 1.5 away from 0 (0 stays 0). The star's coordinate is
     * 50 times it: 0, or between 76.85 and 260 in size.
     */
    static float randomLateralOffset();

    /// One frame: face the camera; unless paused, stream, wrap and move and switch the light.
    void update(float dt);

    /// The star's light, owned by the scene.
    PointLight* light = nullptr;
    /// Its whoosh while it passes close to the camera (see GameSound).
    Engine::epriv::VoiceId whoosh;
};

/// The star's per-frame logic; the component's user pointer is the star.
struct QuorvoStarLogicFunctor {
    void operator()(ComponentLogic& logic, const float& dt) const;
};
