// Built-in shader stages replaced by files of the same name in a folder: taken at set-up,
// rebuilt when the file changes, kept (with the compiler's log printed once) when the new text
// does not compile or link, back to the built-in text when the file goes, and no GL object left behind.
#include "RenderFixture.h"

#include "core/EventManager.h"
#include "ecs/Scene.h"
#include "ecs/SceneManager.h"
#include "gl/GLObjectCensus.h"
#include "render/Renderer.h"
#include "render/Shader.h"
#include "render/ShaderP.h"
#include "render/shaders/ShaderLibrary.h"
#include "resources/ResourceManager.h"
#include "support/CaptureStdout.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using Engine::epriv::RendererProgram;
using Engine::test::CaptureStdout;

namespace {

constexpr auto FINAL = static_cast<std::size_t>(Engine::epriv::shaders::BuiltinShader::FinalFragment);

/// A final fragment that writes one colour; `padding` changes the file's size.
std::string solidFragment(const std::string& colour, std::size_t padding = 0) {
    return "\n// " + std::string(padding, '-') + "\nvoid main(){ gl_FragColor = vec4(" + colour + "); }\n";
}

class ShaderOverrides : public Engine::test::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_FALSE(folder.path().empty());
        write(solidFragment("1.0, 0.0, 1.0, 1.0"));
        CaptureStdout out;
        manager.reset();
        manager = std::make_unique<Engine::epriv::RenderManager>(WINDOW_WIDTH, WINDOW_HEIGHT);
        renderer().setShaderDirectory(folder.path().string());
        manager->onContextCreated(WINDOW_WIDTH, WINDOW_HEIGHT);
        renderer().init();
        startOutput = out.text();
    }
    Engine::epriv::Renderer& renderer() { return manager->renderer(); }
    void write(const std::string& text, const std::string& file = "final.frag") const {
        std::ofstream(folder / file, std::ios::trunc) << text;
    }
    std::size_t reload(std::string& output) {
        CaptureStdout out;
        const std::size_t count = renderer().reloadChangedShaders();
        output = out.text();
        return count;
    }
    Engine::ShaderP& finalProgram() { return *renderer().program(RendererProgram::DeferredFinal); }
    const std::string& finalCode() { return renderer().shaders().at(FINAL).code(); }

    Engine::test::TempDirectory folder{"quorvo_shaders_"};
    std::string startOutput;
};

TEST_F(ShaderOverrides, AFileReplacesTheStageAtSetUpAndWhenItChanges) {
    EXPECT_NE(startOutput.find("final.frag replaces the built-in final.frag"), std::string::npos) << startOutput;
    EXPECT_NE(finalCode().find("vec4(1.0, 0.0, 1.0, 1.0)"), std::string::npos) << finalCode();
    ASSERT_TRUE(finalProgram().glProgram().linked());
    const std::uint32_t first = finalProgram().program();

    std::string output;
    EXPECT_EQ(reload(output), 0u) << output; // nothing changed yet

    write(solidFragment("0.0, 1.0, 0.0, 1.0", 10));
    EXPECT_EQ(reload(output), 1u) << output;
    EXPECT_NE(output.find("final.frag reloaded"), std::string::npos) << output;
    EXPECT_NE(finalCode().find("vec4(0.0, 1.0, 0.0, 1.0)"), std::string::npos) << finalCode();
    EXPECT_TRUE(finalProgram().glProgram().linked());
    EXPECT_NE(finalProgram().program(), first);

    // The file goes: the built-in text is back.
    std::filesystem::remove(folder / "final.frag");
    EXPECT_EQ(reload(output), 1u) << output;
    EXPECT_EQ(finalCode().find("vec4(0.0, 1.0, 0.0, 1.0)"), std::string::npos);
    EXPECT_TRUE(finalProgram().glProgram().linked());
}

TEST_F(ShaderOverrides, AStageThatDoesNotCompileOrLinkKeepsTheProgramAndPrintsItsLogOnce) {
    const std::uint32_t before = finalProgram().program();
    const std::string code = finalCode();
    write("\nvoid main(){ gl_FragColor = vec4(1.0, 0.0; }\n");
    std::string output;
    EXPECT_EQ(reload(output), 0u);
    EXPECT_NE(output.find("final.frag does not compile; the previous program stays:"), std::string::npos) << output;
    EXPECT_NE(output.find("error"), std::string::npos) << output; // the compiler's own words
    EXPECT_EQ(finalProgram().program(), before);
    EXPECT_TRUE(finalProgram().glProgram().linked());
    EXPECT_EQ(finalCode(), code);
    // Once: asking again prints nothing until the file changes.
    EXPECT_EQ(reload(output), 0u);
    EXPECT_EQ(output, "");

    // A stage that compiles but does not link (a function declared, never defined): the program
    // stays too.
    write("\nvec4 declaredOnly();\nvoid main(){ gl_FragColor = declaredOnly(); }\n");
    EXPECT_EQ(reload(output), 0u);
    EXPECT_NE(output.find("final.frag does not link"), std::string::npos) << output;
    EXPECT_EQ(finalProgram().program(), before);
    EXPECT_TRUE(finalProgram().glProgram().linked());
}

TEST_F(ShaderOverrides, AHundredReloadsLeaveNoGLObjectBehind) {
    const std::size_t before = Engine::epriv::GLObjectCensus::take().total();
    std::size_t reloaded = 0;
    for (std::size_t i = 0; i < 100; ++i) {
        // Sizes differ from one version to the next, so every write counts as a change.
        write(solidFragment(i % 2 ? "0.0, 1.0, 0.0, 1.0" : "1.0, 0.0, 0.0, 1.0", i % 7 + 1));
        std::string output;
        reloaded += reload(output);
    }
    EXPECT_EQ(reloaded, 100u);
    EXPECT_EQ(Engine::epriv::GLObjectCensus::take().total(), before) << Engine::epriv::GLObjectCensus::take().text();
}

TEST_F(ShaderOverrides, TheVertexStageSharedByBothGeometryProgramsKeepsItsBonesForAllButTheVariant) {
    // "Deferred" leaves the bones out for a scene without skeletons; "Forward", built from the
    // same vertex stage, keeps them, also when rebuilt, and so does "Deferred" while the stage
    // is replaced by a file.
    Engine::epriv::EventManager events;
    Engine::ResourceManager resources;
    Engine::SceneManager scenes;
    const auto* scene = new Engine::Scene("NoSkeletons"); // owned by the scene list
    Engine::ShaderP& deferred = *renderer().deferredProgram();
    Engine::ShaderP& forward = *renderer().forwardProgram();
    const auto bones = [](const Engine::ShaderP& program) { return program.hasUniform("AnimationPlaying"); };
    ASSERT_TRUE(bones(deferred));
    ASSERT_TRUE(bones(forward));

    std::string output;
    EXPECT_TRUE(renderer().updateGeometryInputs(*scene));
    EXPECT_FALSE(bones(deferred));
    EXPECT_TRUE(bones(forward));
    EXPECT_FALSE(renderer().updateGeometryInputs(*scene)) << "relinked with nothing changed";

    // Forward rebuilt from the shared stage (its fragment replaced by a copy).
    write(Engine::epriv::shaders::rawShaderText(Engine::epriv::shaders::BuiltinShader::EmptyFragment), "empty.frag");
    EXPECT_EQ(reload(output), 1u) << output;
    EXPECT_TRUE(bones(forward));
    EXPECT_FALSE(bones(deferred));

    // The vertex stage replaced by a copy of its text: both programs read it as it is.
    write(Engine::epriv::shaders::rawShaderText(Engine::epriv::shaders::BuiltinShader::GeometryVertex),
          "geometry.vert");
    EXPECT_EQ(reload(output), 1u) << output;
    renderer().updateGeometryInputs(*scene);
    EXPECT_TRUE(bones(deferred));
    EXPECT_TRUE(bones(forward));
    EXPECT_TRUE(deferred.glProgram().linked());

    // The file goes: the built-in text again, and the next update takes the bones out once.
    std::filesystem::remove(folder / "geometry.vert");
    EXPECT_EQ(reload(output), 1u) << output;
    EXPECT_TRUE(renderer().updateGeometryInputs(*scene));
    EXPECT_FALSE(renderer().updateGeometryInputs(*scene));
    EXPECT_FALSE(bones(deferred));
    EXPECT_TRUE(bones(forward));
    EXPECT_TRUE(deferred.glProgram().linked());
}

} // namespace

// The composed final program and the tiled light shading are built from built-in texts: while
// final.frag, hdr.frag or a light stage is replaced, the frame uses the programs that are built
// from the replacement, and the set-up line says so.
TEST_F(ShaderOverrides, AReplacementReachesTheFrameThroughTheProgramsMadeFromIt) {
    EXPECT_NE(startOutput.find("final.frag replaces the built-in final.frag (the final image is then made by the separate "
                               "HDR and final passes"),
              std::string::npos)
        << startOutput;
    EXPECT_EQ(renderer().composedFinalProgram(), nullptr);
    EXPECT_FALSE(renderer().lightStagesReplaced());

    std::string output;
    std::filesystem::remove(folder / "final.frag");
    EXPECT_EQ(reload(output), 1u) << output;
    EXPECT_NE(renderer().composedFinalProgram(), nullptr) << "the built-in texts again: the composed program again";

    write(solidFragment("0.0, 0.0, 1.0, 1.0"), "hdr.frag");
    EXPECT_EQ(reload(output), 1u) << output;
    EXPECT_EQ(renderer().composedFinalProgram(), nullptr);
    write(solidFragment("0.0, 0.0, 0.0, 1.0"), "light.frag");
    EXPECT_EQ(reload(output), 1u) << output;
    EXPECT_TRUE(renderer().lightStagesReplaced());
    std::filesystem::remove(folder / "light.frag");
    EXPECT_EQ(reload(output), 1u) << output;
    EXPECT_FALSE(renderer().lightStagesReplaced());
}
