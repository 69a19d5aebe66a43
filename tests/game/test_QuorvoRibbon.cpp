// The ribbons' bind and unbind functors on llvmpipe: binding a ribbon's instance switches depth
// test and depth writes off (through the state cache) and still uploads the instance's uniforms;
// unbinding switches both on again.

#include "GameTestSupport.h"
#include "QuorvoRibbon.h"
#include "QuorvoSpace.h"

#include "gl/GLStateCache.h"
#include "render/Shader.h"
#include "render/ShaderP.h"
#include "ecs/MeshInstance.h"
#include "support/CaptureStdout.h"
#include "support/GLContext.h"

#include <GL/glew.h>
#include <glm/vec4.hpp>

#include <memory>

namespace {

using Engine::epriv::GLCapability;

// Runs a ribbon's mesh instance against a real OpenGL context, reading depth state and uniforms
// back from the driver and comparing them with the state cache. Set-up binds a small program and
// builds a scene in which only the first ribbon has a mesh, so one fixture serves both the binding
// test and the missing-model test.
class QuorvoRibbonTest : public Game::test::EngineTest {
protected:
    void SetUp() override {
        if (!Engine::test::ensureGLContext()) GTEST_FAIL() << "no OpenGL context: run GL tests with a display";
        core.renderManager.onContextCreated(64, 64);
        vertex = std::make_unique<Engine::Shader>("\nlayout (location = 0) in vec3 position;\n"
                                                  "uniform mat4 Model;\n"
                                                  "void main(){ gl_Position = Model * vec4(position, 1.0); }",
                                                  Engine::ShaderType::Vertex);
        fragment = std::make_unique<Engine::Shader>("\nuniform vec4 Object_Color;\n"
                                                    "void main(){ gl_FragColor = Object_Color; }",
                                                    Engine::ShaderType::Fragment);
        {
            Engine::test::CaptureStdout quiet;
            program = std::make_unique<Engine::ShaderP>("Ribbon_Test", *vertex, *fragment);
        }
        ASSERT_TRUE(program->isCompiled());
        // Uniform uploads go to the program in use, so it must be bound before an instance is.
        program->bind();

        // Set before the scene is built, because the ribbons get their models during construction.
        // The second ribbon's mesh stays unset on purpose.
        Game::resources.ribbon1Mesh = boxMesh({1.0f, 0.1f, 1.0f});
        scene = new QuorvoSpace(); // the scene list owns it
    }
    void TearDown() override {
        // TearDown also runs when SetUp failed early, and then there is no program yet.
        if (program) program->unbind();
        program.reset();
    }

    static bool depthWrites() {
        // The depth mask is not a glIsEnabled capability, so it is queried separately, from OpenGL
        // and not the cache.
        GLboolean mask = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        return mask == GL_TRUE;
    }
    glm::vec4 objectColor() const {
        // If the uniform is not found, the query leaves -1 in place and the colour comparison
        // fails.
        glm::vec4 v(-1.0f);
        glGetUniformfv(program->program(), glGetUniformLocation(program->program(), "Object_Color"), &v.x);
        return v;
    }

    std::unique_ptr<Engine::Shader> vertex;
    std::unique_ptr<Engine::Shader> fragment;
    std::unique_ptr<Engine::ShaderP> program;
    QuorvoSpace* scene = nullptr;
};

TEST_F(QuorvoRibbonTest, BindTurnsDepthTestAndWritesOffAndUnbindTurnsThemOn) {
    Engine::epriv::GLStateCache& cache = core.renderManager.glState();
    // Both start on, through the cache so that it agrees with OpenGL; otherwise switching them off
    // would prove nothing.
    cache.enable(GLCapability::DepthTest);
    cache.enable(GLCapability::DepthMask);
    ASSERT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    ASSERT_TRUE(depthWrites());

    const auto* model = scene->ribbon1->getComponent<ComponentModel>();
    ASSERT_NE(model, nullptr);
    Engine::MeshInstance& instance = *model->getMeshInstance(0);
    // Four different values, all exact in binary, so the read-back can be compared without a
    // tolerance.
    instance.color = glm::vec4(0.25f, 0.5f, 0.75f, 1.0f);

    instance.bind();
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(depthWrites());
    EXPECT_FALSE(cache.isEnabled(GLCapability::DepthTest));
    EXPECT_FALSE(cache.isEnabled(GLCapability::DepthMask));
    // The default instance binding ran as well.
    EXPECT_EQ(objectColor(), glm::vec4(0.25f, 0.5f, 0.75f, 1.0f));

    instance.unbind();
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(depthWrites());
    EXPECT_TRUE(cache.isEnabled(GLCapability::DepthTest));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(QuorvoRibbonTest, TheSecondRibbonWithoutItsMeshHasNoModel) {
    // No mesh means no model component, but the body is still there.
    EXPECT_EQ(scene->ribbon2->getComponent<ComponentModel>(), nullptr);
    EXPECT_NE(scene->ribbon2->getComponent<ComponentBody>(), nullptr);
}

} // namespace
