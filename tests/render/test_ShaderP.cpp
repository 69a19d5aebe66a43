// Programs on llvmpipe: sources in the version-neutral dialect convert, compile and link at GLSL
// 330; the uniform cache, fragment outputs, camera block, log lines, failures and binding.

#include "RenderFixture.h"

#include "core/EngineWindow.h"
#include "core/EventManager.h"
#include "ecs/Camera.h"
#include "ecs/Scene.h"
#include "ecs/SceneManager.h"
#include "resources/ResourceManager.h"
#include "render/Shader.h"
#include "render/ShaderP.h"
#include "render/UniformBufferObject.h"
#include "support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

using Engine::Shader;
using Engine::ShaderP;
using Engine::ShaderType;
using Engine::UniformBufferObject;

namespace {

// CameraViewProj is used without being declared, so this text compiles only after conversion has
// put the camera declarations in front of it. The leading newline gives the literal the same shape
// as a source read from a file, where every line is preceded by one.
const char* const kVertex = "\nlayout (location = 0) in vec3 position;\n"
                            "layout (location = 1) in vec2 uv;\n"
                            "uniform mat4 Model;\n"
                            "varying vec2 UV;\n"
                            "void main(){\n"
                            "    UV = uv;\n"
                            "    gl_Position = CameraViewProj * Model * vec4(position, 1.0);\n"
                            "}";

// Outputs 0 and 2 are written and 1 is skipped, so a location taken from the order of the outputs
// would give 1 where 2 is expected. The loop reads the whole array and CameraPosition is really
// used, because a linker may drop unused uniforms and their lookups would then return -1.
const char* const kFragment = "\n#define MATERIAL_COUNT_LIMIT 4\n"
                              "uniform vec4 materials[MATERIAL_COUNT_LIMIT];\n"
                              "uniform sampler2D DiffuseTexture;\n"
                              "varying vec2 UV;\n"
                              "void main(){\n"
                              "    vec4 m = vec4(0.0);\n"
                              "    for (int i = 0; i < MATERIAL_COUNT_LIMIT; ++i) m += materials[i];\n"
                              "    gl_FragData[0] = texture2D(DiffuseTexture, UV) * m;\n"
                              "    gl_FragData[2] = vec4(CameraPosition, 1.0);\n"
                              "}";

// Has one uniform and ignores the UV that kVertex writes, which still links: a vertex output that
// the fragment stage does not declare is allowed.
const char* const kPlainFragment = "\nuniform vec4 Object_Color;\nvoid main(){ gl_FragColor = Object_Color; }";

class ShaderPTest : public Engine::test::RenderTest {};

TEST_F(ShaderPTest, VersionNeutralProgramLinksAndCachesItsUniforms) {
    // The buffer has to exist and be published through UBO_CAMERA before the program is built,
    // since building is the step that connects the block checked further down.
    UniformBufferObject camera("Camera", UniformBufferObject::CAMERA_BLOCK_SIZE);
    UniformBufferObject::UBO_CAMERA = &camera;
    Shader vertex(kVertex, ShaderType::Vertex);
    Shader fragment(kFragment, ShaderType::Fragment);
    Engine::test::CaptureStdout out;
    ShaderP program("Test_Program", vertex, fragment);

    // Compared as a whole, so a compiler or linker log printed next to the load line would fail
    // here too.
    EXPECT_EQ(out.text(), "(Shader Program) : Test_Program - loaded.\n");
    // Neither stage was given a name; building the program derives them from its own name plus the
    // stage's extension.
    EXPECT_EQ(vertex.name(), "Test_Program.vert");
    EXPECT_EQ(fragment.name(), "Test_Program.frag");
    EXPECT_TRUE(program.isCompiled());
    EXPECT_TRUE(program.isConverted());
    ASSERT_NE(program.program(), 0u);
    // rfind with start position 0 can match at the very beginning and nowhere else, which makes
    // this a "starts with" test.
    EXPECT_EQ(vertex.code().rfind("#version 330 core", 0), 0u);

    const auto& uniforms = program.uniformLocations();
    // GL reports an active array under the name of its first element, so the cache key is
    // "materials[0]" and not "materials".
    for (const char* name : {"Model", "DiffuseTexture", "materials[0]"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(uniforms.count(name), 1u);
        EXPECT_EQ(uniforms.at(name), glGetUniformLocation(program.program(), name));
        // The comparison above would also hold if both sides were -1, so the location must be
        // shown to be a real one.
        EXPECT_GE(uniforms.at(name), 0);
    }
    EXPECT_EQ(glGetFragDataLocation(program.program(), "FRAG_COL_0"), 0);
    EXPECT_EQ(glGetFragDataLocation(program.program(), "FRAG_COL_2"), 2);

    // The camera block is connected to the buffer's binding index, once.
    const GLuint block = glGetUniformBlockIndex(program.program(), "Camera");
    ASSERT_NE(block, GL_INVALID_INDEX);
    // Starts at -1 so that a query that writes nothing is not mistaken for binding 0.
    GLint binding = -1;
    glGetActiveUniformBlockiv(program.program(), block, GL_UNIFORM_BLOCK_BINDING, &binding);
    EXPECT_EQ(binding, camera.bindingIndex());
    EXPECT_EQ(program.attachedUniformBuffers().count(static_cast<std::uint32_t>(camera.bindingIndex())), 1u);
    // The static pointer is cleared while camera, a local, still exists; past this scope it would
    // dangle.
    UniformBufferObject::UBO_CAMERA = nullptr;
}

TEST_F(ShaderPTest, BindGoesThroughTheCurrentProgram) {
    Shader vertex(kVertex, ShaderType::Vertex);
    Shader fragment(kPlainFragment, ShaderType::Fragment);
    Engine::test::CaptureStdout out;
    ShaderP a("A", vertex, fragment);
    ShaderP b("B", vertex, fragment); // shares the converted stages
    int aBinds = 0;
    int aUnbinds = 0;
    // The counters show when a bind or unbind really reaches the program, which the GL state alone
    // cannot tell for a repeated call.
    a.setCustomBindFunctor([&aBinds] { ++aBinds; });
    a.setCustomUnbindFunctor([&aUnbinds] { ++aUnbinds; });

    a.bind();
    a.bind();
    EXPECT_EQ(aBinds, 1) << "binding the current program does nothing";
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), static_cast<GLint>(a.program()));
    EXPECT_EQ(manager->currentShaderProgram(), &a);
    // The free function asks whichever program is current, so these two lookups need a to be
    // bound.
    EXPECT_GE(Engine::getUniformLocation("Object_Color"), 0);
    EXPECT_EQ(Engine::getUniformLocation("Missing"), -1);

    b.unbind(); // unbinding runs the current program's functor, whichever object is asked
    EXPECT_EQ(aUnbinds, 1);
    EXPECT_EQ(manager->currentShaderProgram(), nullptr);
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), 0);
    b.unbind();
    EXPECT_EQ(aUnbinds, 1) << "nothing is current";

    b.bind();
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), static_cast<GLint>(b.program()));
    b.unbind();
}

TEST_F(ShaderPTest, DefaultBindSetsTheLogDepthCoefficientOfTheActiveCamera) {
    Engine::epriv::EventManager events;
    Engine::ResourceManager resources;
    Engine::SceneManager scenes;
    auto* scene = new Engine::Scene("ShaderScene"); // owned by the scene list
    // The far plane of 255 makes the expected value exact: log2(255 + 1) = 8, so the coefficient
    // is 1 / 8 = 0.125.
    Camera camera(60.0f, 1.0f, 0.1f, 255.0f, *scene);
    scene->setActiveCamera(camera);
    scenes.setCurrentScene(scene);

    // The text never names fcoeff. Conversion has to turn the USE_LOG_DEPTH_VERTEX line into code
    // that declares and uses it, or the hasUniform check below fails.
    Shader vertex("\nUSE_LOG_DEPTH_VERTEX\nlayout (location = 0) in vec3 position;\n"
                  "void main(){ gl_Position = vec4(position, 1.0); }",
                  ShaderType::Vertex);
    Shader fragment(kPlainFragment, ShaderType::Fragment);
    Engine::test::CaptureStdout out;
    ShaderP program("LogDepth", vertex, fragment);
    ASSERT_TRUE(program.hasUniform("fcoeff"));
    // No custom functor is set, so the default bind runs and uploads the coefficient.
    // glGetUniformfv then reads it back from the program object itself.
    program.bind();
    float fcoeff = 0.0f;
    glGetUniformfv(program.program(), program.uniformLocation("fcoeff"), &fcoeff);
    EXPECT_FLOAT_EQ(fcoeff, 1.0f / 8.0f) << "1 / log2(far + 1) with far 255";
    program.unbind();
}

TEST_F(ShaderPTest, SharedStageIsConvertedOnceAndBothLink) {
    Shader vertex(kVertex, ShaderType::Vertex);
    Shader fragment(kPlainFragment, ShaderType::Fragment);
    Engine::test::CaptureStdout out;
    ShaderP first("First", vertex, fragment);
    // A copy, taken before the second program is built: converting the stage again would change
    // the text, and a reference would change along with it.
    const std::string converted = vertex.code();
    ShaderP second("Second", vertex, fragment);
    EXPECT_EQ(vertex.code(), converted);
    EXPECT_EQ(vertex.name(), "First.vert");
    EXPECT_TRUE(second.hasUniform("Object_Color"));
    // The headings of compiler and linker logs contain "Log", so the program names in this test
    // must not.
    EXPECT_EQ(out.text().find("Log"), std::string::npos) << out.text();
}

TEST_F(ShaderPTest, CompileFailureIsLoggedAndTheProgramHasNoUniforms) {
    Shader vertex(kVertex, ShaderType::Vertex);
    Shader fragment("\nvoid main(){ this is not glsl }", ShaderType::Fragment);
    Engine::test::CaptureStdout out;
    // Construction goes on after a failed compile: the link is still tried and logs its own
    // failure, and the "loaded" line is printed regardless. That line is therefore no sign of
    // success.
    ShaderP program("Broken", vertex, fragment);
    const std::string text = out.text();
    EXPECT_NE(text.find("FragmentShader Log (Broken.frag): \n"), std::string::npos) << text;
    EXPECT_NE(text.find("ShaderProgram Log : \n"), std::string::npos) << text;
    EXPECT_NE(text.find("(Shader Program) : Broken - loaded.\n"), std::string::npos);
    EXPECT_TRUE(program.uniformLocations().empty());

    // A uniform the program lacks: one line the first time, -1 every time.
    program.bind();
    // A second capture separates the lookup messages from the build logs already held in out, so
    // the text can be compared exactly.
    Engine::test::CaptureStdout missing;
    EXPECT_EQ(Engine::getUniformLocationUnsafe("Model"), -1);
    EXPECT_EQ(Engine::getUniformLocationUnsafe("Model"), -1);
    // The member function and the free one share the record of names already reported: three
    // lookups, one line.
    EXPECT_EQ(program.uniformLocationUnsafe("Model"), -1);
    EXPECT_EQ(missing.text(), "(Shader Program) Broken: no active uniform \"Model\"; it is not set.\n");
    program.unbind();
}

TEST_F(ShaderPTest, VersionLineWithoutDigitsIsReportedAndNotCompiled) {
    Shader vertex("\n#version core\nvoid main(){}", ShaderType::Vertex);
    Shader fragment(kPlainFragment, ShaderType::Fragment);
    Engine::test::CaptureStdout out;
    ShaderP program("NoVersion", vertex, fragment);
    // Unlike a GLSL error, this stops the build before any GL program is made, so the name stays 0
    // and no driver log appears.
    EXPECT_EQ(out.text(), "(Shader Program) NoVersion: NoVersion.vert not converted, the version line \"#version "
                          "core\" holds no version number; the program is not compiled.\n"
                          "(Shader Program) : NoVersion - loaded.\n");
    EXPECT_FALSE(program.isCompiled());
    EXPECT_EQ(program.program(), 0u);
}

TEST_F(ShaderPTest, FileSourcesAreReadLineByLine) {
    const std::string path = std::string(QUORVO_BINARY_DIR) + "/test_shaderp_file.frag";
    {
        // The inner scope closes the stream, which flushes the text to disk before the Shader
        // reads it.
        std::ofstream file(path);
        file << "uniform vec4 Object_Color;\nvoid main(){ gl_FragColor = Object_Color; }\n";
    }
    Shader vertex(kVertex, ShaderType::Vertex);
    Shader fragment(path, ShaderType::Fragment, true);
    EXPECT_EQ(fragment.name(), path);
    // Each line is appended after a newline and the file's final one is dropped, so two lines
    // become "\n" + first + "\n" + second.
    EXPECT_EQ(fragment.sourceText(), "\nuniform vec4 Object_Color;\nvoid main(){ gl_FragColor = Object_Color; }");
    Engine::test::CaptureStdout out;
    {
        ShaderP program("FromFile", vertex, fragment);
        EXPECT_TRUE(program.hasUniform("Object_Color"));
        EXPECT_EQ(fragment.name(), path) << "a file stage keeps its name";
    }
    std::remove(path.c_str());

    Shader missing("/nonexistent/shader.frag", ShaderType::Fragment, true);
    ShaderP broken("MissingFile", vertex, missing);
    // The message carries the program's name, so it comes from building the program, not from
    // constructing the Shader. It is searched for because out already holds the output of
    // FromFile.
    EXPECT_NE(out.text().find("(Shader Program) MissingFile: shader file /nonexistent/shader.frag cannot be opened.\n"),
              std::string::npos)
        << out.text();
    EXPECT_NE(out.text().find("ShaderProgram Log : \n"), std::string::npos) << "an empty stage does not link";
}

TEST_F(ShaderPTest, UnloadAndReloadRebuildTheProgram) {
    Shader vertex(kVertex, ShaderType::Vertex);
    Shader fragment(kPlainFragment, ShaderType::Fragment);
    Engine::test::CaptureStdout out;
    ShaderP program("Reload", vertex, fragment);
    // Bound first, so that unload has to deal with a program that is current.
    program.bind();
    program.unload();
    EXPECT_FALSE(program.isCompiled());
    EXPECT_FALSE(program.isConverted());
    EXPECT_TRUE(program.uniformLocations().empty());
    EXPECT_EQ(manager->currentShaderProgram(), nullptr) << "a deleted program is no longer current";
    // Rebuilds from the same two Shader objects, which therefore have to outlive the program's
    // unload.
    program.load();
    EXPECT_TRUE(program.hasUniform("Object_Color"));
    EXPECT_EQ(out.text(), "(Shader Program) : Reload - loaded.\n(Shader Program) : Reload - unloaded.\n"
                          "(Shader Program) : Reload - loaded.\n");
}

} // namespace
