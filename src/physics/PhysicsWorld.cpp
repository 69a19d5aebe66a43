#include "physics/PhysicsWorld.h"

#include "physics/GLDebugDrawer.h"

#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btUniformScalingShape.h>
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

void EnginePhyiscsDynamicWorld::debugDrawObject(const btTransform& worldTransform, const btCollisionShape* shape,
                                                const btVector3& color) {
    btIDebugDraw* drawer = getDebugDrawer();
    if (drawer == nullptr || shape == nullptr) return;
    const int mode = drawer->getDebugMode();
    const bool frames = (mode & btIDebugDraw::DBG_DrawFrames) != 0;
    if (frames) drawer->drawTransform(worldTransform, FRAME_AXIS_LENGTH);

    if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
        // The base walks the children last to first and draws each as an object of its own;
        // walking them here keeps their axes at this length too.
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        for (int i = compound->getNumChildShapes() - 1; i >= 0; --i)
            debugDrawObject(worldTransform * compound->getChildTransform(i), compound->getChildShape(i), color);
        return;
    }
    // The base would add its own, shorter, axes: hide the flag from it for this one shape.
    if (frames) drawer->setDebugMode(mode & ~btIDebugDraw::DBG_DrawFrames);
    if (shape->getShapeType() == UNIFORM_SCALING_SHAPE_PROXYTYPE) {
        // The base draws nothing for the wrapper of a scaled hull: draw what it wraps, with the
        // scale in the transform's basis.
        const auto* scaled = static_cast<const btUniformScalingShape*>(shape);
        const btScalar s = scaled->getUniformScalingFactor();
        btTransform t = worldTransform;
        t.setBasis(worldTransform.getBasis().scaled(btVector3(s, s, s)));
        debugDrawObject(t, scaled->getChildShape(), color);
    } else {
        btDiscreteDynamicsWorld::debugDrawObject(worldTransform, shape, color);
    }
    if (frames) drawer->setDebugMode(mode);
}

PhysicsWorld::PhysicsWorld()
    : broadphase(std::make_unique<btDbvtBroadphase>()),
      collisionConfiguration(std::make_unique<btDefaultCollisionConfiguration>(constructionInfo())),
      dispatcher(std::make_unique<btCollisionDispatcher>(collisionConfiguration.get())),
      solver(std::make_unique<btSequentialImpulseConstraintSolver>()),
      world(std::make_unique<EnginePhyiscsDynamicWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                        collisionConfiguration.get())),
      debugDrawer(std::make_unique<GLDebugDrawer>()) {
    debugDrawer->setDebugMode(GLDebugDrawer::WORLD_MODE);
    world->setDebugDrawer(debugDrawer.get());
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
    world->setDebugDrawer(nullptr);
    debugDrawer.reset();
    world.reset();
    solver.reset();
    dispatcher.reset();
    collisionConfiguration.reset();
    broadphase.reset();
}

} // namespace Engine::epriv
