// The viewer's scene logic without a window: the orbit camera's framing, drag, zoom and clamps,
// the model centred on the origin for each animation, cycling the animations, and the two lights.

#include "OrbitCamera.h"
#include "ViewedModel.h"
#include "ViewerScene.h"
#include "ViewerTestSupport.h"

#include "ecs/ComponentAccess.h"
#include "ecs/ComponentBody.h"
#include "ecs/ComponentCamera.h"
#include "ecs/ComponentModel.h"
#include "physics/PhysicsManager.h"
#include "render/lights/PointLight.h"
#include "render/lights/SunLight.h"
#include "ecs/MeshInstance.h"

#include <SFML/Window/Mouse.hpp>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <cmath>

namespace {

using Viewer::OrbitCamera;
using Viewer::test::slidingSkeleton;

constexpr float kTolerance = 1e-3f;

void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = kTolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Where a camera at `distance` from `centre` at the given angles has its eye.
glm::vec3 orbitEye(const glm::vec3& centre, float distance, float yaw, float pitch) {
    return centre + distance * glm::vec3(std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw));
}

class OrbitCameraTest : public Viewer::test::EngineTest {
protected:
    OrbitCameraTest() {
        scene = new Engine::Scene("OrbitTest"); // the scene list owns it
        camera = std::make_unique<OrbitCamera>(4.0f / 3.0f, *scene);
        scene->setActiveCamera(*camera);
        core.sceneManager.setCurrentScene(scene);
    }
    void drag(glm::vec2 pixels, bool leftButton = true) {
        core.eventManager.mouseStatus[static_cast<std::uint32_t>(sf::Mouse::Left)] = leftButton;
        core.eventManager.difference = pixels;
    }
    glm::vec3 inView(const glm::vec3& point) {
        return glm::vec3(camera->getComponent<ComponentCamera>()->viewMatrix * glm::vec4(point, 1.0f));
    }

    Engine::Scene* scene = nullptr;
    std::unique_ptr<OrbitCamera> camera;
};

// A sphere of radius 2 fits a 60-degree view from 2 / sin(30 degrees) = 4, plus a tenth.
TEST_F(OrbitCameraTest, FramingLooksAtTheCentreFromWhereTheSphereFits) {
    const glm::vec3 centre(1.0f, 2.0f, 3.0f);
    camera->frame(centre, 2.0f);
    EXPECT_NEAR(camera->framingDistance(), 4.4f, kTolerance);
    EXPECT_NEAR(camera->distance(), 4.4f, kTolerance);
    const glm::vec3 eye = orbitEye(centre, 4.4f, OrbitCamera::START_YAW, OrbitCamera::START_PITCH);
    expectNear(camera->eye(), eye);
    expectNear(camera->getComponent<ComponentBody>()->position(), eye);
    expectNear(inView(centre), glm::vec3(0.0f, 0.0f, -4.4f));
    const ComponentCamera& lens = *camera->getComponent<ComponentCamera>();
    // From the closest zoom (0.44) the sphere's near side is behind the eye: the near plane is a
    // thousandth of the radius; the far plane holds the sphere from the farthest zoom (44).
    EXPECT_NEAR(lens.nearPlane, 0.002f, 1e-6f);
    EXPECT_NEAR(lens.farPlane, 44.0f + 4.0f, kTolerance);
    // The view vectors: right across the screen, up the screen.
    expectNear(glm::vec3(glm::vec4(camera->rightVector(), 0.0f) * glm::transpose(lens.viewMatrix)), glm::vec3(1, 0, 0));
    expectNear(inView(camera->eye() + camera->upVector()), glm::vec3(0.0f, 1.0f, 0.0f));
}

TEST_F(OrbitCameraTest, ALeftDragTurnsAndNothingElseDoes) {
    camera->frame(glm::vec3(0.0f), 1.0f);
    drag(glm::vec2(100.0f, -20.0f), false);
    camera->update(0.1);
    EXPECT_FLOAT_EQ(camera->yaw(), OrbitCamera::START_YAW);
    EXPECT_FLOAT_EQ(camera->pitch(), OrbitCamera::START_PITCH);

    // 100 pixels right turn the camera 1 radian to the left around the model; 20 pixels up
    // lower it by 0.2.
    drag(glm::vec2(100.0f, -20.0f));
    camera->update(0.1);
    EXPECT_NEAR(camera->yaw(), OrbitCamera::START_YAW - 1.0f, 1e-5f);
    EXPECT_NEAR(camera->pitch(), OrbitCamera::START_PITCH - 0.2f, 1e-5f);
    expectNear(camera->eye(), orbitEye(glm::vec3(0.0f), camera->distance(), camera->yaw(), camera->pitch()));

    // The pitch stops short of the poles.
    drag(glm::vec2(0.0f, 1000.0f));
    camera->update(0.1);
    EXPECT_FLOAT_EQ(camera->pitch(), OrbitCamera::PITCH_LIMIT);
    drag(glm::vec2(0.0f, -5000.0f));
    camera->update(0.1);
    EXPECT_FLOAT_EQ(camera->pitch(), -OrbitCamera::PITCH_LIMIT);
}

TEST_F(OrbitCameraTest, TheWheelZoomsWithinItsLimits) {
    camera->frame(glm::vec3(0.0f), 1.0f);
    const float framing = camera->framingDistance();
    core.eventManager.wheelDelta = 10.0; // one notch
    camera->update(0.5);
    EXPECT_NEAR(camera->distance(), framing * std::exp(-10.0 * 0.5 * OrbitCamera::WHEEL_ZOOM_RATE), 1e-4f);
    core.eventManager.wheelDelta = 100000.0;
    camera->update(1.0);
    EXPECT_NEAR(camera->distance(), framing * OrbitCamera::CLOSEST, 1e-4f);
    core.eventManager.wheelDelta = -100000.0;
    camera->update(1.0);
    EXPECT_NEAR(camera->distance(), framing * OrbitCamera::FARTHEST, 1e-3f);
}

TEST_F(OrbitCameraTest, ReframingKeepsAnglesAndZoomAndResetRestoresTheStart) {
    camera->frame(glm::vec3(0.0f), 1.0f);
    camera->turn(0.5f, 0.25f);
    camera->zoom(2.0f);
    camera->frame(glm::vec3(0.0f), 3.0f);
    EXPECT_NEAR(camera->distance(), 2.0f * camera->framingDistance(), 1e-4f);
    EXPECT_FLOAT_EQ(camera->yaw(), OrbitCamera::START_YAW + 0.5f);
    camera->reset();
    EXPECT_FLOAT_EQ(camera->distance(), camera->framingDistance());
    EXPECT_FLOAT_EQ(camera->yaw(), OrbitCamera::START_YAW);
    EXPECT_FLOAT_EQ(camera->pitch(), OrbitCamera::START_PITCH);
}

// The camera's logic runs within the engine's frame, after the camera system.
TEST_F(OrbitCameraTest, TheEngineFrameRunsTheCameraLogic) {
    camera->frame(glm::vec3(0.0f), 1.0f);
    drag(glm::vec2(-50.0f, 0.0f));
    core.update(0.1);
    EXPECT_NEAR(camera->yaw(), OrbitCamera::START_YAW + 0.5f, 1e-5f);
}

class ViewerSceneTest : public Viewer::test::EngineTest {
protected:
    /// Two boxes side by side, 0 to 2 and 4 to 6 along x: centre (3, 1, 1). The second hangs on
    /// a bone that "walk" moves 8 along x and "jump" 8 along y; the first only knows "walk".
    ViewerSceneTest() {
        meshes = {boxMesh(glm::vec3(0.0f), glm::vec3(2.0f), slidingSkeleton({{"walk", glm::vec3(8, 0, 0)}})),
                  boxMesh(glm::vec3(4.0f, 0.0f, 0.0f), glm::vec3(6.0f, 2.0f, 2.0f),
                          slidingSkeleton({{"walk", glm::vec3(8, 0, 0)}, {"jump", glm::vec3(0, 8, 0)}}))};
        info = Viewer::ModelInfo::of(meshes);
    }
    Viewer::ViewerScene& makeScene(const std::string& animation = "") {
        scene = new Viewer::ViewerScene(meshes, nullptr, info, animation, 4.0f / 3.0f); // the scene list owns it
        core.sceneManager.setCurrentScene(scene);
        return *scene;
    }
    glm::vec3 modelPosition() { return scene->model().getComponent<ComponentBody>()->position(); }

    std::vector<Engine::Mesh*> meshes;
    Viewer::ModelInfo info;
    Viewer::ViewerScene* scene = nullptr;
};

TEST_F(ViewerSceneTest, TheModelIsCentredOnTheOriginAndFramed) {
    Viewer::ViewerScene& s = makeScene();
    EXPECT_EQ(s.playing(), "");
    expectNear(s.bounds().centre, glm::vec3(3.0f, 1.0f, 1.0f));
    expectNear(modelPosition(), glm::vec3(-3.0f, -1.0f, -1.0f));
    // A physical body in the world, so that the physics debug lines have a shape to draw.
    const ComponentBody& body = *s.model().getComponent<ComponentBody>();
    EXPECT_TRUE(body.hasPhysics());
    EXPECT_TRUE(core.physicsManager->contains(body.getRigidBody()));
    const ComponentModel& model = *s.model().getComponent<ComponentModel>();
    ASSERT_EQ(model.getNumModels(), 2u);
    EXPECT_EQ(model.getMeshInstance(0)->mesh(), meshes[0]);
    EXPECT_EQ(model.getMeshInstance(1)->mesh(), meshes[1]);
    EXPECT_TRUE(model.getMeshInstance(0)->animationQueue().empty());
    expectNear(s.camera().centre(), glm::vec3(0.0f));
    EXPECT_NEAR(s.camera().framingDistance(), 2.2f * s.bounds().radius, 1e-3f);
    EXPECT_EQ(s.getActiveCamera(), &s.camera());
}

TEST_F(ViewerSceneTest, AnAnimationPlaysOnTheMeshesThatHaveItAndMovesTheCentre) {
    Viewer::ViewerScene& s = makeScene("jump");
    EXPECT_EQ(s.playing(), "jump");
    EXPECT_EQ(s.model().animatedInstances(), 1u);
    const ComponentModel& model = *s.model().getComponent<ComponentModel>();
    EXPECT_TRUE(model.getMeshInstance(0)->animationQueue().empty());
    ASSERT_EQ(model.getMeshInstance(1)->animationQueue().size(), 1u);
    EXPECT_EQ(model.getMeshInstance(1)->animationQueue()[0]->animationName, "jump");
    EXPECT_EQ(model.getMeshInstance(1)->animationQueue()[0]->loopsWanted, 0u); // loops until replaced
    // The second box rises from y 0..2 to y 7..9 over the samples: the bounds reach y = 9.
    expectNear(s.bounds().centre, glm::vec3(3.0f, 4.5f, 1.0f));
    expectNear(modelPosition(), -s.bounds().centre);
}

TEST_F(ViewerSceneTest, NextCyclesThroughTheSortedNamesAndNoneAndReplacesTheModel) {
    Viewer::ViewerScene& s = makeScene();
    const Entity first = s.model().entity();
    EXPECT_EQ(s.playNext(), "jump");
    EXPECT_EQ(s.playNext(), "walk");
    EXPECT_EQ(s.model().animatedInstances(), 2u);
    EXPECT_EQ(s.playNext(), "");
    EXPECT_EQ(s.playNext(), "jump");
    EXPECT_EQ(s.play("run"), ""); // no mesh has it
    // The replaced models leave the scene at the end of the frame; the current one stays.
    const Entity current = s.model().entity();
    core.update(0.016);
    EXPECT_EQ(Engine::getComponent<ComponentModel>(first), nullptr);
    EXPECT_NE(Engine::getComponent<ComponentModel>(current), nullptr);
}

TEST_F(ViewerSceneTest, TheHeadLightRidesBesideTheCameraAndReachesPastTheModel) {
    Viewer::ViewerScene& s = makeScene();
    s.camera().turn(1.0f, 0.2f);
    s.camera().zoom(1.5f);
    core.update(0.016);
    const float d = s.camera().distance();
    const glm::vec3 expected = s.camera().eye() + s.camera().upVector() * (Viewer::ViewerScene::HEAD_LIGHT_ABOVE * d) +
                               s.camera().rightVector() * (Viewer::ViewerScene::HEAD_LIGHT_RIGHT * d);
    expectNear(s.headLight().position(), expected);
    EXPECT_GT(glm::distance(s.headLight().position(), s.camera().eye()), 0.2f * d);
    EXPECT_GT(s.headLight().cullingRadius, d + s.bounds().radius);
    EXPECT_TRUE(s.headLight().active);
    // The sun: far off, up and to the side.
    EXPECT_GT(glm::length(s.sun().position()), 40.0f * s.bounds().radius);
    EXPECT_GT(s.sun().position().y, 0.0f);
    ASSERT_EQ(s.pointLights().size(), 1u);
    ASSERT_EQ(s.sunLights().size(), 1u);
}

} // namespace
