#include "physics/PhysicsManager.h"

#include "core/EngineGlobals.h"
#include "physics/PhysicsWorld.h"

namespace Engine::epriv {

PhysicsManager::PhysicsManager() { Core::physicsManager = this; }

PhysicsManager::~PhysicsManager() {
    teardown();
    if (Core::physicsManager == this) Core::physicsManager = nullptr;
}

void PhysicsManager::setup() {
    if (!data) data = std::make_unique<PhysicsWorld>();
}

void PhysicsManager::teardown() { data.reset(); }

int PhysicsManager::subStepsFor(double dt) {
    int n = 1;
    while (static_cast<double>(n) * (1.0 / 60.0) <= dt) ++n;
    return n;
}

void PhysicsManager::step(double dt) {
    if (paused || !data) return;
    data->world->stepSimulation(static_cast<btScalar>(dt), subStepsFor(dt), FIXED_STEP);
}

EnginePhyiscsDynamicWorld* PhysicsManager::world() const { return data ? data->world.get() : nullptr; }

void PhysicsManager::addRigidBody(btRigidBody* body) {
    if (!data || body == nullptr) return;
    if (data->world->getCollisionObjectArray().findLinearSearch(body) < data->world->getNumCollisionObjects())
        return;
    data->world->addRigidBody(body);
}

void PhysicsManager::removeRigidBody(btRigidBody* body) {
    if (!data || body == nullptr) return;
    if (data->world->getCollisionObjectArray().findLinearSearch(body) < data->world->getNumCollisionObjects())
        data->world->removeRigidBody(body);
}

} // namespace Engine::epriv
