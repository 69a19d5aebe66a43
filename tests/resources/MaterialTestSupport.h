/*
 * Builds a program whose active uniforms can be read back from the GL, so that a test can apply a
 * material or mesh instance and compare what arrived. SetUp() creates the managers, compiles the
 * two shaders below and leaves the program bound; the uniform readers then query that program by
 * name. TearDown() releases everything in an order that respects who uses whom. The image helpers
 * write into the fixture's directory, which lasts until the fixture itself is destroyed.
 */
#pragma once
// Shared set-up of the material and mesh-instance tests: the hidden context with a render manager
// and a resource manager, a program declaring every material and instance uniform, and small
// image files written on demand into a folder of the test's own, removed when the test ends.

#include "core/EventManager.h"
#include "render/RenderFixture.h"
#include "render/Shader.h"
#include "render/ShaderP.h"
#include "ecs/SceneManager.h"
#include "resources/ResourceManager.h"
#include "support/CaptureStdout.h"
#include "support/TempDirectory.h"

#include <GL/glew.h>
#include <SFML/Graphics/Image.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace Engine::test {

// Every uniform takes part in the output, so that the linker keeps them all active.
inline const char* const kUniformsVertex = "\nlayout (location = 0) in vec3 position;\n"
                                           "uniform mat4 Model;\n"
                                           "uniform mat3 NormalMatrix;\n"
                                           "uniform int AnimationPlaying;\n"
                                           "uniform mat4 gBones[100];\n"
                                           "varying vec3 N;\n"
                                           "void main(){\n"
                                           "    mat4 b = gBones[0] * float(AnimationPlaying);\n"
                                           "    N = NormalMatrix * position;\n"
                                           "    gl_Position = Model * b * vec4(position, 1.0);\n"
                                           "}";

// Each sampler is read once and each vector added once. Shadeless is an int, so it is cast and
// packed beside the three components of Gods_Rays_Color to fit the sum. A uniform added here must
// also enter t or u, or its location may become -1.
inline const char* const kUniformsFragment = "\nuniform sampler2D DiffuseTexture;\n"
                                             "uniform sampler2D NormalTexture;\n"
                                             "uniform sampler2D GlowTexture;\n"
                                             "uniform sampler2D SpecularTexture;\n"
                                             "uniform sampler2D AOTexture;\n"
                                             "uniform sampler2D MetalnessTexture;\n"
                                             "uniform sampler2D SmoothnessTexture;\n"
                                             "uniform sampler2D ReflectionTexture;\n"
                                             "uniform sampler2D RefractionTexture;\n"
                                             "uniform sampler2D HeightmapTexture;\n"
                                             "uniform vec4 MaterialDataA;\n"
                                             "uniform int Shadeless;\n"
                                             "uniform vec4 Material_F0AndID;\n"
                                             "uniform vec4 MaterialBasePropertiesOne;\n"
                                             "uniform vec4 FirstConditionals;\n"
                                             "uniform vec4 SecondConditionals;\n"
                                             "uniform vec4 ThirdConditionals;\n"
                                             "uniform vec4 Object_Color;\n"
                                             "uniform vec3 Gods_Rays_Color;\n"
                                             "varying vec3 N;\n"
                                             "void main(){\n"
                                             "    vec2 uv = N.xy;\n"
                                             "    vec4 t = texture2D(DiffuseTexture, uv) + texture2D(NormalTexture, uv)"
                                             " + texture2D(GlowTexture, uv) + texture2D(SpecularTexture, uv)"
                                             " + texture2D(AOTexture, uv) + texture2D(MetalnessTexture, uv)"
                                             " + texture2D(SmoothnessTexture, uv) + texture2D(ReflectionTexture, uv)"
                                             " + texture2D(RefractionTexture, uv) + texture2D(HeightmapTexture, uv);\n"
                                             "    vec4 u = MaterialDataA + Material_F0AndID + MaterialBasePropertiesOne"
                                             " + FirstConditionals + SecondConditionals + ThirdConditionals"
                                             " + Object_Color + vec4(Gods_Rays_Color, float(Shadeless));\n"
                                             "    gl_FragColor = t * u;\n"
                                             "}";

/// Render manager, resource manager and a bound program with every uniform of materials and
/// mesh instances.
class MaterialGLTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // A fatal failure in the base only returns from the base's SetUp(), so it has to be
        // checked here before anything relies on the context.
        if (HasFatalFailure()) return;
        events = std::make_unique<epriv::EventManager>();
        resources = std::make_unique<ResourceManager>();
        scenes = std::make_unique<SceneManager>();
        vertex = std::make_unique<Shader>(kUniformsVertex, ShaderType::Vertex);
        fragment = std::make_unique<Shader>(kUniformsFragment, ShaderType::Fragment);
        {
            // The block limits the capture to building the program, so messages of the assertions
            // that follow are still printed.
            CaptureStdout quiet;
            program = std::make_unique<ShaderP>("Uniforms_Test", *vertex, *fragment);
        }
        ASSERT_TRUE(program->isCompiled());
        // Stays bound for the whole test, because glUniform calls write to the program in use.
        program->bind();
        ASSERT_FALSE(directory.path().empty()) << "no temporary folder";
    }
    void TearDown() override {
        // TearDown() also runs when SetUp() stopped early, so program may be null; reset() on the
        // other pointers does nothing when they are empty.
        if (program) program->unbind();
        {
            CaptureStdout quiet;
            // Scenes go first, while the resource and event managers they were made with still
            // exist.
            scenes.reset();
            resources.reset();
            program.reset();
        }
        // Safe to release only after the scenes are gone, since they unsubscribe as they are
        // destroyed.
        events.reset();
        // The shaders outlive the program that was built from them.
        fragment.reset();
        vertex.reset();
        // Comes last, so that nothing created above outlasts the base set-up it depends on.
        RenderTest::TearDown();
    }

    /// A 4 x 4 PNG of one colour; returns its path.
    std::string writeImage(const std::string& name, sf::Color colour = sf::Color(200, 100, 50)) const {
        // The file format follows the extension of name, so it should end in .png. The default
        // colour differs in each channel, so swapped channels would show.
        sf::Image image;
        image.create(4, 4, colour);
        const std::string path = (directory / name).string();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a string.
        EXPECT_TRUE(image.saveToFile(path)) << path;
        return path;
    }
    /// A copy of a file under a new name in the test directory.
    std::string copyFile(const std::string& from, const std::string& name) const {
        const std::filesystem::path to = directory / name;
        // Overwriting lets a test copy twice to one name; without it the second copy would throw.
        // A missing source still throws.
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
        return to.string();
    }

    GLuint id() const { return program->program(); }
    // Reads the value stored in the program. If the name is not an active uniform, its location is
    // -1, the query only raises a GL error and the result keeps its initial -1 values. The uniform
    // must really be a vec4: the GL writes as many components as the uniform has, whatever the
    // size of v.
    glm::vec4 vec4Uniform(const char* name) const {
        glm::vec4 v(-1.0f);
        glGetUniformfv(id(), glGetUniformLocation(id(), name), &v.x);
        return v;
    }
    // Also serves samplers, whose value is the texture unit they read from.
    GLint intUniform(const char* name) const {
        GLint v = -1;
        glGetUniformiv(id(), glGetUniformLocation(id(), name), &v);
        return v;
    }
    // Only for vec3 uniforms; a vec4 would write a fourth float past the end of v.
    glm::vec3 vec3Uniform(const char* name) const {
        glm::vec3 v(-1.0f);
        glGetUniformfv(id(), glGetUniformLocation(id(), name), &v.x);
        return v;
    }
    glm::mat4 mat4Uniform(const char* name) const {
        // This constructor fills only the diagonal, so an unknown name yields -1 on the diagonal
        // and 0 elsewhere.
        glm::mat4 m(-1.0f);
        // Sixteen floats, column by column, which matches how glm lays out its matrices.
        glGetUniformfv(id(), glGetUniformLocation(id(), name), &m[0][0]);
        return m;
    }
    glm::mat3 mat3Uniform(const char* name) const {
        // Nine tightly packed floats; as with mat4Uniform(), an unknown name leaves -1 on the
        // diagonal.
        glm::mat3 m(-1.0f);
        glGetUniformfv(id(), glGetUniformLocation(id(), name), &m[0][0]);
        return m;
    }

    std::unique_ptr<epriv::EventManager> events; // outlives the scenes, which unsubscribe
    std::unique_ptr<ResourceManager> resources;
    std::unique_ptr<SceneManager> scenes; // owns the scenes a test makes
    std::unique_ptr<Shader> vertex;
    std::unique_ptr<Shader> fragment;
    std::unique_ptr<ShaderP> program;
    // Created with the fixture, before SetUp(), which checks that it has a path. It is removed
    // after TearDown(), when the resources that may have read its files are already gone.
    TempDirectory directory{"quorvo_material_test_"};
};

} // namespace Engine::test
