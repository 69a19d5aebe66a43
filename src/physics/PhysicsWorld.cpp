#include "physics/PhysicsWorld.h"

#include <BulletCollision/Gimpact/btGImpactCollisionAlgorithm.h>

namespace Engine::epriv {

namespace {

btDefaultCollisionConstructionInfo constructionInfo() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 4096;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 4096;
    info.m_customCollisionAlgorithmMaxElementSize = 0;
    info.m_useEpaPenetrationAlgorithm = 1;
    return info;
}

} // namespace

PhysicsWorld::PhysicsWorld()
    : broadphase(std::make_unique<btDbvtBroadphase>()),
      collisionConfiguration(std::make_unique<btDefaultCollisionConfiguration>(constructionInfo())),
      dispatcher(std::make_unique<btCollisionDispatcher>(collisionConfiguration.get())),
      solver(std::make_unique<btSequentialImpulseConstraintSolver>()),
      world(std::make_unique<EnginePhyiscsDynamicWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                        collisionConfiguration.get())) {
    world->setGravity(btVector3(0, 0, 0));
    btGImpactCollisionAlgorithm::registerAlgorithm(dispatcher.get());
}

PhysicsWorld::~PhysicsWorld() {
    for (int i = world->getNumCollisionObjects() - 1; i >= 0; --i) {
        btCollisionObject* object = world->getCollisionObjectArray()[i];
        world->removeCollisionObject(object);
        delete object;
    }
    world.reset();
    solver.reset();
    dispatcher.reset();
    collisionConfiguration.reset();
    broadphase.reset();
}

} // namespace Engine::epriv
