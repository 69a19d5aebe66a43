// The world's debug drawing on llvmpipe: what Bullet hands the drawer (frame axes 0.3 long,
// wireframes), the line cap of a frame, the frame that follows, and the vertex array rebuilt
// after a fullscreen switch. Lines are drawn with the engine's "Bullet_Physics" sources into a
// small colour target and read back.
#include "core/Event.h"
#include "core/EventManager.h"
#include "physics/GLDebugDrawer.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsWorld.h"
#include "render/RenderFixture.h"
#include "render/Shader.h"
#include "render/ShaderP.h"
#include "render/shaders/ShaderSources.h"
#include "support/CaptureStdout.h"

#include <GL/glew.h>
#include <btBulletDynamicsCommon.h>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using Engine::epriv::GLDebugDrawer;
using Engine::epriv::PhysicsManager;

namespace {

constexpr GLsizei SIZE = 64;
/// Clip-space coordinate of the centre of pixel 48 (of 64): lines through pixel centres.
constexpr float AT_48 = 48.5f / 32.0f - 1.0f;
/// ... and of pixel 16.
constexpr float AT_16 = 16.5f / 32.0f - 1.0f;

/// A static body of `shape` placed at `transform`, taken out of the world before it is freed.
struct Body {
    Body(PhysicsManager& physics, std::unique_ptr<btCollisionShape> s, const btTransform& transform)
        : world(physics), shape(std::move(s)) {
        body = std::make_unique<btRigidBody>(0.0f, nullptr, shape.get());
        body->setWorldTransform(transform);
        world.addRigidBody(body.get());
    }
    ~Body() { world.removeRigidBody(body.get()); }
    Body(const Body&) = delete;
    Body& operator=(const Body&) = delete;
    PhysicsManager& world;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btRigidBody> body;
};

glm::vec3 toGLM(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }

/// A frame-axis line of Bullet's: one of its three axis colours.
bool isAxis(const GLDebugDrawer::LineVertex& start) {
    const glm::vec3 c = start.color;
    return c == glm::vec3(1.0f, 0.3f, 0.3f) || c == glm::vec3(0.3f, 1.0f, 0.3f) || c == glm::vec3(0.3f, 0.3f, 1.0f);
}

class DebugDrawTest : public Engine::test::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        if (HasFatalFailure()) return;
        events = std::make_unique<Engine::epriv::EventManager>();
        physics = std::make_unique<PhysicsManager>();
        physics->setup();
        vertex = std::make_unique<Engine::Shader>(std::string(Engine::epriv::shaders::source::lineVertex),
                                                  Engine::ShaderType::Vertex);
        fragment = std::make_unique<Engine::Shader>(std::string(Engine::epriv::shaders::source::lineFragment),
                                                    Engine::ShaderType::Fragment);
        {
            Engine::test::CaptureStdout quiet;
            program = std::make_unique<Engine::ShaderP>("Bullet_Physics", *vertex, *fragment);
        }
        ASSERT_TRUE(program->isCompiled());
        program->bind();

        glGenFramebuffers(1, &fbo);
        manager->bindFramebuffer(fbo);
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, SIZE, SIZE);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        manager->setViewport(0, 0, SIZE, SIZE);
        glGenQueries(1, &query);
        clear();
    }
    void TearDown() override {
        glDeleteQueries(1, &query);
        manager->bindFramebuffer(0);
        glDeleteFramebuffers(1, &fbo);
        glDeleteRenderbuffers(1, &color);
        if (program) program->unbind();
        {
            Engine::test::CaptureStdout quiet;
            program.reset();
        }
        physics.reset();
        events.reset();
        RenderTest::TearDown();
    }

    void clear() {
        manager->setClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    /// One frame's debug drawing (identity view-projection: world = clip space), counting the
    /// lines GL was given.
    std::size_t drawFrame(GLuint* linesGenerated) {
        glBeginQuery(GL_PRIMITIVES_GENERATED, query);
        const std::size_t vertices = physics->debugDraw(glm::mat4(1.0f));
        glEndQuery(GL_PRIMITIVES_GENERATED);
        glGetQueryObjectuiv(query, GL_QUERY_RESULT, linesGenerated);
        return vertices;
    }
    std::vector<std::uint8_t> pixels() const {
        std::vector<std::uint8_t> out(static_cast<std::size_t>(SIZE) * SIZE * 4);
        glFinish();
        glReadPixels(0, 0, SIZE, SIZE, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        return out;
    }
    static glm::uvec4 at(const std::vector<std::uint8_t>& image, int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * SIZE + static_cast<std::size_t>(x)) * 4;
        return {image[i], image[i + 1], image[i + 2], image[i + 3]};
    }
    /// The world walks its objects into the drawer; the lines are returned and then drawn away.
    std::vector<GLDebugDrawer::LineVertex> walk() {
        physics->world()->debugDrawWorld();
        std::vector<GLDebugDrawer::LineVertex> lines = physics->debugDrawer()->vertices();
        physics->debugDrawer()->drawCollected();
        return lines;
    }

    std::unique_ptr<Engine::epriv::EventManager> events;
    std::unique_ptr<PhysicsManager> physics;
    std::unique_ptr<Engine::Shader> vertex;
    std::unique_ptr<Engine::Shader> fragment;
    std::unique_ptr<Engine::ShaderP> program;
    GLuint fbo = 0;
    GLuint color = 0;
    GLuint query = 0;
};

} // namespace

TEST_F(DebugDrawTest, ANewDrawerStartsInItsModeAndTheWorldAsksForWireframesAndFrames) {
    const GLDebugDrawer drawer;
    EXPECT_EQ(drawer.getDebugMode(), 0x1809);
    ASSERT_NE(physics->debugDrawer(), nullptr);
    EXPECT_EQ(physics->debugDrawer()->getDebugMode(), 0x8001);
    EXPECT_EQ(physics->world()->getDebugDrawer(), physics->debugDrawer());
}

TEST_F(DebugDrawTest, EveryObjectShowsItsShapeAndFrameAxesThreeTenthsLong) {
    const btQuaternion turn(btVector3(0, 1, 0), 0.7f);
    const btVector3 origin(1, 2, 3);
    static btBoxShape child(btVector3(0.5f, 0.5f, 0.5f));
    struct Case {
        const char* name;
        std::unique_ptr<btCollisionShape> shape;
        std::size_t lines;     ///< all lines of the walk
        std::size_t axisLines; ///< frame-axis lines, wherever they start
    };
    std::vector<Case> cases;
    cases.push_back({"empty shape: its axes only", std::make_unique<btEmptyShape>(), 3, 3});
    cases.push_back({"box: twelve edges and its axes", std::make_unique<btBoxShape>(btVector3(1, 2, 3)), 15, 3});
    auto compound = std::make_unique<btCompoundShape>();
    compound->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(2, 0, 0)), &child);
    compound->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(-2, 0, 0)), &child);
    // The compound's axes, then each child as an object of its own: axes and twelve edges.
    cases.push_back({"compound of two boxes", std::move(compound), 3 + 2 * 15, 9});
    // Scaled hulls come wrapped: the wrapper's axes, then the box's twelve edges at its scale.
    static btBoxShape unitBox(btVector3(1, 1, 1));
    cases.push_back({"uniformly scaled box", std::make_unique<btUniformScalingShape>(&unitBox, 2.0f), 15, 3});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Body body(*physics, std::move(c.shape), btTransform(turn, origin));
        const std::vector<GLDebugDrawer::LineVertex> lines = walk();
        ASSERT_EQ(lines.size(), c.lines * 2);
        std::size_t axes = 0;
        std::size_t axesAtOrigin = 0;
        for (std::size_t i = 0; i < lines.size(); i += 2) {
            if (!isAxis(lines[i])) continue;
            ++axes;
            const glm::vec3 axis = lines[i + 1].position - lines[i].position;
            EXPECT_NEAR(glm::length(axis), 0.3f, 1e-5f);
            if (glm::length(lines[i].position - toGLM(origin)) > 1e-5f) continue;
            // The body's own axes, turned with it.
            const int column = static_cast<int>(axesAtOrigin++);
            EXPECT_NEAR(glm::dot(glm::normalize(axis), toGLM(btMatrix3x3(turn).getColumn(column))), 1.0f, 1e-5f);
        }
        EXPECT_EQ(axes, c.axisLines);
        EXPECT_EQ(axesAtOrigin, 3u);
        if (std::string(c.name) == "uniformly scaled box") {
            // Edges of the box of half-size 1 scaled by 2: four long.
            for (std::size_t i = 0; i < lines.size(); i += 2) {
                if (isAxis(lines[i])) continue;
                EXPECT_NEAR(glm::length(lines[i + 1].position - lines[i].position), 4.0f, 1e-4f);
            }
        }
    }
}

TEST_F(DebugDrawTest, WithoutBodiesNothingIsUploadedOrDrawn) {
    GLuint lines = 1;
    EXPECT_EQ(drawFrame(&lines), 0u);
    EXPECT_EQ(lines, 0u);
    const std::vector<std::uint8_t> image = pixels();
    std::size_t touched = 0;
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) touched += at(image, x, y) != glm::uvec4(0, 0, 0, 255) ? 1 : 0;
    EXPECT_EQ(touched, 0u);
    EXPECT_TRUE(physics->debugDrawer()->vertices().empty());
}

TEST_F(DebugDrawTest, TheLineAfterTheCapIsDroppedAndTheNextFrameStartsEmpty) {
    GLDebugDrawer& drawer = *physics->debugDrawer();
    // 131072 lines along pixel row 48, green; then one more, red, down pixel column 48, which
    // must not show.
    const btVector3 green(0, 1, 0);
    for (std::uint32_t i = 0; i < GLDebugDrawer::MAX_VERTICES / 2; ++i)
        drawer.drawLine(btVector3(-1, AT_48, 0), btVector3(1, AT_48, 0), green);
    ASSERT_EQ(drawer.vertices().size(), 262144u);
    drawer.drawLine(btVector3(AT_48, -1, 0), btVector3(AT_48, 1, 0), btVector3(1, 0, 0));
    EXPECT_EQ(drawer.vertices().size(), 262144u);

    GLuint lines = 0;
    EXPECT_EQ(drawFrame(&lines), 262144u);
    EXPECT_EQ(lines, 131072u);
    std::vector<std::uint8_t> image = pixels();
    const int row = 48;
    const int column = 48;
    EXPECT_EQ(at(image, SIZE / 4, row), glm::uvec4(0, 255, 0, 255));
    EXPECT_EQ(at(image, column, SIZE / 4), glm::uvec4(0, 0, 0, 255)) << "the dropped line was drawn";
    EXPECT_TRUE(drawer.vertices().empty());

    // The next frame: nothing left over, nothing drawn.
    clear();
    EXPECT_EQ(drawFrame(&lines), 0u);
    EXPECT_EQ(lines, 0u);
    image = pixels();
    EXPECT_EQ(at(image, SIZE / 4, row), glm::uvec4(0, 0, 0, 255));
    // And a line of its own is drawn again.
    drawer.drawLine(btVector3(AT_48, -1, 0), btVector3(AT_48, 1, 0), btVector3(1, 0, 0));
    EXPECT_EQ(drawFrame(&lines), 2u);
    EXPECT_EQ(lines, 1u);
    EXPECT_EQ(at(pixels(), column, SIZE / 4), glm::uvec4(255, 0, 0, 255));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DebugDrawTest, AfterAFullscreenSwitchTheDrawerBuildsANewVertexArrayAndDrawsAgain) {
    GLDebugDrawer& drawer = *physics->debugDrawer();
    GLuint lines = 0;
    drawer.drawLine(btVector3(-1, AT_16, 0), btVector3(1, AT_16, 0), btVector3(0, 0, 1));
    drawFrame(&lines);
    ASSERT_EQ(lines, 1u);
    ASSERT_NE(drawer.vertexArray(), 0u);

    // A new context holds none of the old vertex arrays: delete the drawer's behind its back, as
    // the switch does, then announce the switch.
    std::uint32_t lost = drawer.vertexArray();
    manager->glState().deleteVertexArray(lost);
    ASSERT_FALSE(glIsVertexArray(drawer.vertexArray()));
    Engine::Event switched(Engine::EventType::WindowFullscreenChanged);
    switched.eventWindowFullscreenChanged.isFullscreen = true;
    events->dispatchEvent(switched);
    EXPECT_NE(drawer.vertexArray(), 0u);
    EXPECT_TRUE(glIsVertexArray(drawer.vertexArray()));

    clear();
    drawer.drawLine(btVector3(-1, AT_48, 0), btVector3(1, AT_48, 0), btVector3(1, 1, 0));
    EXPECT_EQ(drawFrame(&lines), 2u);
    EXPECT_EQ(lines, 1u);
    EXPECT_EQ(at(pixels(), SIZE / 2, 48), glm::uvec4(255, 255, 0, 255));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
