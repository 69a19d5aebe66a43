// The built-in library loaded the way the renderer loads it: 38 Shader stages made from the
// assembled texts, shared between the 28 programs, each program converted, compiled and linked
// by ShaderP. Checks the console lines, that stages shared by several programs survive a second
// conversion, the uniform names the passes set through the programs' uniform caches, and where
// the linked programs put their fragment outputs.

#include "RenderFixture.h"

#include "core/EngineWindow.h"
#include "gl/GLContextVersion.h"
#include "render/Shader.h"
#include "render/ShaderP.h"
#include "render/UniformBufferObject.h"
#include "render/shaders/ShaderLibrary.h"
#include "support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using Engine::Shader;
using Engine::ShaderP;
using Engine::ShaderType;
namespace shaders = Engine::epriv::shaders;

namespace {

// Uniforms every program is known to read (the ones its passes set by name).
const std::map<std::string, std::vector<std::string>> kPassUniforms = {
    {"Deferred",
     {"Model",
      "NormalMatrix",
      "AnimationPlaying",
      "gBones[0]",
      "fcoeff",
      "DiffuseTexture",
      "NormalTexture",
      "GlowTexture",
      "SpecularTexture",
      "AOTexture",
      "MetalnessTexture",
      "SmoothnessTexture",
      "ReflectionTextureMap",
      "RefractionTextureMap",
      "HeightmapTexture",
      "ReflectionTexture",
      "RefractionTexture",
      "MaterialBasePropertiesOne",
      "Shadeless",
      "MaterialDataA",
      "FirstConditionals",
      "SecondConditionals",
      "ThirdConditionals",
      "Object_Color",
      "Material_F0AndID",
      "Gods_Rays_Color"}},
    {"Forward", {"Model", "fcoeff"}},
    {"Bullet_Physics", {"Model", "VP"}},
    {"Deferred_HUD", {"VP", "Model", "DiffuseTexture", "DiffuseTextureEnabled", "Object_Color"}},
    {"Deferred_GodsRays",
     {"Model", "VP", "screenSizeDivideBy2", "RaysInfo", "lightPositionOnScreen", "firstPass",
      "samples", "alpha"}},
    {"Deferred_Blur", {"image", "DataA", "strengthModifier", "Resolution"}},
    {"Deferred_Blur_SSAO", {"image", "Data", "strengthModifier", "Resolution"}},
    {"Deferred_HDR",
     {"lightingBuffer", "gDiffuseMap", "gNormalMap", "gGodsRaysMap", "HDRInfo", "Has"}},
    {"Deferred_SSAO",
     {"gNormalMap", "gRandomMap", "gDepthMap", "ScreenSize", "SSAOInfo", "SSAOInfoA"}},
    {"Deferred_DOF", {"inTexture", "depthTexture", "Data"}},
    {"Deferred_Bloom", {"SceneTexture", "Data"}},
    {"Deferred_Final",
     {"SceneTexture", "gBloomMap", "gDepthMap", "HasBloom", "HasFog", "FogColor", "FogDistNull",
      "FogDistBlend"}},
    {"Deferred_FXAA",
     {"FXAA_REDUCE_MIN", "FXAA_REDUCE_MUL", "FXAA_SPAN_MAX", "inTexture", "depthTexture",
      "invRes"}},
    {"Deferred_Skybox", {"VP", "Texture"}},
    {"Deferred_Skybox_Fake", {"VP", "Color"}},
    {"Copy_Depth", {"gDepthMap"}},
    {"Deferred_Light",
     {"Model", "VP", "VertexShaderData", "Type", "screenSizeDivideBy2", "LightDataA", "LightDataB",
      "LightDataC", "LightDataD", "LightDataE", "gDiffuseMap", "gNormalMap", "gMiscMap",
      "gDepthMap", "gSSAOMap", "ScreenData", "materials[0]"}},
    {"Deferred_Light_Optimized",
     {"LightDataA", "LightDataB", "LightDataC", "LightDataD", "LightDataE", "gMiscMap",
      "ScreenData", "materials[0]"}},
    {"Deferred_Light_GI",
     {"gDiffuseMap", "gNormalMap", "gDepthMap", "gSSAOMap", "irradianceMap", "prefilterMap",
      "brdfLUT", "ScreenData", "materials[0]"}},
    {"Cubemap_Convolude", {"VP", "cubemap"}},
    {"Cubemap_Prefilter_Env",
     {"cubemap", "roughness", "a2", "PiFourDividedByResSquaredTimesSix", "NUM_SAMPLES"}},
    {"BRDF_Precompute_CookTorrance", {"NUM_SAMPLES"}},
    {"Greyscale_Frag", {"textureMap"}},
    {"Stencil_Pass", {"gNormalMap", "Type"}},
    {"Deferred_SMAA_1",
     {"SMAA_PIXEL_SIZE", "SMAAInfo1Floats", "SMAAInfo1FloatsA", "SMAA_PREDICATION", "textureMap",
      "texturePredication"}},
    {"Deferred_SMAA_2",
     {"SMAA_PIXEL_SIZE", "SMAA_MAX_SEARCH_STEPS", "SMAAInfo2Ints", "SMAAInfo2Floats", "edge_tex",
      "area_tex", "search_tex"}},
    {"Deferred_SMAA_3", {"SMAA_PIXEL_SIZE", "textureMap", "blend_tex"}},
    {"Deferred_SMAA_4", {"Model", "VP", "screenSizeDivideBy2"}},
};

class ShaderLibraryPrograms : public Engine::test::RenderTest {};

} // namespace

TEST_F(ShaderLibraryPrograms, EveryBuiltinProgramLoadsWithThePassUniforms) {
    Engine::UniformBufferObject camera("Camera", Engine::UniformBufferObject::CAMERA_BLOCK_SIZE);
    Engine::UniformBufferObject::UBO_CAMERA = &camera;

    std::vector<Shader> stages;
    stages.reserve(shaders::BUILTIN_SHADER_COUNT);
    for (const auto& info : shaders::builtinShaderTable())
        stages.emplace_back(shaders::assembleShader(info.id),
                            info.isVertex ? ShaderType::Vertex : ShaderType::Fragment);

    std::vector<std::unique_ptr<ShaderP>> programs;
    std::string expectedLog;
    {
        Engine::test::CaptureStdout out;
        for (const auto& p : shaders::builtinProgramTable()) {
            programs.push_back(std::make_unique<ShaderP>(p.name, stages[std::size_t(p.vertex)],
                                                         stages[std::size_t(p.fragment)]));
            expectedLog += std::string("(Shader Program) : ") + p.name + " - loaded.\n";
        }
        // No compile or link log line between the load lines.
        EXPECT_EQ(out.text(), expectedLog);
    }

    ASSERT_EQ(programs.size(), kPassUniforms.size());
    for (const auto& program : programs) {
        SCOPED_TRACE(program->name());
        EXPECT_TRUE(program->isCompiled());
        for (const std::string& uniform : kPassUniforms.at(program->name()))
            EXPECT_TRUE(program->hasUniform(uniform)) << uniform;
    }

    // Programs that read the camera get the uniform block attached.
    for (std::size_t i : {0u, 1u, 8u, 11u, 16u, 18u}) {
        SCOPED_TRACE(programs[i]->name());
        EXPECT_FALSE(programs[i]->attachedUniformBuffers().empty());
    }
    {
        Engine::test::CaptureStdout quiet; // the unload lines
        programs.clear();
    }
    Engine::UniformBufferObject::UBO_CAMERA = nullptr;
}

// The geometry vertex stage with and without its bones converts, compiles and links at 330 and
// below; only the variant with them has the bone uniforms.
TEST_F(ShaderLibraryPrograms, GeometryVertexWithAndWithoutBonesLinksAt330AndBelow) {
    struct RestoreVersion {
        int saved = Engine::epriv::glslVersion;
        ~RestoreVersion() { Engine::epriv::glslVersion = saved; }
    } restore;
    for (const int version : {330, 130})
        for (const bool skinning : {true, false}) {
            SCOPED_TRACE(std::to_string(version) + (skinning ? " with bones" : " without bones"));
            Engine::epriv::glslVersion = version;
            Shader vertex(shaders::assembleGeometryVertex(skinning), ShaderType::Vertex);
            Shader fragment(shaders::assembleShader(shaders::BuiltinShader::GeometryFragment), ShaderType::Fragment);
            Engine::test::CaptureStdout out;
            ShaderP program("Deferred", vertex, fragment);
            EXPECT_EQ(out.text(), "(Shader Program) : Deferred - loaded.\n");
            ASSERT_TRUE(program.isCompiled());
            EXPECT_EQ(program.hasUniform("gBones[0]"), skinning);
            EXPECT_EQ(program.hasUniform("AnimationPlaying"), skinning);
            EXPECT_TRUE(program.hasUniform("InstancedDraw"));
        }
}

// The geometry pass draws into the geometry buffer's attachments 0, 1 and 2 by output location.
// At 330 the converted source states them; below that the program loader binds them by name.
TEST_F(ShaderLibraryPrograms, GeometryOutputsSitAtTheirIndicesAt330AndBelow) {
    // The engine's GLSL version is process-wide; put it back however the test ends.
    struct RestoreVersion {
        int saved = Engine::epriv::glslVersion;
        ~RestoreVersion() { Engine::epriv::glslVersion = saved; }
    } restore;
    for (const int version : {330, 130}) {
        SCOPED_TRACE(version);
        Engine::epriv::glslVersion = version;
        Shader vertex(shaders::assembleShader(shaders::BuiltinShader::GeometryVertex), ShaderType::Vertex);
        Shader fragment(shaders::assembleShader(shaders::BuiltinShader::GeometryFragment), ShaderType::Fragment);
        Engine::test::CaptureStdout out;
        ShaderP program("Deferred", vertex, fragment);
        EXPECT_EQ(out.text(), "(Shader Program) : Deferred - loaded.\n");
        ASSERT_TRUE(program.isCompiled());
        ASSERT_EQ(fragment.code().rfind("#version " + std::to_string(version), 0), 0u);
        for (int i = 0; i < 3; ++i) {
            const std::string name = "FRAG_COL_" + std::to_string(i);
            EXPECT_EQ(glGetFragDataLocation(program.program(), name.c_str()), i) << name;
        }
    }
}
