#pragma once
// PhysicsManager: owns the dynamics world and steps it at a fixed 60 steps per second.
// Main thread only.

#include <glm/mat4x4.hpp>

#include <cstddef>
#include <memory>

class btRigidBody;

namespace Engine::epriv {

struct PhysicsWorld;
class EnginePhyiscsDynamicWorld;
class GLDebugDrawer;

class PhysicsManager final {
public:
    /// Fixed internal step: 1/60 s.
    static constexpr float FIXED_STEP = 1.0f / 60.0f;

    PhysicsManager();
    ~PhysicsManager();
    PhysicsManager(const PhysicsManager&) = delete;
    PhysicsManager& operator=(const PhysicsManager&) = delete;

    /// Creates the world (no gravity, GImpact collisions registered). Called once at start-up.
    void setup();
    /// Removes and deletes every collision object still in the world, in index order, then the
    /// world and its parts.
    void teardown();

    /// The number of fixed steps that one frame of `dt` seconds may take: the smallest n >= 1
    /// with n / 60 > dt.
    static int subStepsFor(double dt);
    /// Advances the world by `dt` in fixed steps, unless paused.
    void step(double dt);

    /// Adds `body` to the world unless it is already among the world's collision objects.
    void addRigidBody(btRigidBody* body);
    /// Removes `body` if the world holds it; otherwise nothing.
    void removeRigidBody(btRigidBody* body);
    /// Whether `body` is among the world's collision objects.
    [[nodiscard]] bool contains(const btRigidBody* body) const;

    /**
     * @brief Draws the world's debug lines with the current program (the renderer binds
     * "Bullet_Physics"): lets the world draw itself into the debug drawer, sets "Model" to the
     * identity and "VP" to `viewProjection`, then uploads and draws the lines at once and starts
     * the next frame empty.
     * @return the number of line vertices drawn (0 before set-up).
     * @note Needs the GL context current.
     */
    std::size_t debugDraw(const glm::mat4& viewProjection);
    /// The world's debug drawer; null before set-up.
    [[nodiscard]] GLDebugDrawer* debugDrawer() const;

    [[nodiscard]] bool isPaused() const { return paused; }
    void pause(bool isPaused) { paused = isPaused; }
    [[nodiscard]] EnginePhyiscsDynamicWorld* world() const;

private:
    std::unique_ptr<PhysicsWorld> data;
    bool paused = false;
};

} // namespace Engine::epriv
