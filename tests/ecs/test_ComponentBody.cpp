// ComponentBody: plain and physical transforms, collision rebuilds, scene enter and leave.
#include "EcsTestSupport.h"

#include "core/ThreadManager.h"
#include "ecs/ComponentBody.h"
#include "ecs/ComponentModel.h"
#include "ecs/EntityWrapper.h"
#include "physics/Collision.h"
#include "physics/MeshCollisionFactory.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsWorld.h"
#include "resources/Mesh.h"
#include "resources/MeshImportedData.h"
#include "support/CaptureStdout.h"

#include <btBulletDynamicsCommon.h>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <numbers>

using namespace Engine;

namespace {

// The checks are non-fatal and go axis by axis, so one failure still reports the other axes. The
// default tolerance absorbs the rounding of a quarter turn, whose cosine in float is about -4e-8
// rather than 0.
void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-6f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

/// The world outlives the scenes (and their bodies), as in the engine.
struct WithPhysics {
    // The world is set up in the constructor, so it is ready before the later bases of the fixture
    // are built.
    WithPhysics() { physics.setup(); }
    epriv::PhysicsManager physics;
};

/// Meshes (never uploaded) that outlive the scenes whose shapes refer to them.
struct WithMeshes {
    // A tetrahedron reaching 2 along +x, and a 1 x 1 quad in the XY plane.
    std::unique_ptr<Mesh> tetra = test::meshFrom({{2, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 0, 0}, {0, 0, 1}, {-1, -1, -1},
                                            {2, 0, 0}, {-1, -1, -1}, {0, 1, 0}, {0, 1, 0}, {-1, -1, -1}, {0, 0, 1}});
    std::unique_ptr<Mesh> plane = test::meshFrom({{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0},
                                            {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {-0.5f, -0.5f, 0}});
};

// The order of the bases matters. They are destroyed right to left: first the scenes with their
// bodies, then the meshes the shapes refer to, then the physics world. Put in another order, a
// body could outlive something it still points to.
class BodyTest : public WithPhysics, public WithMeshes, public test::SceneFixture {
protected:
    // Counts every collision object in the world, not those of one scene. The tests below put
    // nothing but bodies there, so it equals the number of bodies that have joined.
    int worldCount() const { return physics.world()->getNumCollisionObjects(); }
};

} // namespace

TEST(PlainBody, StartsAtTheOriginFacingMinusZ) {
    // The braces are needed: with round brackets this would declare a function taking a function
    // that returns an Entity. Without a collision type the body is a plain one and has no rigid
    // body.
    ComponentBody body{Entity()};
    EXPECT_FALSE(body.hasPhysics());
    EXPECT_EQ(body.position(), glm::vec3(0.0f));
    EXPECT_EQ(body.getScale(), glm::vec3(1.0f));
    // glm::quat takes w first, so (1, 0, 0, 0) is the identity.
    EXPECT_EQ(body.rotation(), glm::quat(1, 0, 0, 0));
    EXPECT_EQ(body.modelMatrix(), glm::mat4(1.0f));
    EXPECT_EQ(body.forward(), glm::vec3(0, 0, -1));
    EXPECT_EQ(body.right(), glm::vec3(1, 0, 0));
    EXPECT_EQ(body.up(), glm::vec3(0, 1, 0));
    EXPECT_EQ(body.getRigidBody(), nullptr);
    EXPECT_EQ(body.getCollision(), nullptr);
}

TEST(PlainBody, SetPositionShowsBeforeAnyRefresh) {
    ComponentBody body{Entity()};
    body.setPosition(1, 2, 3);
    // No refresh() comes before this, so the position may not depend on the matrix having been
    // rebuilt.
    EXPECT_EQ(body.position(), glm::vec3(1, 2, 3));
}

TEST(PlainBody, RotateTurnsAboutTheBodysOwnAxes) {
    const float quarter = 1.5707964f;
    // The signs are part of the contract. A positive yaw turns the nose right, from -Z to +X, and
    // a positive pitch turns it down, both opposite to a right-handed turn about +Y and +X. A
    // positive roll is right-handed about +Z and takes +X to +Y.
    const struct {
        const char* name;
        float pitch, yaw, roll;
        glm::vec3 forward, right, up;
    } cases[] = {
        {"quarter yaw", 0, quarter, 0, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {"quarter pitch looks down", quarter, 0, 0, {0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
        {"quarter roll", 0, 0, quarter, {0, 0, -1}, {0, 1, 0}, {-1, 0, 0}},
        {"angles below 0.00001 are skipped", 0.000009f, -0.000009f, 0.000009f, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new body for each case, since rotate() adds to the turn already there.
        ComponentBody body{Entity()};
        body.rotate(c.pitch, c.yaw, c.roll);
        expectNear(body.forward(), c.forward);
        expectNear(body.right(), c.right);
        expectNear(body.up(), c.up);
    }
    ComponentBody untouched{Entity()};
    untouched.rotate(0.000009f, 0.000009f, 0.000009f);
    // Exact on purpose: a turn of 0.000009 would leave about 0.0000045 in a component of the
    // quaternion, so equality shows that the small angles were dropped and not merely applied
    // faintly.
    EXPECT_EQ(untouched.rotation(), glm::quat(1, 0, 0, 0));
}

TEST(PlainBody, RotationsComposeInBodySpace) {
    // Yaw first, then pitch: the pitch is about the already-turned X axis.
    ComponentBody body{Entity()};
    body.rotate(0, 1.5707964f, 0);
    body.rotate(1.5707964f, 0, 0);
    // After the yaw the nose is at +X and the right side at +Z. Pitching about that right side
    // takes the nose to -Y and leaves the right side alone. A pitch about the world's X axis would
    // have left the nose at +X.
    expectNear(body.forward(), {0, -1, 0});
    expectNear(body.right(), {0, 0, 1});
}

TEST(PlainBody, TurnedVectorsFollowTheBodyThroughMoves) {
    // The vectors of a turn are derived when asked for: a body moved or swapped in between (as
    // its pool does) still shows its own turn.
    const float quarter = 1.5707964f;
    ComponentBody a{Entity(1, 1)};
    a.rotate(0, quarter, 0);
    ComponentBody b(std::move(a));
    expectNear(b.forward(), {1, 0, 0});
    // A second quarter on top of the one that came with the move makes a half turn, which is what
    // c must show after the assignment below.
    b.rotate(0, quarter, 0);
    ComponentBody c{Entity(2, 1)};
    // Asking c for its vector first means it has already answered for its old rotation; the
    // assignment must not leave that answer behind.
    expectNear(c.forward(), {0, 0, -1});
    c = std::move(b);
    expectNear(c.forward(), {0, 0, 1});
    expectNear(c.right(), {-1, 0, 0});
    expectNear(b.forward(), {0, 0, -1}); // NOLINT(bugprone-use-after-move): holds c's old body
}

TEST(PlainBody, SetRotationNormalisesAndZeroIsIdentity) {
    // The input is in x, y, z, w order while the stored quaternion is written w first: (0, 3, 0,
    // 0) divided by its length 3 gives y = 1, which reads {0, 0, 1, 0}. A zero quaternion has no
    // length to divide by, so it becomes the identity.
    const struct {
        const char* name;
        glm::vec4 xyzw;
        glm::quat stored;
    } cases[] = {
        {"zero", {0, 0, 0, 0}, {1, 0, 0, 0}},
        {"scaled identity", {0, 0, 0, 5}, {1, 0, 0, 0}},
        {"scaled half turn about y", {0, 3, 0, 0}, {0, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ComponentBody body{Entity()};
        body.setRotation(c.xyzw.x, c.xyzw.y, c.xyzw.z, c.xyzw.w);
        EXPECT_EQ(body.rotation(), c.stored);
    }
    ComponentBody turned{Entity()};
    turned.setRotation(0, 3, 0, 0);
    expectNear(turned.forward(), {0, 0, 1});
}

TEST(PlainBody, RefreshBuildsTranslationRotationScale) {
    ComponentBody body{Entity()};
    body.setScale(2, 2, 2);
    body.setPosition(1, 0, 0);
    body.refresh();
    const glm::mat4 m = body.modelMatrix();
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(m[i][i], i < 3 ? 2.0f : 1.0f) << "diagonal " << i;
    // glm matrices are indexed by column, so m[3] is the translation. It must stay at 1: had the
    // scale been applied after the move, it would be 2.
    EXPECT_EQ(glm::vec3(m[3]), glm::vec3(1, 0, 0));

    body.setRotation(glm::angleAxis(std::numbers::pi_v<float> / 2, glm::vec3(0, 0, 1)));
    body.refresh();
    // Scale first, then rotate: +X of the model lands on +Y, twice as long, then moves by +1 X.
    expectNear(glm::vec3(body.modelMatrix() * glm::vec4(1, 0, 0, 1)), {1, 2, 0}, 1e-5f);
}

TEST(PlainBody, MoveTakesTheDataAndSwapExchangesIt) {
    ComponentBody a{Entity(1, 1)};
    a.setPosition(4, 5, 6);
    ComponentBody b(std::move(a));
    EXPECT_EQ(b.position(), glm::vec3(4, 5, 6));
    EXPECT_EQ(b.owner(), Entity(1, 1));
    EXPECT_EQ(a.position(), glm::vec3(0.0f)); // NOLINT(bugprone-use-after-move): emptied on purpose

    ComponentBody c{Entity(2, 1)};
    // Move assignment differs from the move construction above: it exchanges the two bodies,
    // owners included, so b ends up with the entity c had and not with an empty body.
    c = std::move(b);
    EXPECT_EQ(c.position(), glm::vec3(4, 5, 6));
    EXPECT_EQ(c.owner(), Entity(1, 1));
    EXPECT_EQ(b.owner(), Entity(2, 1)); // NOLINT(bugprone-use-after-move)
}

TEST(PhysicalBody, StartsWithItsRigidBodySettings) {
    // No physics manager is made in this test: a physical body can be built on its own and joins a
    // world only later.
    ComponentBody body(Entity(), CollisionType::Sphere);
    ASSERT_TRUE(body.hasPhysics());
    btRigidBody* rigid = body.getRigidBody();
    ASSERT_NE(rigid, nullptr);
    // The user pointers of the rigid body and of its shape lead from a Bullet object back to the
    // component, so they have to hold the component's present address.
    EXPECT_EQ(rigid->getUserPointer(), &body);
    EXPECT_FLOAT_EQ(body.getMass(), 1.0f);
    EXPECT_FLOAT_EQ(rigid->getInvMass(), 1.0f);
    EXPECT_FLOAT_EQ(rigid->getFriction(), 0.3f);
    EXPECT_FLOAT_EQ(rigid->getLinearDamping(), 0.1f);
    EXPECT_FLOAT_EQ(rigid->getAngularDamping(), 0.4f);
    EXPECT_FLOAT_EQ(rigid->getLinearSleepingThreshold(), 0.015f);
    EXPECT_EQ(body.getCollision()->getShape()->getUserPointer(), &body);
    // No model: the shape is empty whatever the kind.
    EXPECT_EQ(body.getCollision()->getShape()->getShapeType(), EMPTY_SHAPE_PROXYTYPE);
    // The requested kind is kept although the shape is empty, so that a later rebuild, once there
    // is a model, can make the right one.
    EXPECT_EQ(body.getCollision()->getType(), CollisionType::Sphere);
}

// With no rotation at all, the forward vector of a physical body changes sign at its first
// refresh, from -Z to +Z. A plain body keeps -Z, so code that handles both kinds cannot assume one
// convention.
TEST(PhysicalBody, ForwardIsLocalPlusZAfterTheFirstRefresh) {
    ComponentBody body(Entity(), CollisionType::None);
    EXPECT_EQ(body.forward(), glm::vec3(0, 0, -1));
    body.refresh();
    EXPECT_EQ(body.forward(), glm::vec3(0, 0, 1));
    EXPECT_EQ(body.right(), glm::vec3(1, 0, 0));
    EXPECT_EQ(body.up(), glm::vec3(0, 1, 0));
}

TEST(PhysicalBody, SetPositionMovesTheMotionStateAndMatrix) {
    ComponentBody body(Entity(), CollisionType::ConvexHull);
    // Neither a refresh nor a world follows: the component's position, its matrix and Bullet's own
    // transform must agree as soon as the call returns.
    body.setPosition(3, -2, 7);
    EXPECT_EQ(body.position(), glm::vec3(3, -2, 7));
    EXPECT_EQ(glm::vec3(body.modelMatrix()[3]), glm::vec3(3, -2, 7));
    EXPECT_EQ(body.getRigidBody()->getCenterOfMassPosition(), btVector3(3, -2, 7));
}

TEST(PhysicalBody, ScaleOnlyAppliesToCompoundShapes) {
    ComponentBody body(Entity(), CollisionType::Box);
    // A box ignores the call and stays at 1; the compound test at the end of the file shows the
    // case where the scale is taken.
    body.setScale(3, 3, 3);
    EXPECT_EQ(body.getScale(), glm::vec3(1.0f));
}

TEST(PhysicalBody, SetRotationTurnsTheVectorsAndStopsSpinning) {
    ComponentBody body(Entity(), CollisionType::Sphere);
    // The spin is set first, because a spin that survived setRotation would turn the body away
    // from the requested rotation at the next step.
    body.getRigidBody()->setAngularVelocity(btVector3(1, 2, 3));
    const glm::quat yaw = glm::angleAxis(std::numbers::pi_v<float> / 2, glm::vec3(0, 1, 0));
    body.setRotation(yaw);
    expectNear(body.forward(), {1, 0, 0}); // local +Z turned a quarter about +Y
    EXPECT_EQ(body.getRigidBody()->getAngularVelocity(), btVector3(0, 0, 0));
    EXPECT_TRUE(body.getRigidBody()->isActive());
}

TEST(PhysicalBody, RotateShowsAfterTheNextStep) {
    // The manager is not handed to the body, yet addToWorld() joins its world, so it has to be set
    // up first. Being declared before the body, it is also destroyed after it.
    epriv::PhysicsManager physics;
    physics.setup();
    ComponentBody body(Entity(), CollisionType::Sphere);
    body.addToWorld();
    // This first refresh brings the forward vector to +Z; without it the check after rotate()
    // would still see the initial -Z.
    body.refresh();
    body.rotate(0, 1.5707964f, 0);
    expectNear(body.forward(), {0, 0, 1}); // the motion state is not touched
    physics.step(1.0 / 60.0);
    body.refresh();
    // The turn takes three stages: rotate() changes the rigid body, the step passes its transform
    // to the motion state, and refresh() reads it from there. The yaw has the same sense as on a
    // plain body, so +Z goes to -X, whereas setRotation() with a quarter about +Y gives +X.
    expectNear(body.forward(), {-1, 0, 0}, 1e-5f);
    body.removeFromWorld();
}

TEST(PhysicalBody, RotateWakesASleepingBody) {
    epriv::PhysicsManager physics;
    physics.setup();
    ComponentBody body(Entity(), CollisionType::Sphere);
    body.addToWorld();
    body.refresh();
    // Bullet does not update the motion state of a sleeping body. Unless rotate() wakes it, the
    // step below would pass it over and the forward vector would stay at +Z.
    body.getRigidBody()->setActivationState(ISLAND_SLEEPING);
    body.rotate(0, 1.5707964f, 0);
    physics.step(1.0 / 60.0);
    body.refresh();
    expectNear(body.forward(), {-1, 0, 0}, 1e-5f);
    body.removeFromWorld();
}

TEST(PhysicalBody, StaticTriangleBodyIsRebuiltWhereItStood) {
    epriv::PhysicsManager physics;
    physics.setup();
    // Two bodies go through the same rebuild, one in the world and one outside it. The rebuild
    // must keep each on its own side: re-adding the first and not adding the second.
    ComponentBody inWorld(Entity(), CollisionType::TriangleShapeStatic);
    ComponentBody outside(Entity(), CollisionType::TriangleShapeStatic);
    inWorld.addToWorld();
    inWorld.setPosition(0, 10, 0);
    outside.setPosition(0, 20, 0);
    // The rebuild is checked by what it must change; the new body may reuse the old one's memory.
    const btRigidBody* body = inWorld.getRigidBody();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->getCollisionShape(), inWorld.getCollision()->getShape());
    EXPECT_EQ(body->getUserPointer(), &inWorld);
    EXPECT_EQ(body->getWorldTransform().getOrigin(), btVector3(0, 10, 0));
    EXPECT_EQ(inWorld.position(), glm::vec3(0, 10, 0));
    EXPECT_TRUE(physics.contains(body));
    // Exactly one object: the replaced rigid body was taken out and the second component's body
    // was never put in.
    EXPECT_EQ(physics.world()->getNumCollisionObjects(), 1);
    // The broadphase bounds were computed at the new place (no step has refreshed them).
    ASSERT_NE(body->getBroadphaseHandle(), nullptr);
    // The bounds reach equally far on both sides of the body, so their middle is the place they
    // were computed for. It is y = 10 here, and would be 0 if the new body had joined the world
    // before getting its transform.
    const btVector3 centre = (body->getBroadphaseHandle()->m_aabbMin + body->getBroadphaseHandle()->m_aabbMax) * 0.5f;
    EXPECT_NEAR(centre.y(), 10.0f, 1e-4f);
    EXPECT_EQ(outside.getRigidBody()->getWorldTransform().getOrigin(), btVector3(0, 20, 0));
    EXPECT_FALSE(physics.contains(outside.getRigidBody()));
    // Bullet gives a body its broadphase handle when it is added to a world, so null confirms that
    // this one never was.
    EXPECT_EQ(outside.getRigidBody()->getBroadphaseHandle(), nullptr);
    inWorld.removeFromWorld();
}

TEST(PhysicalBody, StaticTriangleBodyHasNoMassAndIsNotPushed) {
    epriv::PhysicsManager physics;
    physics.setup();
    ComponentBody level(Entity(), CollisionType::TriangleShapeStatic);
    level.setMass(5.0f); // ignored: static stays static
    level.addToWorld();
    // Fetched after the set-up calls, and no setter follows while it is in use, since setting the
    // position of a body of this kind can replace the rigid body.
    btRigidBody* body = level.getRigidBody();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(level.getMass(), 0.0f);
    EXPECT_TRUE(body->isStaticObject());
    // Bullet stores the inverse of the mass, and 0 stands for a body that cannot be moved. Had the
    // mass of 5 been taken, this would be 0.2; with 0, the impulse below adds no velocity.
    EXPECT_EQ(body->getInvMass(), 0.0f);
    // Neither gravity nor a blow moves it.
    body->applyCentralImpulse(btVector3(0, -10, 0));
    for (int i = 0; i < 30; ++i) physics.step(1.0 / 60.0);
    EXPECT_EQ(level.position(), glm::vec3(0.0f));
    level.removeFromWorld();
}

TEST(PhysicalBody, SetCollisionReplacesAndFreesTheOldRecord) {
    epriv::PhysicsManager physics;
    physics.setup();
    ComponentBody body(Entity(), CollisionType::Sphere);
    body.addToWorld();
    for (int i = 0; i < 50; ++i) { // each rebuild frees the record it replaces (checked by ASan)
        // Even rounds make a compound and odd ones a box, so the last round, 49, leaves a box. The
        // mass of 2 gives the inverse mass of 0.5 checked below. The step after each change makes
        // the world work with the new body at once.
        body.setCollision(i % 2 ? CollisionType::Box : CollisionType::Compound, 2.0f);
        physics.step(1.0 / 60.0);
    }
    EXPECT_EQ(body.getRigidBody()->getCollisionShape(), body.getCollision()->getShape());
    EXPECT_EQ(body.getCollision()->getType(), CollisionType::Box);
    EXPECT_FLOAT_EQ(body.getRigidBody()->getInvMass(), 0.5f);
    EXPECT_TRUE(physics.contains(body.getRigidBody()));
    // Each replacement must take the old rigid body out of the world, or the count would grow with
    // the rounds.
    EXPECT_EQ(physics.world()->getNumCollisionObjects(), 1);
    body.removeFromWorld();
}

TEST(PhysicalBody, MovedBodyRelinksItsUserPointers) {
    ComponentBody first(Entity(1, 1), CollisionType::Sphere);
    ComponentBody second(std::move(first));
    EXPECT_EQ(second.getRigidBody()->getUserPointer(), &second);
    EXPECT_EQ(second.getCollision()->getShape()->getUserPointer(), &second);
    ComponentBody third(Entity(2, 1), CollisionType::Box);
    third = std::move(second);
    EXPECT_EQ(third.getCollision()->getType(), CollisionType::Sphere);
    EXPECT_EQ(third.getRigidBody()->getUserPointer(), &third);
    // The assignment swaps, so second now holds the box that third was made with. Both sides need
    // relinking, not just the target, or the box would still point at third.
    EXPECT_EQ(second.getRigidBody()->getUserPointer(), &second); // NOLINT(bugprone-use-after-move)
}

TEST_F(BodyTest, LeavingRemovesEveryRigidBodyAndEnteringAddsEachOnce) {
    Scene& scene = makeScene("bodies");
    for (int i = 0; i < 5; ++i) {
        // The wrapper ends with each round but its entity stays in the scene, as the count of 5
        // below shows.
        EntityWrapper object(scene);
        object.addComponent<ComponentBody>(CollisionType::Sphere);
    }
    // A body without physics must not add to the count.
    EntityWrapper plain(scene);
    plain.addComponent<ComponentBody>();

    scene.onSceneEntered();
    // Entered twice on purpose: bodies already in the world must not be added again, which would
    // make the count 10.
    scene.onSceneEntered();
    EXPECT_EQ(worldCount(), 5);
    scene.onSceneLeft();
    EXPECT_EQ(worldCount(), 0);
    scene.onSceneEntered();
    EXPECT_EQ(worldCount(), 5);
}

TEST_F(BodyTest, BodyAddedToTheCurrentSceneJoinsTheWorld) {
    Scene& current = makeScene("current");
    Scene& other = makeScene("other");
    {
        test::CaptureStdout quiet;
        scenes.setCurrentScene(&current);
    }
    ASSERT_EQ(worldCount(), 0);
    EntityWrapper inCurrent(current);
    inCurrent.addComponent<ComponentBody>(CollisionType::Sphere);
    EntityWrapper inOther(other);
    inOther.addComponent<ComponentBody>(CollisionType::Sphere);
    // A frame of zero length lets both scenes deal with their new entities without advancing time.
    // Both bodies are physical; only being in the current scene sets the first apart.
    current.updateFrame(0.0);
    other.updateFrame(0.0);
    EXPECT_EQ(worldCount(), 1);
    EXPECT_TRUE(physics.contains(inCurrent.getComponent<ComponentBody>()->getRigidBody()));
    EXPECT_FALSE(physics.contains(inOther.getComponent<ComponentBody>()->getRigidBody()));
}

TEST_F(BodyTest, PoolGrowthKeepsUserPointersOnTheLiveComponents) {
    Scene& scene = makeScene("growth");
    // Entities are kept rather than component pointers, because a growing pool moves its
    // components and would leave such pointers dangling.
    std::vector<Entity> entities;
    for (int i = 0; i < 40; ++i) {
        EntityWrapper object(scene);
        object.addComponent<ComponentBody>(CollisionType::Box);
        entities.push_back(object.entity());
    }
    for (const Entity& e : entities) {
        ComponentBody* body = getComponent<ComponentBody>(e);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->getRigidBody()->getUserPointer(), body);
    }
}

TEST_F(BodyTest, DestroyedBodyLeavesTheWorld) {
    Scene& scene = makeScene("destroy");
    EntityWrapper object(scene);
    object.addComponent<ComponentBody>(CollisionType::Sphere);
    EntityWrapper other(scene);
    other.addComponent<ComponentBody>(CollisionType::Sphere);
    scene.onSceneEntered();
    ASSERT_EQ(worldCount(), 2);
    // The effect is checked after the next frame, not straight after this call.
    destroyEntity(object.entity());
    scene.updateFrame(0.0);
    EXPECT_EQ(worldCount(), 1);
    // Removing the first body may move the remaining one within the pool, so its user pointer must
    // match the address looked up now.
    EXPECT_EQ(getComponent<ComponentBody>(other.entity())->getRigidBody()->getUserPointer(),
              getComponent<ComponentBody>(other.entity()));
}

TEST_F(BodyTest, EntityAddedRebuildsThePhysicalCollision) {
    Scene& scene = makeScene("added");
    EntityWrapper object(scene);
    object.addComponent<ComponentBody>(CollisionType::Box);
    // Kept only to compare addresses and never read through, as the record may be gone after the
    // frame. For the addresses to be sure to differ, the new record has to be allocated while the
    // old one still exists.
    const Collision* before = object.getComponent<ComponentBody>()->getCollision();
    scene.updateFrame(0.0);
    const ComponentBody* body = object.getComponent<ComponentBody>();
    EXPECT_NE(body->getCollision(), before);
    EXPECT_EQ(body->getCollision()->getType(), CollisionType::Box);
}

TEST_F(BodyTest, ParallelRefreshUpdatesEveryPlainBody) {
    for (unsigned workers : {1u, 2u}) {
        SCOPED_TRACE(workers);
        epriv::ThreadManager pool(workers);
        Scene& scene = makeScene("refresh");
        std::vector<Entity> entities;
        // 101 does not divide evenly between two workers, so a split that drops the remainder
        // would leave a body unrefreshed.
        for (int i = 0; i < 101; ++i) {
            EntityWrapper object(scene);
            // The scale is a good witness because it reaches a plain body's matrix only through a
            // refresh: a body that was skipped still shows 1 at [1][1].
            object.addComponent<ComponentBody>()->setScale(2, 2, 2);
            entities.push_back(object.entity());
        }
        scene.updateFrame(0.0);
        for (const Entity& e : entities) EXPECT_FLOAT_EQ(getComponent<ComponentBody>(e)->modelMatrix()[1][1], 2.0f);
    }
}

TEST_F(BodyTest, ShapesComeFromTheModelsMeshes) {
    Scene& scene = makeScene("shapes");
    EntityWrapper ball(scene);
    ball.addComponent<ComponentModel>(tetra.get(), Handle());
    ball.addComponent<ComponentBody>(CollisionType::Sphere);
    const btCollisionShape* sphere = ball.getComponent<ComponentBody>()->getCollision()->getShape();
    // The kind is asserted before the cast, since static_cast does not check it and a wrong one
    // would read another class's memory.
    ASSERT_EQ(sphere->getShapeType(), SPHERE_SHAPE_PROXYTYPE);
    // The corner of the tetrahedron farthest from the origin is (2, 0, 0), at distance 2; (-1, -1,
    // -1) is only about 1.73 away.
    EXPECT_FLOAT_EQ(static_cast<const btSphereShape*>(sphere)->getRadius(), 2.0f);

    // The model comes after the body: the entity-added notification rebuilds the shape.
    EntityWrapper tile(scene);
    tile.addComponent<ComponentBody>(CollisionType::Box);
    EXPECT_EQ(tile.getComponent<ComponentBody>()->getCollision()->getShape()->getShapeType(), EMPTY_SHAPE_PROXYTYPE);
    tile.addComponent<ComponentModel>(plane.get(), Handle());
    scene.updateFrame(0.0);
    const btCollisionShape* box = tile.getComponent<ComponentBody>()->getCollision()->getShape();
    ASSERT_EQ(box->getShapeType(), BOX_SHAPE_PROXYTYPE);
    // Bullet keeps a box's half extents with the collision margin taken off; this getter adds it
    // back, giving half of the 1 x 1 quad and nothing along its flat z axis.
    const btVector3 half = static_cast<const btBoxShape*>(box)->getHalfExtentsWithMargin();
    EXPECT_NEAR(half.x(), 0.5f, 1e-6f);
    EXPECT_NEAR(half.y(), 0.5f, 1e-6f);
    EXPECT_NEAR(half.z(), 0.0f, 1e-6f);
}

TEST_F(BodyTest, CompoundHasOneChildPerInstanceAndScales) {
    Scene& scene = makeScene("compound");
    EntityWrapper ship(scene);
    ComponentModel* model = ship.addComponent<ComponentModel>(tetra.get(), Handle());
    model->addMeshInstance(plane.get(), nullptr);
    model->addMeshInstance(tetra.get(), nullptr);
    // Read before the body is scaled, as setScale() below also changes the model's radius.
    const float unscaledRadius = model->radius();
    ship.addComponent<ComponentBody>(CollisionType::Compound);
    ComponentBody* body = ship.getComponent<ComponentBody>();
    ASSERT_TRUE(body->getCollision()->getShape()->isCompound());
    const auto* compound = static_cast<const btCompoundShape*>(body->getCollision()->getShape());
    ASSERT_EQ(compound->getNumChildShapes(), 3);
    // The model's first mesh comes first, then the added instances in order. The tetrahedron
    // appears twice, so a mesh that is used again must still get a child of its own.
    Mesh* order[3] = {tetra.get(), plane.get(), tetra.get()};
    for (int i = 0; i < 3; ++i) {
        // Each child is a scaling shape wrapped around a convex hull. The scale belongs to the
        // wrapper, which is how bodies can share a mesh's hull and still differ in size, as the
        // last check confirms.
        const auto* child = static_cast<const btUniformScalingShape*>(compound->getChildShape(i));
        const auto* hull = static_cast<const btConvexHullShape*>(child->getChildShape());
        EXPECT_EQ(hull->getNumPoints(), Engine::epriv::collisionFactoryOf(*order[i])->convexHull()->getNumPoints()) << "child " << i;
    }
    // A body with zero inertia could not be set spinning by a blow, so a compound has to come with
    // a computed one.
    EXPECT_NE(body->getCollision()->getInertia(), btVector3(0, 0, 0));

    body->setScale(2, 2, 2);
    EXPECT_EQ(body->getScale(), glm::vec3(2, 2, 2));
    EXPECT_FLOAT_EQ(ship.getComponent<ComponentModel>()->radius(), 2.0f * unscaledRadius);
    EXPECT_FLOAT_EQ(body->modelMatrix()[0][0], 2.0f);
    // Another body of the same mesh keeps its own scale.
    EXPECT_EQ(Engine::epriv::collisionFactoryOf(*tetra)->convexHull()->getLocalScaling(), btVector3(1, 1, 1));
}
