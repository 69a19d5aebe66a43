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
    // In index order. Removal moves the last object into the freed place, so walk a copy.
    const btCollisionObjectArray objects = world->getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        world->removeCollisionObject(objects[i]);
        delete objects[i];
    }
    world.reset();
    solver.reset();
    dispatcher.reset();
    collisionConfiguration.reset();
    broadphase.reset();
}

} // namespace Engine::epriv
