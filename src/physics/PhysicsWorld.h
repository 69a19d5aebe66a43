#pragma once
// The Bullet dynamics world the engine steps, and the objects it is built from, owned together
// and destroyed in reverse order of creation.

#include <btBulletDynamicsCommon.h>

#include <memory>

namespace Engine::epriv {

class GLDebugDrawer;

/// The engine's dynamics world. Behaves as Bullet's discrete world, except that its debug
/// drawing gives each object's frame axes a length of FRAME_AXIS_LENGTH.
class EnginePhyiscsDynamicWorld final : public btDiscreteDynamicsWorld {
public:
    static constexpr btScalar FRAME_AXIS_LENGTH = btScalar(0.3);

    EnginePhyiscsDynamicWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                              btConstraintSolver* solver, btCollisionConfiguration* configuration)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration) {}

    /// Bullet's drawing of one object, with frame axes of FRAME_AXIS_LENGTH when the drawer
    /// asks for frames; compound children are drawn the same way, each with its own axes.
    void debugDrawObject(const btTransform& worldTransform, const btCollisionShape* shape,
                         const btVector3& color) override;
};

struct PhysicsWorld final {
    PhysicsWorld();
    /// Removes and deletes every collision object still in the world, then the debug drawer and the
    /// world's parts.
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete; // Bullet objects point at each other
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<btDefaultCollisionConfiguration> collisionConfiguration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<EnginePhyiscsDynamicWorld> world;
    /// The world's debug drawer, in mode GLDebugDrawer::WORLD_MODE.
    std::unique_ptr<GLDebugDrawer> debugDrawer;
};

} // namespace Engine::epriv
