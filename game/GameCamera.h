#pragma once
// GameCamera: the tunnel scene's active camera. An engine Camera with a small state machine on
// top: it looks along its own body (Free), follows an object from its front (Follow), looks from
// behind the player at a target (FollowTarget), or orbits an object under mouse steering with
// inertia (Orbit). The mouse wheel zooms in every mode but Free. Its behaviour runs once per frame
// through its ComponentLogic2, after the camera system, and ends by aiming the view with lookAt.
//
// Main thread only.

#include "ecs/Camera.h"
#include "ecs/Entity.h"

#include <cstdint>

class ComponentLogic2;

enum class GameCameraMode : std::int32_t {
    Free = 0,         ///< looks along its own body's forward vector; the body stays put
    Orbit = 1,        ///< circles `target`, steered by the mouse
    Follow = 2,       ///< sits in front of `target` and looks back past it
    FollowTarget = 3, ///< sits behind `player` and looks at `target`
};

class GameCamera : public Camera {
public:
    /// Largest zoom factor in Follow and FollowTarget.
    static constexpr float MAX_FOLLOW_DISTANCE = 3.0f;
    /// Largest zoom factor in Orbit.
    static constexpr float MAX_ORBIT_DISTANCE = 70.0f;

    /**
     * @brief A 60-degree perspective camera with the window's aspect ratio (1024 x 768 when
     * there is no window yet), in Free mode, with its logic bound to GameCameraLogicFunctor.
     */
    GameCamera(float nearPlane, float farPlane, Engine::Scene& scene);
    ~GameCamera() override;

    /// Follow `entity` from its front: it becomes both `target` and `player`.
    void follow(const Entity& entity);
    /// Orbit `entity` (both `target` and `player`), with the turn rates reset to 0.
    void orbit(const Entity& entity);
    /// Look from behind `playerEntity` at `targetEntity`.
    void followTarget(const Entity& playerEntity, const Entity& targetEntity);

    /**
     * @brief One frame of the camera: zoom, steering, the body's new place and the view.
     * @param dt frame time in seconds.
     * @note A `target` or `player` that the mode needs but that lacks a body or a model (or a
     *       FollowTarget whose target sits exactly on the player) leaves the camera untouched for
     *       the frame.
     */
    void update(double dt);

    GameCameraMode mode = GameCameraMode::Free;
    /// Zoom factor: 0 to 3 in Follow and FollowTarget, 0 to 70 in Orbit.
    float distance = 0.0f;
    /// The object looked at (or followed).
    Entity target;
    /// The ship the camera belongs to.
    Entity player;
    /// Pitch turned per frame in Orbit, in radians; decays every frame.
    float orbitPitch = 0.0f;
    /// Yaw turned per frame in Orbit, in radians; decays every frame.
    float orbitYaw = 0.0f;

private:
    void updateFree();
    void updateFollow(double wheel);
    void updateFollowTarget(double wheel);
    void updateOrbit(double wheel, double dt);
};

/// The GameCamera's per-frame logic; the component's user pointer is the camera.
struct GameCameraLogicFunctor {
    void operator()(ComponentLogic2& logic, const float& dt) const;
};
