/*
 * Wraps a Bullet world that exists only between setup and teardown; outside that span, calls that
 * need the world do nothing or return null, zero or false. step turns a frame's time into fixed
 * steps, and debugDraw has the world fill the drawer before drawing what it collected.
 */
#include "physics/PhysicsManager.h"

#include "core/EngineGlobals.h"
#include "physics/GLDebugDrawer.h"
#include "physics/PhysicsWorld.h"
#include "gl/UniformSetters.h"

#include <cmath>
#include <limits>

namespace Engine::epriv {

PhysicsManager::PhysicsManager() { Core::physicsManager = this; }

PhysicsManager::~PhysicsManager() {
    teardown();
    // Another manager may have registered itself since, and its registration must stay.
    if (Core::physicsManager == this) Core::physicsManager = nullptr;
}

void PhysicsManager::setup() {
    if (!data) data = std::make_unique<PhysicsWorld>();
}

void PhysicsManager::teardown() { data.reset(); }

int PhysicsManager::subStepsFor(double dt) {
    constexpr double step = 1.0 / 60.0;
    // A negative or NaN frame time takes one step; a huge one is capped rather than overflowing.
    if (!(dt >= 0.0)) return 1;
    // An int cannot hold a larger count, and casting one would be undefined; the bound leaves room
    // for the + 1 below.
    if (dt >= static_cast<double>(std::numeric_limits<int>::max() - 1) * step) return std::numeric_limits<int>::max();
    auto n = static_cast<int>(std::floor(dt * 60.0)) + 1;
    // floor(dt * 60) may be off by one where dt * 60 rounds across an integer.
    while (static_cast<double>(n) * step <= dt) ++n;
    while (n > 1 && static_cast<double>(n - 1) * step > dt) --n;
    return n;
}

void PhysicsManager::step(double dt) {
    if (paused || !data) return;
    // Bullet drops time beyond the step limit. A dt of 0.02 allows floor(1.2) + 1 = 2 steps,
    // enough for the frame plus the remainder of under one step carried over from earlier frames.
    data->world->stepSimulation(static_cast<btScalar>(dt), subStepsFor(dt), FIXED_STEP);
}

std::size_t PhysicsManager::debugDraw(const glm::mat4& viewProjection) {
    if (!data) return 0;
    data->world->debugDrawWorld();
    sendUniformMatrix4("Model", glm::mat4(1.0f));
    sendUniformMatrix4("VP", viewProjection);
    return data->debugDrawer->drawCollected();
}

GLDebugDrawer* PhysicsManager::debugDrawer() const { return data ? data->debugDrawer.get() : nullptr; }

EnginePhyiscsDynamicWorld* PhysicsManager::world() const { return data ? data->world.get() : nullptr; }

bool PhysicsManager::contains(const btRigidBody* body) const {
    if (!data || body == nullptr) return false;
    const btCollisionObjectArray& objects = data->world->getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i)
        if (objects[i] == body) return true;
    return false;
}

void PhysicsManager::addRigidBody(btRigidBody* body) {
    if (!data || body == nullptr || contains(body)) return;
    data->world->addRigidBody(body);
}

void PhysicsManager::removeRigidBody(btRigidBody* body) {
    // contains is false without a world, so data is set here.
    if (contains(body)) data->world->removeRigidBody(body);
}

} // namespace Engine::epriv
