// Every built-in source, assembled and converted, compiles and links on the test context at
// GLSL 330 with an empty info log; a few conversions at 130 and 120 are checked as text.

#include "render/shaders/ShaderLibrary.h"
#include "test_ShaderLibrarySupport.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <array>
#include <set>
#include <string>

using namespace Engine::test::shaderlib;
namespace shaders = Engine::epriv::shaders;
using shaders::BuiltinShader;

namespace {

// Plain substring search, so spacing in the needle counts, and a hit inside a comment or a longer
// identifier is a hit too.
bool contains(const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
}

// With Mesa's shader cache off, as a first start sees it: a cached program hands back the log of
// the compile that filled the cache (often an empty one) instead of this compile's warnings. Set
// before the suite's first test makes the process's context, which reads it.
class ShaderLibraryGL : public Engine::test::GLTest {
protected:
    // googletest calls this once, ahead of the first test that uses the fixture. Both variables
    // are set because Mesa releases differ in the name they read. The last argument 1 overwrites a
    // value already in the environment.
    static void SetUpTestSuite() {
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        setenv("MESA_GLSL_CACHE_DISABLE", "true", 1);
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Library structure (no GL)
// ---------------------------------------------------------------------------------------------

TEST(ShaderLibrary, TablesFollowTheRendererOrder) {
    const auto& stages = shaders::builtinShaderTable();
    // Row i must hold the stage whose enum value is i. The tests below index the table with
    // std::size_t(id), so a row out of place would silently give them another stage's name and
    // isVertex.
    for (std::size_t i = 0; i < stages.size(); ++i) EXPECT_EQ(std::size_t(stages[i].id), i);
    const auto& programs = shaders::builtinProgramTable();
    EXPECT_STREQ(programs[0].name, "Deferred");
    EXPECT_STREQ(programs[1].name, "Forward");
    EXPECT_STREQ(programs[2].name, "Bullet_Physics");
    EXPECT_STREQ(programs[27].name, "Deferred_SMAA_4");
    std::set<std::string> names;
    for (const auto& p : programs) {
        // A program names its stages by id only, so swapped ids would still compile as C++; the
        // flags in the stage table expose them.
        EXPECT_TRUE(stages[std::size_t(p.vertex)].isVertex) << p.name;
        EXPECT_FALSE(stages[std::size_t(p.fragment)].isVertex) << p.name;
        names.insert(p.name);
    }
    // The set drops duplicates, so equal sizes mean that no two programs share a name.
    EXPECT_EQ(names.size(), programs.size());
}

TEST(ShaderLibrary, AssembledSourcesStartWithAnEmptyLineAndCarryNoVersion) {
    for (const auto& info : shaders::builtinShaderTable()) {
        SCOPED_TRACE(info.name);
        const std::string text = shaders::assembleShader(info.id);
        // Fatal, because front() on an empty string is undefined behaviour.
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.front(), '\n');
        // The version is picked at conversion, so one assembled text can serve 120, 130 and 330.
        // GLSL allows only whitespace and comments before #version, so one buried in the text
        // would not compile once another line stood in front.
        EXPECT_FALSE(contains(text, "#version"));
        EXPECT_TRUE(contains(text, "void main()"));
    }
}

TEST(ShaderLibrary, SourcesDeclareTheirInterfaceNames) {
    struct Case {
        BuiltinShader id;
        std::vector<std::string> names;
    };
    // These are checks on the text before conversion: varying, gl_FragData and the USE_LOG_DEPTH
    // markers are still expected here, while the conversion tests below expect some of them to be
    // gone.
    const Case cases[] = {
        {BuiltinShader::GeometryVertex,
         {"USE_LOG_DEPTH_VERTEX", "layout (location = 6) in vec4 Weights;",
          "uniform mat4 gBones[100];", "flat varying vec3 CamPosition;", "varying mat3 TBN;",
          "uniform int InstancedDraw;", "layout (location = 14) in vec4 InstanceNormal2;",
          "uniform vec3 Gods_Rays_Color;", "flat varying vec3 GodsRaysColor;"}},
        {BuiltinShader::GeometryFragment,
         {"USE_LOG_DEPTH_FRAGMENT", "uniform samplerCube RefractionTexture;",
          "flat varying vec3 GodsRaysColor;", "gl_FragData[2]", "CalcBumpedNormalCompressed(",
          "Pack2NibblesInto8BitChannel("}},
        {BuiltinShader::LightFragment,
         {"#define MATERIAL_COUNT_LIMIT 255", "USE_LOG_DEPTH_FRAG_WORLD_POSITION",
          "uniform vec4 materials[MATERIAL_COUNT_LIMIT];", "uniform sampler2D gDepthMap;",
          "LightDataE"}},
        {BuiltinShader::LightGIFragment,
         {"MAX_REFLECTION_LOD = 5.0", "uniform samplerCube prefilterMap;"}},
        {BuiltinShader::SSAOFragment,
         {"uniform ivec4 SSAOInfoA;", "poisson[16]", "GetViewNormalsFromWorld("}},
        {BuiltinShader::BlurFragment,
         {"uniform ivec2 Resolution;", "uniform vec4 strengthModifier;"}},
        {BuiltinShader::BlurSSAOFragment,
         {"uniform float strengthModifier;", "uniform vec4 Data;"}},
        {BuiltinShader::SMAABlendingWeightVertex,
         {"uniform int SMAA_MAX_SEARCH_STEPS;", "layout (location = 1) in vec2 UV;"}},
        {BuiltinShader::SMAAEdgeFragment,
         {"#define API_V_DIR(v)", "void SMAAMovc(bvec4", "SMAA_PREDICATION"}},
    };
    for (const Case& c : cases) {
        const std::string text = shaders::assembleShader(c.id);
        // Non-fatal checks, so one run reports every missing name of every stage.
        for (const std::string& name : c.names)
            EXPECT_TRUE(contains(text, name))
                << shaders::builtinShaderTable()[std::size_t(c.id)].name << ": " << name;
    }
}

// ---------------------------------------------------------------------------------------------
// Conversion text at older versions
// ---------------------------------------------------------------------------------------------

TEST(ShaderLibrary, FullscreenVertexAt120UsesAttributesAndVaryings) {
    const std::string text = converted(BuiltinShader::FullscreenVertex, 120);
    // rfind with position 0 can only match at the very start, which makes it a prefix test: 0 when
    // the text begins with the string, npos otherwise.
    EXPECT_EQ(text.rfind("#version 120\n\n", 0), 0u);
    EXPECT_TRUE(contains(text, "attribute vec3 position;"));
    EXPECT_TRUE(contains(text, "attribute vec2 uv;"));
    EXPECT_TRUE(contains(text, "varying vec2 texcoords;"));
    // GLSL 120 has no layout qualifier, so attribute locations cannot be stated in the source at
    // this version.
    EXPECT_FALSE(contains(text, "layout"));
}

TEST(ShaderLibrary, GeometryFragmentAt130DeclaresPlainOutputsAndPlainCameraUniforms) {
    const std::string text = converted(BuiltinShader::GeometryFragment, 130);
    EXPECT_EQ(text.rfind("#version 130\n", 0), 0u);
    for (int i = 0; i < 3; ++i) {
        // For i = 0 the text must hold "out vec4 FRAG_COL_0;" but not the same words after "layout
        // (location = 0) ". The second check is needed because the first also matches a
        // declaration with the prefix. Explicit output locations are core only from GLSL 330.
        const std::string out = "out vec4 FRAG_COL_" + std::to_string(i) + ";";
        EXPECT_TRUE(contains(text, out)) << out;
        EXPECT_FALSE(contains(text, "layout (location = " + std::to_string(i) + ") " + out));
    }
    EXPECT_FALSE(contains(text, "gl_FragData"));
    EXPECT_TRUE(contains(text, " in vec3 CamPosition;"));
    EXPECT_FALSE(contains(text, "flat"));
    EXPECT_TRUE(contains(text, "texture2D(")) << "texture2D stays below 140";
    // The return type is part of the needle, so a mere call to the helper does not satisfy the
    // check.
    EXPECT_TRUE(contains(text, "vec3 CalcBumpedNormal("));
    EXPECT_TRUE(contains(text, "float Pack2NibblesInto8BitChannel("));
    EXPECT_TRUE(contains(text, "vec4 PaintersAlgorithm("));
    // The log-depth statement closes main.
    const auto depth = text.find("gl_FragDepth = log2(logz_f) * FC;");
    // Fatal, because depth is the starting position of the search two checks below.
    ASSERT_NE(depth, std::string::npos);
    EXPECT_EQ(text.find("gDepthMap"), std::string::npos);
    // Finds the semicolon that ends the depth statement, then the first character after it that is
    // neither space nor newline. That must be the last closing brace of the text, so nothing can
    // follow the depth write inside main.
    EXPECT_EQ(text.find_first_not_of(" \n", text.find(';', depth) + 1), text.rfind('}'));
}

TEST(ShaderLibrary, LightFragmentAt120KeepsTheOldDialect) {
    const std::string text = converted(BuiltinShader::LightFragment, 120);
    EXPECT_EQ(text.rfind("#version 120\n", 0), 0u);
    EXPECT_TRUE(contains(text, "gl_FragData[0]"));
    EXPECT_TRUE(contains(text, "varying vec2 texcoords;"));
    EXPECT_FALSE(contains(text, "USE_LOG_DEPTH_FRAG_WORLD_POSITION"));
    // The logarithmic reconstruction lands right after the depth sampler declaration.
    const auto sampler = text.find("uniform sampler2D gDepthMap;");
    const auto helper = text.find("vec3 GetWorldPosition(");
    ASSERT_NE(sampler, std::string::npos);
    ASSERT_NE(helper, std::string::npos);
    // GLSL needs a name declared before its use, so the helper has to come after the sampler; the
    // next check keeps it ahead of the following sampler.
    EXPECT_LT(sampler, helper);
    EXPECT_LT(helper, text.find("uniform sampler2D gSSAOMap;"));
    EXPECT_TRUE(contains(text, "log2(_far + 1.0)"));
    // Uniform blocks are core only from GLSL 140, so at 120 the camera matrices are plain
    // uniforms. The trailing tag is part of the match and tells an inserted line from one written
    // in the stage's source.
    EXPECT_TRUE(contains(text, "uniform mat4 CameraView;//generated"));
}

TEST(ShaderLibrary, ConvertingTwiceChangesNothing) {
    for (BuiltinShader id :
         {BuiltinShader::GeometryVertex, BuiltinShader::GeometryFragment,
          BuiltinShader::LightFragment, BuiltinShader::SMAABlendingWeightVertex}) {
        const bool vertex = shaders::builtinShaderTable()[std::size_t(id)].isVertex;
        const std::string once = converted(id, 330);
        // The second pass takes the first one's output as text, so the stage kind is passed along
        // instead of an id. A version line, helper or uniform inserted twice would make the
        // strings differ.
        EXPECT_EQ(converted(once, vertex, 330), once)
            << shaders::builtinShaderTable()[std::size_t(id)].name;
    }
}

// ---------------------------------------------------------------------------------------------
// Compile and link at 330
// ---------------------------------------------------------------------------------------------

TEST_F(ShaderLibraryGL, EveryStageCompilesAt330WithAnEmptyLog) {
    for (const auto& info : shaders::builtinShaderTable()) {
        SCOPED_TRACE(info.name);
        const std::string code = converted(info.id, 330);
        EXPECT_EQ(code.rfind("#version 330 core\n\n", 0), 0u);
        const CompileResult r = compileStage(code, info.isVertex);
        EXPECT_TRUE(r.ok) << r.log << "\n--- converted source ---\n" << code;
        // Checked apart from ok, since a driver can accept a shader and still log warnings.
        EXPECT_EQ(r.log, "") << "\n--- converted source ---\n" << code;
    }
}

TEST_F(ShaderLibraryGL, EveryProgramLinksAt330WithAnEmptyLog) {
    // Each stage is compiled once and kept under its enum value, because several programs link the
    // same stage. The array holds the shaders until the test ends, so linking only borrows their
    // names.
    std::array<CompileResult, shaders::BUILTIN_SHADER_COUNT> compiled;
    std::array<std::string, shaders::BUILTIN_SHADER_COUNT> codes;
    for (const auto& info : shaders::builtinShaderTable()) {
        codes[std::size_t(info.id)] = converted(info.id, 330);
        compiled[std::size_t(info.id)] = compileStage(codes[std::size_t(info.id)], info.isVertex);
        // Fatal, as a stage that failed to compile would make every program using it fail to link
        // and hide the cause.
        ASSERT_TRUE(compiled[std::size_t(info.id)].ok) << info.name;
    }
    for (const auto& p : shaders::builtinProgramTable()) {
        SCOPED_TRACE(p.name);
        const LinkResult l = linkStages(compiled[std::size_t(p.vertex)].shader.get(),
                                        compiled[std::size_t(p.fragment)].shader.get());
        EXPECT_TRUE(l.ok) << l.log;
        EXPECT_EQ(l.log, "");
    }
}

// The programs that read the camera get the std140 block.
TEST_F(ShaderLibraryGL, GeometryProgramHasTheCameraBlockAndItsUniforms) {
    // The assembled texts go in unconverted here, unlike compileStage above, which gets converted
    // code.
    GLName program = buildProgram(shaders::assembleShader(BuiltinShader::GeometryVertex),
                                  shaders::assembleShader(BuiltinShader::GeometryFragment));
    ASSERT_NE(program.get(), 0u);
    EXPECT_NE(glGetUniformBlockIndex(program.get(), "Camera"), GL_INVALID_INDEX);
    // A location is -1 for a uniform that is missing, optimised away or inside a block. Zero or
    // more therefore shows that the linked program really uses fcoeff and that it stands outside
    // the Camera block. An array is asked for by its first element, as with gBones[0].
    EXPECT_GE(glGetUniformLocation(program.get(), "fcoeff"), 0);
    EXPECT_GE(glGetUniformLocation(program.get(), "gBones[0]"), 0);
    EXPECT_GE(glGetUniformLocation(program.get(), "Gods_Rays_Color"), 0);
}
