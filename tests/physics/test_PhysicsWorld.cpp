// The dynamics world: fixed stepping, pause, adding and removing bodies, teardown.
#include "physics/PhysicsManager.h"
#include "physics/PhysicsWorld.h"

#include <BulletCollision/Gimpact/btGImpactShape.h>
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using Engine::epriv::PhysicsManager;

// The smallest n whose n fixed steps of 1/60 s exceed dt.
TEST(PhysicsManagerSteps, SubStepsCoverEveryDueFixedStep) {
    // Each expected count is the number of whole 1/60 s steps in dt, plus one: 0.1 s holds six
    // steps and gives 7, while 0.010 s holds none and gives 1. Zero, negative and NaN inputs still
    // give 1, and a count too large for an int is held at the int maximum.
    const struct {
        const char* name;
        double dt;
        int steps;
    } cases[] = {
        {"10 ms", 0.010, 1},
        {"just below one step", 0.0166, 1},
        {"exactly one step is not below 1/60", 1.0 / 60.0, 2},
        {"exactly three steps", 0.05, 4},
        {"100 ms", 0.1, 7},
        {"one second", 1.0, 61},
        {"zero", 0.0, 1},
        {"negative", -0.5, 1},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 1},
        {"one minute", 60.0, 3601},
        {"huge is capped", 1e300, std::numeric_limits<int>::max()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PhysicsManager::subStepsFor(c.dt), c.steps);
    }
}

namespace {

/// A dynamic sphere body with its own motion state and shape, freed with the fixture.
struct SphereBody {
    // The body keeps plain pointers to the shape and motion state, so both are made first. The
    // inertia comes from the shape and mass and has to be filled in before the construction info
    // is built.
    explicit SphereBody(const btVector3& origin, btScalar mass = 1.0f) {
        shape = std::make_unique<btSphereShape>(0.5f);
        btTransform start;
        start.setIdentity();
        start.setOrigin(origin);
        motion = std::make_unique<btDefaultMotionState>(start);
        btVector3 inertia(0, 0, 0);
        shape->calculateLocalInertia(mass, inertia);
        body = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(mass, motion.get(), shape.get(), inertia));
    }
    // Reads the motion state and not the body, so the result is the position the world last
    // published, which can lag behind the body's own transform.
    [[nodiscard]] btVector3 origin() const {
        btTransform t;
        motion->getWorldTransform(t);
        return t.getOrigin();
    }
    // Members are destroyed in reverse order, so the body goes first, while the shape and motion
    // state it points to still exist.
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btDefaultMotionState> motion;
    std::unique_ptr<btRigidBody> body;
};

class PhysicsWorldTest : public ::testing::Test {
protected:
    void SetUp() override { physics.setup(); }
    // Both spheres are removed whatever the test added, which relies on removal of an absent body
    // doing nothing.
    void TearDown() override {
        // The bodies belong to the test: take them out before the world deletes what it holds.
        for (SphereBody* s : {&a, &b2}) physics.removeRigidBody(s->body.get());
    }
    PhysicsManager physics;
    SphereBody a{btVector3(0, 5, 0)};
    SphereBody b2{btVector3(10, 0, 0)};
};

} // namespace

TEST_F(PhysicsWorldTest, WorldHasNoGravity) {
    ASSERT_NE(physics.world(), nullptr);
    // Bullet's dynamics world starts with a downward gravity of 10, so setup has to clear it. The
    // tests below that expect exact positions depend on this.
    EXPECT_EQ(physics.world()->getGravity(), btVector3(0, 0, 0));
}

TEST_F(PhysicsWorldTest, BodyAtRestStaysAtRest) {
    physics.addRigidBody(a.body.get());
    // Two seconds of steps; without velocity or forces nothing is added to the position, so exact
    // comparison works.
    for (int frame = 0; frame < 120; ++frame) physics.step(1.0 / 60.0);
    EXPECT_EQ(a.origin(), btVector3(0, 5, 0));
    EXPECT_EQ(a.body->getLinearVelocity(), btVector3(0, 0, 0));
}

TEST_F(PhysicsWorldTest, MovingBodyAdvancesByFixedSteps) {
    physics.addRigidBody(a.body.get());
    // Any damping would slow the body and make it fall short of the distance expected below.
    a.body->setDamping(0, 0);
    a.body->setLinearVelocity(btVector3(6, 0, 0));
    // Half a second is 30 fixed steps of 0.1 units each, so x ends at 3.0, or at 2.9 when the
    // motion state is one step behind.
    physics.step(0.5);
    // Half a second at 6 units per second; the motion state may trail by one fixed step.
    EXPECT_GE(a.origin().x(), 3.0f - 0.1f - 1e-3f);
    EXPECT_LE(a.origin().x(), 3.0f + 1e-3f);
    EXPECT_EQ(a.origin().y(), 5.0f);
}

TEST_F(PhysicsWorldTest, PausedWorldDoesNotMove) {
    physics.addRigidBody(a.body.get());
    a.body->setLinearVelocity(btVector3(0, 0, -3));
    physics.pause(true);
    // One second in total, in which an unpaused body would have moved three units along negative
    // z.
    for (int frame = 0; frame < 30; ++frame) physics.step(1.0 / 30.0);
    EXPECT_EQ(a.origin(), btVector3(0, 5, 0));
    physics.pause(false);
    physics.step(0.1);
    EXPECT_LT(a.origin().z(), 0.0f);
}

TEST_F(PhysicsWorldTest, AddingTwiceKeepsOneAndRemovingAnAbsentBodyDoesNothing) {
    physics.addRigidBody(a.body.get());
    physics.addRigidBody(a.body.get());
    EXPECT_EQ(physics.world()->getNumCollisionObjects(), 1);
    // This sphere was never added, so the count must stay at one.
    physics.removeRigidBody(b2.body.get());
    EXPECT_EQ(physics.world()->getNumCollisionObjects(), 1);
    EXPECT_TRUE(physics.contains(a.body.get()));
    physics.removeRigidBody(a.body.get());
    EXPECT_FALSE(physics.contains(a.body.get()));
    EXPECT_EQ(physics.world()->getNumCollisionObjects(), 0);
}

TEST_F(PhysicsWorldTest, GImpactShapesCollide) {
    // A static GImpact triangle under a falling sphere: without the registered algorithm the
    // pair would never produce contacts.
    btTriangleMesh triangles;
    // The triangle lies in the plane y = 0 with the origin inside it. The ball has radius 0.5 and
    // starts at height 0.45, so the two overlap by 0.05 from the start and no fall is needed.
    triangles.addTriangle(btVector3(-5, 0, -5), btVector3(5, 0, -5), btVector3(0, 0, 5));
    btGImpactMeshShape ground(&triangles);
    // GImpact shapes compute their bounds only on request, and the world needs them to pair the
    // floor with the ball.
    ground.updateBound();
    btRigidBody floor(0.0f, nullptr, &ground);
    physics.addRigidBody(&floor);

    SphereBody ball(btVector3(0, 0.45f, 0));
    physics.addRigidBody(ball.body.get());
    physics.step(1.0 / 60.0);
    // Detects again after the step, so that the manifolds describe the positions the step left
    // behind.
    physics.world()->performDiscreteCollisionDetection();
    int contacts = 0;
    btDispatcher* dispatcher = physics.world()->getDispatcher();
    // A manifold can exist for a pair with no contact points, so the points are summed and not the
    // manifolds.
    for (int i = 0; i < dispatcher->getNumManifolds(); ++i)
        contacts += dispatcher->getManifoldByIndexInternal(i)->getNumContacts();
    EXPECT_GT(contacts, 0);
    // Both bodies are locals that die before the fixture's TearDown runs, so they must leave the
    // world here.
    physics.removeRigidBody(ball.body.get());
    physics.removeRigidBody(&floor);
}

TEST(PhysicsManagerTeardown, DeletesTheObjectsStillInTheWorld) {
    PhysicsManager physics;
    physics.setup();
    auto shape = std::make_unique<btSphereShape>(1.0f);
    // The world takes over these bodies, as nothing else keeps their pointers. The shape stays
    // with the test and outlives the teardown.
    for (int i = 0; i < 3; ++i) physics.addRigidBody(new btRigidBody(1.0f, nullptr, shape.get()));
    physics.teardown(); // leak-checked under the sanitizer build
    EXPECT_EQ(physics.world(), nullptr);
    physics.step(1.0); // a torn-down manager ignores steps
}
