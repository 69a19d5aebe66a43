// The physics debug lines in the frame on llvmpipe: with the setting on, the renderer's step 19
// draws the world's wireframes over the finished picture, along the bodies' shapes and nowhere
// else; without bodies the picture is untouched.
#include "render/FrameFixture.h"

#include "physics/GLDebugDrawer.h"
#include "physics/PhysicsManager.h"
#include "resources/Mesh.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace {

using Engine::epriv::BuiltinMesh;

class PhysicsDebugFrame : public Engine::test::FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        if (HasFatalFailure()) return;
        physics = std::make_unique<Engine::epriv::PhysicsManager>();
        physics->setup();
        scene->setBackgroundColor(0.1f, 0.1f, 0.1f);
    }
    void TearDown() override {
        renderer().drawPhysicsDebug = false;
        // The scene keeps its components until it goes; their bodies leave the world first, or
        // the world's teardown would free them under the components.
        for (btRigidBody* body : added) physics->removeRigidBody(body);
        physics.reset();
        FrameTest::TearDown();
    }

    /// The frame with the setting off, then on.
    std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>> renderWithoutAndWith() {
        renderer().drawPhysicsDebug = false;
        renderFrame();
        std::vector<std::uint8_t> without = target->pixels();
        renderer().drawPhysicsDebug = true;
        renderFrame();
        return {std::move(without), target->pixels()};
    }

    /// The pixel position (bottom-left origin, not rounded) of a world point.
    [[nodiscard]] glm::vec2 onScreen(const glm::vec3& world) const {
        const ComponentCamera& lens = *camera->getComponent<ComponentCamera>();
        const glm::vec4 clip = lens.projectionMatrix * lens.viewMatrix * glm::vec4(world, 1.0f);
        return (glm::vec2(clip) / clip.w * 0.5f + 0.5f) * glm::vec2(WIDTH, HEIGHT);
    }

    std::unique_ptr<Engine::epriv::PhysicsManager> physics;
    std::vector<btRigidBody*> added;
};

float distanceToSegment(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b) {
    const glm::vec2 d = b - a;
    const float along = glm::dot(d, d) > 0.0f ? std::clamp(glm::dot(p - a, d) / glm::dot(d, d), 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (a + along * d));
}

bool differs(const glm::vec4& a, const glm::vec4& b) {
    const glm::vec4 d = glm::abs(a - b);
    return std::max({d.r, d.g, d.b}) > 1.5f / 255.0f;
}

} // namespace

TEST_F(PhysicsDebugFrame, WithoutBodiesThePictureIsUntouched) {
    addModel(renderer().builtinMesh(BuiltinMesh::Cube), glm::vec3(0.0f), flatMaterial("Plain"));
    placeCamera(glm::vec3(3.0f, 2.0f, 6.0f), glm::vec3(0.0f));
    const auto [without, with] = renderWithoutAndWith();
    EXPECT_EQ(without, with);
    EXPECT_TRUE(physics->debugDrawer()->vertices().empty());
}

TEST_F(PhysicsDebugFrame, ABoxBodyShowsItsEdgesAndAxesOverThePictureAndNothingElse) {
    // A physical body with a box shape of the cube's half-extents (1, 1, 1), turned a little.
    const glm::vec3 position(0.5f, -0.25f, 0.0f);
    const glm::quat turn = glm::angleAxis(0.4f, glm::normalize(glm::vec3(0.3f, 1.0f, 0.2f)));
    auto& box = objects.emplace_back(std::make_unique<EntityWrapper>(*scene));
    box->addComponent<ComponentModel>(renderer().builtinMesh(BuiltinMesh::Cube), flatMaterial("Crate"));
    ComponentBody& body = *box->addComponent<ComponentBody>(Engine::CollisionType::Box);
    body.setPosition(position);
    body.setRotation(turn);
    // The scene is current already, so the body joins the world here rather than on entering.
    physics->addRigidBody(body.getRigidBody());
    added.push_back(body.getRigidBody());
    placeCamera(glm::vec3(3.0f, 2.5f, 6.0f), glm::vec3(0.0f));

    const auto [without, with] = renderWithoutAndWith();
    // The twelve edges and the three axes (0.3 long), in world space.
    const glm::mat4 placement = glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(turn);
    std::vector<std::pair<glm::vec2, glm::vec2>> segments;
    for (int axis = 0; axis < 3; ++axis) {
        for (const glm::vec2& other : {glm::vec2(-1, -1), glm::vec2(-1, 1), glm::vec2(1, -1), glm::vec2(1, 1)}) {
            glm::vec3 from(0.0f), to(0.0f);
            from[axis] = -1.0f;
            to[axis] = 1.0f;
            from[(axis + 1) % 3] = to[(axis + 1) % 3] = other.x;
            from[(axis + 2) % 3] = to[(axis + 2) % 3] = other.y;
            segments.emplace_back(onScreen(placement * glm::vec4(from, 1.0f)), onScreen(placement * glm::vec4(to, 1.0f)));
        }
        glm::vec3 tip(0.0f);
        tip[axis] = 0.3f;
        segments.emplace_back(onScreen(position), onScreen(placement * glm::vec4(tip, 1.0f)));
    }

    std::size_t changed = 0, changedAway = 0;
    for (unsigned y = 0; y < HEIGHT; ++y) {
        for (unsigned x = 0; x < WIDTH; ++x) {
            if (!differs(pixel(without, x, y), pixel(with, x, y))) continue;
            ++changed;
            const glm::vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            float nearest = 1e9f;
            for (const auto& [a, b] : segments) nearest = std::min(nearest, distanceToSegment(p, a, b));
            if (nearest > 1.5f) ++changedAway;
        }
    }
    EXPECT_EQ(changedAway, 0u) << "pixels changed away from every edge and axis";
    EXPECT_GT(changed, 150u);
    // Every edge shows, those behind the box too (the lines are drawn without depth test): the
    // pixel at each edge's middle changed.
    for (std::size_t s = 0; s < segments.size(); ++s) {
        if (s % 5 == 4) continue; // the axes are short; the count above covers them
        const glm::vec2 middle = 0.5f * (segments[s].first + segments[s].second);
        const auto x = static_cast<unsigned>(middle.x), y = static_cast<unsigned>(middle.y);
        bool seen = false;
        for (unsigned dy = y - 1; dy <= y + 1; ++dy)
            for (unsigned dx = x - 1; dx <= x + 1; ++dx) seen = seen || differs(pixel(without, dx, dy), pixel(with, dx, dy));
        EXPECT_TRUE(seen) << "edge " << s << " at " << x << ", " << y;
    }
    // The frame after starts with an empty list again.
    EXPECT_TRUE(physics->debugDrawer()->vertices().empty());
}
