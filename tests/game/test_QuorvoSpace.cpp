// The tunnel scene without a window: what it builds and in which order, where the stars go for a
// fixed seed, how the scenery streams and is put back (also with large frame times), stars
// wrapping from +45000 to -45000 with their lights, the ship's sway, and the pause that freezes
// everything but the stars' billboarding. Missing models leave their objects without a model.

#include "GameCamera.h"
#include "GameTestSupport.h"
#include "QuorvoEnd.h"
#include "QuorvoRibbon.h"
#include "QuorvoSpace.h"
#include "QuorvoStar.h"
#include "QuorvoTunnel.h"
#include "Ship.h"

#include "ecs/ComponentCamera.h"
#include "render/lights/PointLight.h"
#include "ecs/MeshInstance.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

glm::vec3 positionOf(const EntityWrapper* object) { return object->getComponent<ComponentBody>()->position(); }
glm::quat rotationOf(const EntityWrapper* object) { return object->getComponent<ComponentBody>()->rotation(); }
glm::vec3 scaleOf(const EntityWrapper* object) { return object->getComponent<ComponentBody>()->getScale(); }

// The lateral factor of a star for one draw r of rand(), as the placement rule states it.
float lateral(int r) {
    float a = static_cast<float>(r % 200 - 100) / 100.0f * 3.7f;
    if (a > 0.0f) a += 1.5f;
    if (a < 0.0f) a -= 1.5f;
    return a;
}

class QuorvoSpaceTest : public Game::test::EngineTest {
protected:
    /// The game's four meshes as CPU-only boxes (the ship 20 x 8 x 4).
    void loadMeshes() {
        Game::resources.shipMesh = boxMesh({10.0f, 4.0f, 2.0f});
        Game::resources.tunnelMesh = boxMesh({1.0f, 1.0f, 1.0f});
        Game::resources.ribbon1Mesh = boxMesh({1.0f, 0.1f, 1.0f});
        Game::resources.ribbon2Mesh = boxMesh({1.0f, 0.2f, 1.0f});
    }
    QuorvoSpace& build(unsigned seed = 1) {
        std::srand(seed);
        scene = new QuorvoSpace(); // the scene list owns it
        core.sceneManager.setCurrentScene(scene);
        return *scene;
    }
    GameCamera& camera() { return *dynamic_cast<GameCamera*>(scene->getActiveCamera()); }

    QuorvoSpace* scene = nullptr;
};

TEST_F(QuorvoSpaceTest, BuildsItsObjectsInTheDesignedOrder) {
    loadMeshes();
    QuorvoSpace& s = build();
    ASSERT_EQ(s.objects.size(), 609u);
    ASSERT_EQ(s.stars.size(), 300u);
    EXPECT_EQ(s.objects[0].get(), scene->getActiveCamera());
    EXPECT_NE(dynamic_cast<PointLight*>(s.objects[1].get()), nullptr);
    EXPECT_EQ(s.objects[2].get(), s.outerTunnel);
    EXPECT_EQ(s.objects[3].get(), s.innerTunnel);
    EXPECT_EQ(s.objects[4].get(), s.ribbon1);
    EXPECT_EQ(s.objects[5].get(), s.ribbon2);
    EXPECT_EQ(s.objects[6].get(), s.frontEnd);
    EXPECT_EQ(s.objects[7].get(), s.rearEnd);
    for (std::size_t i = 0; i < s.stars.size(); ++i) {
        ASSERT_EQ(s.objects[8 + 2 * i].get(), s.stars[i]->light) << "star " << i;
        ASSERT_EQ(s.objects[9 + 2 * i].get(), s.stars[i]) << "star " << i;
    }
    EXPECT_EQ(s.objects[608].get(), s.ship);
    // The scene light first, then one light per star.
    ASSERT_EQ(s.pointLights().size(), 301u);
    EXPECT_EQ(s.pointLights()[0], s.objects[1].get());
    EXPECT_EQ(s.pointLights()[1], s.stars[0]->light);
}

TEST_F(QuorvoSpaceTest, PlacesTunnelsRibbonsEndsAndLights) {
    loadMeshes();
    QuorvoSpace& s = build();
    EXPECT_EQ(s.getBackgroundColor(), glm::vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(s.skybox(), nullptr);
    EXPECT_EQ(s.elapsed, 0.0f);

    EXPECT_EQ(s.outerTunnel->size, 5000.0f);
    EXPECT_EQ(scaleOf(s.outerTunnel), glm::vec3(5000.0f));
    EXPECT_EQ(scaleOf(s.innerTunnel), glm::vec3(1900.0f, 1900.0f, 5000.0f));
    EXPECT_EQ(positionOf(s.outerTunnel), glm::vec3(0.0f));
    EXPECT_EQ(positionOf(s.innerTunnel), glm::vec3(0.0f));
    EXPECT_EQ(positionOf(s.ribbon1), glm::vec3(0.0f, 300.0f, 0.0f));
    EXPECT_EQ(positionOf(s.ribbon2), glm::vec3(0.0f, 300.0f, 0.0f));
    EXPECT_EQ(scaleOf(s.ribbon1), glm::vec3(5000.0f));
    // The tunnel model's radius follows its body scale.
    EXPECT_FLOAT_EQ(s.outerTunnel->getComponent<ComponentModel>()->radius(), 5000.0f);

    EXPECT_EQ(positionOf(s.frontEnd), glm::vec3(0.0f, 0.0f, -25000.0f));
    EXPECT_EQ(positionOf(s.rearEnd), glm::vec3(0.0f, 0.0f, 25000.0f));
    EXPECT_EQ(scaleOf(s.frontEnd), glm::vec3(2250.0f));
    EXPECT_EQ(scaleOf(s.rearEnd), glm::vec3(1700.0f));
    expectNear(s.frontEnd->getComponent<ComponentBody>()->forward(), {0.0f, 0.0f, -1.0f});
    expectNear(s.rearEnd->getComponent<ComponentBody>()->forward(), {0.0f, 0.0f, 1.0f}); // turned about y

    // The scene light: preset 3, with its reach taken from the red 2.5.
    const auto* light = dynamic_cast<PointLight*>(s.objects[1].get());
    ASSERT_NE(light, nullptr);
    expectNear(light->position(), {0.0f, 1.7f, 0.0f});
    EXPECT_EQ(light->color, glm::vec4(2.5f, 1.96f, 2.1075f, 1.0f));
    EXPECT_EQ(light->specularIntensity, 0.0f);
    EXPECT_EQ(light->constant, 1.0f);
    EXPECT_EQ(light->linear, 0.14f);
    EXPECT_EQ(light->exponent, 0.07f);
    EXPECT_NEAR(light->cullingRadius, 41.6061f, 1e-3f); // (sqrt(0.14^2 + 4 * 0.07 * 127) - 0.14) / 0.14

    // A star's light: preset 4, reach taken while white, then tinted orange.
    const PointLight* starLight = s.stars[7]->light;
    expectNear(starLight->position(), positionOf(s.stars[7]) / 100.0f);
    EXPECT_EQ(starLight->linear, 0.09f);
    EXPECT_EQ(starLight->exponent, 0.032f);
    EXPECT_NEAR(starLight->cullingRadius, 38.2262f, 1e-3f); // (sqrt(0.09^2 + 4 * 0.032 * 50.2) - 0.09) / 0.064
    EXPECT_EQ(starLight->color, glm::vec4(1.0f, 0.486f, 0.106f, 1.0f));
    EXPECT_EQ(scaleOf(s.stars[7]), glm::vec3(50.0f));
}

TEST_F(QuorvoSpaceTest, TheCameraFollowsTheShipAtTheOrigin) {
    loadMeshes();
    QuorvoSpace& s = build();
    EXPECT_EQ(camera().mode, GameCameraMode::Follow);
    EXPECT_EQ(camera().target, s.ship->entity());
    EXPECT_EQ(camera().player, s.ship->entity());
    EXPECT_EQ(positionOf(s.ship), glm::vec3(0.0f));
}

TEST_F(QuorvoSpaceTest, StarsFillTheTunnelFromMinus500ToMinus90200ForAFixedSeed) {
    for (const unsigned seed : {1u, 4242u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        QuorvoSpace& s = build(seed);
        const int next = std::rand();

        std::srand(seed);
        for (std::size_t i = 0; i < s.stars.size(); ++i) {
            SCOPED_TRACE("star " + std::to_string(i));
            const float a = lateral(std::rand());
            const float b = lateral(std::rand());
            const glm::vec3 p = positionOf(s.stars[i]);
            EXPECT_EQ(p, glm::vec3(50.0f * a, 50.0f * b, -500.0f - 300.0f * static_cast<float>(i)));
            for (const float v : {p.x, p.y}) {
                if (v == 0.0f) continue;
                EXPECT_GE(std::abs(v), 76.85f - 1e-3f);
                EXPECT_LE(v, 258.15f + 1e-3f);
                EXPECT_GE(v, -260.0f - 1e-3f);
            }
        }
        EXPECT_EQ(positionOf(s.stars.front()).z, -500.0f);
        EXPECT_EQ(positionOf(s.stars.back()).z, -90200.0f);
        // Building the scene drew exactly two numbers per star.
        EXPECT_EQ(std::rand(), next);
    }
}

// Streaming speeds per second: outer tube 250000, inner 80000, ribbons 70000; the tubes are put
// back past 60560, the ribbons past 100000, to exactly their start, dropping the overshoot.
TEST_F(QuorvoSpaceTest, StreamsAndPutsPiecesBackExactlyEvenWithLargeFrameTimes) {
    const struct {
        const char* name;
        std::vector<double> frames;
        float outerZ;
        float innerZ;
        float ribbonZ;
    } cases[] = {
        {"a tenth of a second", {0.1}, 25000.0f, 8000.0f, 7000.0f},
        {"half a second: the outer tube overshoots", {0.5}, 0.0f, 40000.0f, 35000.0f},
        {"two half seconds", {0.5, 0.5}, 0.0f, 0.0f, 70000.0f},
        {"one and a half seconds: everything overshoots", {1.5}, 0.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QuorvoSpace& s = build();
        double total = 0.0;
        for (const double dt : c.frames) {
            frame(dt);
            total += dt;
        }
        EXPECT_EQ(positionOf(s.outerTunnel), glm::vec3(0.0f, 0.0f, c.outerZ));
        EXPECT_EQ(positionOf(s.innerTunnel), glm::vec3(0.0f, 0.0f, c.innerZ));
        EXPECT_EQ(positionOf(s.ribbon1), glm::vec3(0.0f, 300.0f, c.ribbonZ));
        EXPECT_EQ(positionOf(s.ribbon2), glm::vec3(0.0f, 300.0f, c.ribbonZ));
        EXPECT_FLOAT_EQ(s.elapsed, static_cast<float>(total));
        EXPECT_EQ(positionOf(s.ship), glm::vec3(0.0f));
    }
}

TEST_F(QuorvoSpaceTest, TubesAndEndsSpinAboutTheTunnelAxis) {
    QuorvoSpace& s = build();
    frame(0.1);
    // Roll only: the forward vector stays on the axis while up turns.
    for (const EntityWrapper* piece : std::vector<const EntityWrapper*>{s.outerTunnel, s.innerTunnel, s.frontEnd}) {
        const ComponentBody& body = *piece->getComponent<ComponentBody>();
        expectNear(body.forward(), {0.0f, 0.0f, -1.0f});
        EXPECT_LT(body.up().y, 1.0f - 1e-6f);
    }
    // The plates turn by 4 dt radians in opposite directions.
    EXPECT_NEAR(std::atan2(-s.frontEnd->getComponent<ComponentBody>()->up().x, s.frontEnd->getComponent<ComponentBody>()->up().y), -0.4f,
                1e-4f);
    // The outer tube turns by 30 to 60 degrees per second, the inner one the other way.
    const float outer = std::atan2(-s.outerTunnel->getComponent<ComponentBody>()->up().x,
                                   s.outerTunnel->getComponent<ComponentBody>()->up().y);
    const float inner = std::atan2(-s.innerTunnel->getComponent<ComponentBody>()->up().x,
                                   s.innerTunnel->getComponent<ComponentBody>()->up().y);
    EXPECT_GE(outer, 0.1f * 30.0f * 0.01745329f - 1e-5f);
    EXPECT_LE(outer, 0.1f * 60.0f * 0.01745329f + 1e-5f);
    EXPECT_LE(inner, -0.1f * 30.0f * 0.01745329f + 1e-5f);
    EXPECT_GE(inner, -0.1f * 45.0f * 0.01745329f - 1e-5f);
}

TEST_F(QuorvoSpaceTest, StarsStreamAndWrapFromPlus45000ToMinus45000WithANewLateralPlace) {
    QuorvoSpace& s = build();
    QuorvoStar* wrapping = s.stars[0];
    QuorvoStar* arriving = s.stars[1];
    QuorvoStar* streaming = s.stars[2];
    wrapping->getComponent<ComponentBody>()->setPosition(10.0f, 20.0f, 45000.0f);
    arriving->getComponent<ComponentBody>()->setPosition(0.0f, 0.0f, 44999.0f);
    const glm::vec3 before = positionOf(streaming);

    std::srand(7);
    frame(0.01);

    // The scene draws two numbers for the spin before the stars run; the wrapping star draws the next two.
    std::srand(7);
    std::rand();
    std::rand();
    const float a = lateral(std::rand());
    const float b = lateral(std::rand());
    EXPECT_EQ(positionOf(wrapping), glm::vec3(50.0f * a, 50.0f * b, -45000.0f));
    // Its light goes to 1.5 % of where the star was before the frame.
    expectNear(wrapping->light->position(), {0.15f, 0.3f, 675.0f});

    // A star that only reaches 45000 in this frame wraps in the next one.
    EXPECT_FLOAT_EQ(positionOf(arriving).z, 44999.0f + 45.0f);
    frame(0.01);
    EXPECT_EQ(positionOf(arriving).z, -45000.0f);

    EXPECT_FLOAT_EQ(positionOf(streaming).z, before.z + 2.0f * 45.0f);
    EXPECT_EQ(positionOf(streaming).x, before.x);
}

TEST_F(QuorvoSpaceTest, AStarsLightIsOnOnlyWithin75RadiiOfTheCamera) {
    QuorvoSpace& s = build();
    GameCamera& cam = camera();
    cam.mode = GameCameraMode::Free; // stays where it is put
    cam.getComponent<ComponentBody>()->setPosition(0.0f, 0.0f, 0.0f);
    const float reach = 75.0f * s.stars[0]->light->cullingRadius; // about 2867
    const struct {
        const char* name;
        float starZ;
        bool active;
    } cases[] = {
        {"near: light at z -150", -10000.0f, true},
        {"just inside", -(reach - 1.0f) / 0.015f, true},
        {"just outside", -(reach + 1.0f) / 0.015f, false},
        {"far: light at z -3000", -200000.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.stars[0]->getComponent<ComponentBody>()->setPosition(0.0f, 0.0f, c.starZ);
        frame(0.001);
        EXPECT_EQ(s.stars[0]->light->active, c.active);
    }
}

TEST_F(QuorvoSpaceTest, TheShipSwaysOnItsFirstMeshInstance) {
    loadMeshes();
    QuorvoSpace& s = build();
    frame(0.5);
    const Engine::MeshInstance& instance = *s.ship->getComponent<ComponentModel>()->getMeshInstance(0);
    const float t = 0.5f * 2.4f;
    expectNear(instance.position, {std::sin(t) * 0.084f, -0.05f * std::cos(t), 0.0f}, 1e-6f);
    const glm::quat expected = glm::angleAxis(-glm::radians(std::sin(t) * 3.7f), glm::vec3(1, 0, 0)) *
                               glm::angleAxis(glm::radians(std::sin(t) * 5.0f), glm::vec3(0, 0, 1));
    EXPECT_NEAR(std::abs(glm::dot(instance.orientation, expected)), 1.0f, 1e-6f);
    EXPECT_EQ(glm::vec3(instance.modelMatrix()[3]), instance.position);
}

// While paused nothing streams, spins or sways and the stars' lights stay, but every star still
// turns to face the camera.
TEST_F(QuorvoSpaceTest, PauseFreezesEverythingButTheStarsBillboarding) {
    loadMeshes();
    QuorvoSpace& s = build();
    frame(0.05);

    struct Snapshot {
        std::vector<glm::vec3> positions;
        std::vector<glm::quat> rotations;
        std::vector<glm::vec3> lights;
        std::vector<bool> active;
        glm::vec3 swayPosition{0.0f};
        glm::quat swayOrientation{1.0f, 0.0f, 0.0f, 0.0f};
        float elapsed = 0.0f;
    };
    const auto take = [&] {
        Snapshot shot;
        for (const EntityWrapper* o : std::vector<const EntityWrapper*>{s.outerTunnel, s.innerTunnel, s.ribbon1, s.ribbon2,
                                                                        s.frontEnd, s.rearEnd, s.ship}) {
            shot.positions.push_back(positionOf(o));
            shot.rotations.push_back(rotationOf(o));
        }
        for (const QuorvoStar* star : s.stars) {
            shot.positions.push_back(positionOf(star));
            shot.lights.push_back(star->light->position());
            shot.active.push_back(star->light->active);
        }
        const Engine::MeshInstance& instance = *s.ship->getComponent<ComponentModel>()->getMeshInstance(0);
        shot.swayPosition = instance.position;
        shot.swayOrientation = instance.orientation;
        shot.elapsed = s.elapsed;
        return shot;
    };

    Engine::pause(true);
    const Snapshot before = take();
    // Aim the camera somewhere new: the stars must follow it.
    GameCamera& cam = camera();
    cam.mode = GameCameraMode::Free;
    ComponentBody& camBody = *cam.getComponent<ComponentBody>();
    camBody.rotate(0.3f, 1.1f, -0.4f);
    cam.getComponent<ComponentCamera>()->lookAt(camBody.position(), camBody.position() + camBody.forward(), camBody.up());
    const glm::mat3 viewRotation(cam.getComponent<ComponentCamera>()->viewMatrix);

    for (int i = 0; i < 3; ++i) frame(0.1);
    const Snapshot after = take();
    EXPECT_EQ(after.positions, before.positions);
    EXPECT_EQ(after.rotations, before.rotations);
    EXPECT_EQ(after.lights, before.lights);
    EXPECT_EQ(after.active, before.active);
    EXPECT_EQ(after.swayPosition, before.swayPosition);
    EXPECT_EQ(after.swayOrientation, before.swayOrientation);
    EXPECT_EQ(after.elapsed, before.elapsed);
    // Each star's rotation undoes the view's: star rotation x view rotation = identity.
    for (const QuorvoStar* star : s.stars) {
        const glm::mat3 combined = viewRotation * glm::mat3_cast(rotationOf(star));
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r) ASSERT_NEAR(combined[c][r], c == r ? 1.0f : 0.0f, 1e-5f);
    }

    Engine::pause(false);
    frame(0.1);
    EXPECT_NE(positionOf(s.outerTunnel), before.positions[0]);
    EXPECT_NE(positionOf(s.stars[0]), before.positions[7]);
    EXPECT_GT(s.elapsed, before.elapsed);
}

TEST_F(QuorvoSpaceTest, MissingModelsLeaveTheirObjectsWithoutAModelAndTheCameraInPlace) {
    // No meshes at all: every model handle is null and there is no renderer for the plane.
    QuorvoSpace& s = build();
    EXPECT_EQ(s.ship->getComponent<ComponentModel>(), nullptr);
    EXPECT_EQ(s.outerTunnel->getComponent<ComponentModel>(), nullptr);
    EXPECT_EQ(s.ribbon1->getComponent<ComponentModel>(), nullptr);
    EXPECT_NE(s.ship->getComponent<ComponentBody>(), nullptr);
    for (int i = 0; i < 5; ++i) frame(0.02);
    // The camera follows a ship without a model: it stays where it was built.
    EXPECT_EQ(camera().getComponent<ComponentBody>()->position(), glm::vec3(0.0f));
    EXPECT_FLOAT_EQ(positionOf(s.innerTunnel).z, 5.0f * 0.02f * 80000.0f);
}

} // namespace
