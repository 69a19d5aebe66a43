// The game camera's modes with fixed inputs: where Follow, FollowTarget and Orbit put the camera
// and what it looks at, zoom clamping in both ranges, orbit inertia and damping, negative model
// radii, a zero frame time, and targets that lack what a mode needs.

#include "GameCamera.h"
#include "GameTestSupport.h"

#include "ecs/ComponentCamera.h"
#include "ecs/ComponentLogic.h"
#include "ecs/Scene.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

#include <cmath>
#include <string>

namespace {

using Game::test::Prop;

constexpr float kTolerance = 1e-4f;

void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = kTolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class GameCameraTest : public Game::test::EngineTest {
protected:
    GameCameraTest() {
        scene = new Engine::Scene("CameraTest"); // the scene list owns it
        box = boxMesh(glm::vec3(2.0f, 1.0f, 0.5f)); // radius 2
        camera = std::make_unique<GameCamera>(0.1f, 1000.0f, *scene);
        scene->setActiveCamera(*camera);
    }

    ComponentCamera& view() { return *camera->getComponent<ComponentCamera>(); }
    ComponentBody& body() { return *camera->getComponent<ComponentBody>(); }
    glm::vec3 eye() { return body().position(); }
    /// A world point seen from the camera: on the view axis it is (0, 0, -distance).
    glm::vec3 inView(const glm::vec3& point) { return glm::vec3(view().viewMatrix * glm::vec4(point, 1.0f)); }
    void input(double wheel, glm::vec2 mouse = glm::vec2(0.0f)) {
        core.eventManager.wheelDelta = wheel;
        core.eventManager.difference = mouse;
    }
    /// The camera's angle about the y axis through `center`, seen from above.
    float yawAround(const glm::vec3& center) {
        const glm::vec3 d = eye() - center;
        return std::atan2(d.x, d.z);
    }

    Engine::Scene* scene = nullptr;
    Engine::Handle box;
    std::unique_ptr<GameCamera> camera;
};

TEST_F(GameCameraTest, StartsFreeAtTheOriginWithSixtyDegreesAndTheDefaultAspect) {
    EXPECT_EQ(camera->mode, GameCameraMode::Free);
    EXPECT_EQ(camera->distance, 0.0f);
    EXPECT_TRUE(camera->target.null());
    EXPECT_TRUE(camera->player.null());
    EXPECT_NEAR(view().angle, 1.0471976f, 1e-6f);
    EXPECT_NEAR(view().aspectRatio, 1024.0f / 768.0f, 1e-6f);
    EXPECT_EQ(view().nearPlane, 0.1f);
    EXPECT_EQ(view().farPlane, 1000.0f);
}

TEST_F(GameCameraTest, FreeLooksAlongItsOwnBodyAndStaysPut) {
    body().setPosition(1.0f, 2.0f, 3.0f);
    body().rotate(0.0f, 1.5707964f, 0.0f);
    input(50.0, {10.0f, 10.0f});
    camera->update(0.1);
    expectNear(eye(), {1.0f, 2.0f, 3.0f});
    expectNear(view().eye, {1.0f, 2.0f, 3.0f});
    expectNear(inView(glm::vec3(1.0f, 2.0f, 3.0f) + body().forward()), {0.0f, 0.0f, -1.0f});
    EXPECT_EQ(camera->distance, 0.0f);
}

// Follow sits at P + (1.7 f + 0.3 u) R (distance + 1) for a target at P = (10, 0, 0) with the
// identity rotation (f = (0, 0, -1), u = (0, 1, 0)) and model radius R = 2, and looks at P - 50 f.
TEST_F(GameCameraTest, FollowPlacesTheCameraInFrontOfTheTargetAndClampsTheZoom) {
    const struct {
        const char* name;
        double wheel;
        float distanceBefore;
        float distanceAfter;
        float scale; // the target's body scale: -1 makes its model radius -2
    } cases[] = {
        {"no zoom", 0.0, 0.0f, 0.0f, 1.0f},
        {"wheel 50 adds 1", 50.0, 0.0f, 1.0f, 1.0f},
        {"clamped at 3", 1000.0, 0.0f, 3.0f, 1.0f},
        {"clamped at 0", -1000.0, 2.0f, 0.0f, 1.0f},
        {"from an orbit zoom of 70", 0.0, 70.0f, 3.0f, 1.0f},
        {"negative radius counts by its size", 50.0, 0.0f, 1.0f, -1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Prop target(*scene, box, {10.0f, 0.0f, 0.0f}, glm::vec3(c.scale));
        ASSERT_NEAR(std::abs(target.getComponent<ComponentModel>()->radius()), 2.0f, 1e-6f);
        camera->follow(target.entity());
        camera->distance = c.distanceBefore;
        input(c.wheel);
        camera->update(0.016);

        EXPECT_FLOAT_EQ(camera->distance, c.distanceAfter);
        const float k = c.distanceAfter + 1.0f;
        const glm::vec3 expectedEye(10.0f, 0.6f * k, -3.4f * k);
        expectNear(eye(), expectedEye);
        expectNear(view().eye, expectedEye);
        expectNear(view().up, {0.0f, 1.0f, 0.0f});
        const glm::vec3 centre(10.0f, 0.0f, 50.0f);
        expectNear(inView(centre), {0.0f, 0.0f, -glm::length(centre - expectedEye)}, 1e-3f);
    }
}

// FollowTarget: player at the origin with model radius r, target at (0, 0, -10), so n = (0, 0, -1)
// and the eye is -n (2.7 r)(distance + 1) + 0.3 |r| u.
TEST_F(GameCameraTest, FollowTargetSitsBehindThePlayerAndUsesItsSignedRadius) {
    const struct {
        const char* name;
        float scale;
        double wheel;
        glm::vec3 expectedEye;
    } cases[] = {
        {"positive radius", 1.0f, 0.0, {0.0f, 0.6f, 5.4f}},
        {"zoomed by 1", 1.0f, 50.0, {0.0f, 0.6f, 10.8f}},
        {"negative radius flips the offset, not the lift", -1.0f, 0.0, {0.0f, 0.6f, -5.4f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Prop player(*scene, box, {0.0f, 0.0f, 0.0f}, glm::vec3(c.scale));
        Prop target(*scene, box, {0.0f, 0.0f, -10.0f});
        camera->followTarget(player.entity(), target.entity());
        camera->distance = 0.0f;
        input(c.wheel);
        camera->update(0.016);
        expectNear(eye(), c.expectedEye);
        const glm::vec3 toTarget = glm::vec3(0.0f, 0.0f, -10.0f) - c.expectedEye;
        expectNear(inView({0.0f, 0.0f, -10.0f}), {0.0f, 0.0f, -glm::length(toTarget)}, 1e-3f);
    }
}

// Orbit with target radius 2 and distance 0: the camera sits 2 + 0.37 * 2 = 2.74 from the target
// on its own +z axis. A mouse move of 10 pixels in x at dt 0.1 gives a yaw rate of -0.1, which
// turns the body by +0.1 about y, and then decays by (1 - dt) * 0.997 every frame.
TEST_F(GameCameraTest, OrbitTurnsWithTheMouseAndCoastsWithDampedInertia) {
    const glm::vec3 P(1.0f, 2.0f, 3.0f);
    Prop target(*scene, box, P);
    camera->orbit(target.entity());

    input(0.0, {10.0f, 0.0f});
    camera->update(0.1);
    const float k = static_cast<float>(std::exp(-0.1) * 0.997);
    EXPECT_NEAR(camera->orbitYaw, -0.1f * k, 1e-6f);
    EXPECT_EQ(camera->orbitPitch, 0.0f);
    expectNear(eye(), P + glm::vec3(2.74f * std::sin(0.1f), 0.0f, 2.74f * std::cos(0.1f)));
    expectNear(inView(P), {0.0f, 0.0f, -2.74f});

    // The mouse stops; every frame turns by the previous turn times k.
    float previousYaw = yawAround(P);
    float previousTurn = 0.1f;
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        input(0.0);
        camera->update(0.1);
        const float turn = yawAround(P) - previousYaw;
        EXPECT_NEAR(turn, previousTurn * k, 1e-5f);
        EXPECT_NEAR(glm::length(eye() - P), 2.74f, 1e-4f);
        previousYaw = yawAround(P);
        previousTurn = turn;
    }
}

TEST_F(GameCameraTest, OrbitInertiaFadesWithoutReversingOnLongFrames) {
    Prop target(*scene, box, {0.0f, 0.0f, 0.0f});
    camera->orbit(target.entity());
    for (const double dt : {0.5, 1.0, 1.5, 3.0}) {
        SCOPED_TRACE(dt);
        camera->orbitYaw = 0.05f;
        input(0.0);
        camera->update(dt);
        EXPECT_GE(camera->orbitYaw, 0.0f);
        EXPECT_LT(camera->orbitYaw, 0.05f);
    }
}

TEST_F(GameCameraTest, OrbitPitchesWithVerticalMouseMovement) {
    const glm::vec3 P(0.0f, 0.0f, 0.0f);
    Prop target(*scene, box, P);
    camera->orbit(target.entity());
    input(0.0, {0.0f, 10.0f});
    camera->update(0.1);
    EXPECT_EQ(camera->orbitYaw, 0.0f);
    // Pitch rate -0.1 turns the body by +0.1 about x: its +z axis tilts down.
    expectNear(eye(), {0.0f, -2.74f * std::sin(0.1f), 2.74f * std::cos(0.1f)});
}

TEST_F(GameCameraTest, OrbitZoomFollowsWheelAndFrameTimeAndClampsToSeventy) {
    const struct {
        const char* name;
        double wheel;
        double dt;
        float distanceBefore;
        float distanceAfter;
        float scale;
    } cases[] = {
        {"wheel 10 over half a second", 10.0, 0.5, 0.0f, 4.6f, 1.0f},
        {"clamped at 70", 1000.0, 0.1, 0.0f, 70.0f, 1.0f},
        {"clamped at 0", -1000.0, 0.1, 5.0f, 0.0f, 1.0f},
        {"negative radius counts by its size", 10.0, 0.5, 0.0f, 4.6f, -1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Prop target(*scene, box, {0.0f, 0.0f, 0.0f}, glm::vec3(c.scale));
        camera->orbit(target.entity());
        body().setRotation(0.0f, 0.0f, 0.0f, 1.0f);
        camera->distance = c.distanceBefore;
        input(c.wheel);
        camera->update(c.dt);
        EXPECT_NEAR(camera->distance, c.distanceAfter, 1e-5f);
        expectNear(eye(), {0.0f, 0.0f, 2.0f * (c.distanceAfter + 1.0f) + 0.74f}, 1e-3f);
    }
}

TEST_F(GameCameraTest, OrbitWithZeroFrameTimeNeitherZoomsNorSteersButStillTurnsAndDamps) {
    Prop target(*scene, box, {0.0f, 0.0f, 0.0f});
    camera->orbit(target.entity());
    camera->distance = 2.0f;
    camera->orbitYaw = 0.05f;
    camera->orbitPitch = -0.02f;
    input(100.0, {40.0f, -30.0f});
    camera->update(0.0);
    EXPECT_EQ(camera->distance, 2.0f);
    EXPECT_FLOAT_EQ(camera->orbitYaw, 0.05f * 0.997f);
    EXPECT_FLOAT_EQ(camera->orbitPitch, -0.02f * 0.997f);
    // The velocities of before the frame turned the body: yaw 0.05 turns it by -0.05 about y.
    const glm::quat expected = glm::angleAxis(0.02f, glm::vec3(1, 0, 0)) * glm::angleAxis(-0.05f, glm::vec3(0, 1, 0));
    const glm::quat actual = body().rotation();
    EXPECT_NEAR(std::abs(glm::dot(actual, expected)), 1.0f, 1e-6f);
    EXPECT_NEAR(glm::length(eye()), 3.0f * 2.0f + 0.74f, 1e-4f);
}

// A mode whose target or player lacks the body or model it reads leaves the camera as it was.
TEST_F(GameCameraTest, MissingBodiesOrModelsLeaveTheCameraWhereItIs) {
    const Engine::Handle none;
    Prop complete(*scene, box, {0.0f, 0.0f, -10.0f});
    Prop noModel(*scene, none, {0.0f, 0.0f, -10.0f});
    Prop noBody(*scene, box, {0.0f, 0.0f, -10.0f}, glm::vec3(1.0f), false);
    Prop onTopOfComplete(*scene, box, {0.0f, 0.0f, -10.0f});
    const struct {
        const char* name;
        GameCameraMode mode;
        Entity target;
        Entity player;
    } cases[] = {
        {"Follow, target without model", GameCameraMode::Follow, noModel.entity(), noModel.entity()},
        {"Follow, target without body", GameCameraMode::Follow, noBody.entity(), noBody.entity()},
        {"Follow, null target", GameCameraMode::Follow, Entity(), Entity()},
        {"Orbit, target without model", GameCameraMode::Orbit, noModel.entity(), noModel.entity()},
        {"Orbit, target without body", GameCameraMode::Orbit, noBody.entity(), noBody.entity()},
        {"FollowTarget, player without model", GameCameraMode::FollowTarget, complete.entity(), noModel.entity()},
        {"FollowTarget, target without body", GameCameraMode::FollowTarget, noBody.entity(), complete.entity()},
        {"FollowTarget, target on the player", GameCameraMode::FollowTarget, onTopOfComplete.entity(),
         complete.entity()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        body().setPosition(7.0f, 8.0f, 9.0f);
        body().setRotation(0.0f, 0.0f, 0.0f, 1.0f);
        view().lookAt({7.0f, 8.0f, 9.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
        const glm::mat4 before = view().viewMatrix;
        camera->mode = c.mode;
        camera->target = c.target;
        camera->player = c.player;
        camera->distance = 1.0f;
        camera->orbitYaw = 0.25f;
        input(50.0, {10.0f, 10.0f});
        camera->update(0.1);
        expectNear(eye(), {7.0f, 8.0f, 9.0f});
        EXPECT_EQ(view().viewMatrix, before);
        EXPECT_EQ(camera->distance, 1.0f);
        EXPECT_EQ(camera->orbitYaw, 0.25f);
    }
}

// The camera's logic component runs the camera once per frame of its scene.
TEST_F(GameCameraTest, ItsLogicComponentRunsItInTheScenesFrame) {
    Prop target(*scene, box, {10.0f, 0.0f, 0.0f});
    core.sceneManager.setCurrentScene(scene);
    camera->follow(target.entity());
    frame(0.016);
    expectNear(eye(), {10.0f, 0.6f, -3.4f});
}

} // namespace
