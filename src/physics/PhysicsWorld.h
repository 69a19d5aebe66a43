#pragma once
// The Bullet dynamics world the engine steps, and the objects it is built from, owned together
// and destroyed in reverse order of creation.

#include <btBulletDynamicsCommon.h>

#include <memory>

namespace Engine::epriv {

/// The engine's dynamics world. Behaves as Bullet's discrete world.
class EnginePhyiscsDynamicWorld final : public btDiscreteDynamicsWorld {
public:
    EnginePhyiscsDynamicWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                              btConstraintSolver* solver, btCollisionConfiguration* configuration)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration) {}
};

struct PhysicsWorld final {
    PhysicsWorld();
    /// Removes and deletes every collision object still in the world, then the world's parts.
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete; // Bullet objects point at each other
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<btDefaultCollisionConfiguration> collisionConfiguration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<EnginePhyiscsDynamicWorld> world;
};

} // namespace Engine::epriv
