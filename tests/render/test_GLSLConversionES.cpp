// The conversion for GLSL ES 3.00 (OpenGL ES 3 and WebGL 2): a table of (input, stage,
// expected text) cases, converting converted code, and every built-in stage and program of the
// renderer converted for ES and checked by the reference compiler (glslangValidator, from
// Debian's glslang-tools): each stage compiles, each program's two stages link.

#include "render/GLSLConversion.h"
#include "render/shaders/ShaderLibrary.h"
#include "support/ProcessRun.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using Engine::ShaderType;
using Engine::epriv::convertShaderCode;
using Engine::epriv::GLSLProfile;
namespace shaders = Engine::epriv::shaders;

namespace {

// The precision block expected straight after the version line, in vertex and fragment stages
// alike. GLSL ES 3.00 gives fragment shaders no default float precision, and types such as
// sampler3D, sampler2DArray and sampler2DShadow have no default in either stage. Every table case
// splices this text in, so a change to its wording or order fails them all.
constexpr const char* PRECISIONS = "precision highp float;\nprecision highp int;\nprecision highp sampler2D;\n"
                                   "precision highp samplerCube;\nprecision highp sampler3D;\n"
                                   "precision highp sampler2DArray;\nprecision highp sampler2DShadow;\n"
                                   "precision highp isampler2D;\nprecision highp usampler2D;\n";

// One table row. `name` becomes the suffix of the test's name, so it has to be unique and made of
// characters gtest accepts there. `expected` is a std::string because each row builds it by
// concatenation.
struct ESCase {
    const char* name;
    const char* input;
    ShaderType type;
    std::string expected;
};

// Whole texts are compared, so blank lines and the order of declarations count: writes to
// gl_FragData[0] and [1] must give location 1 above location 0. In OwnRoundIsRenamed the call to
// `fround` checks that the rename touches whole identifiers only.
const ESCase kESCases[] = {
    {"VersionLineIsES", "void main(){}", ShaderType::Vertex,
     std::string("#version 300 es\n\n") + PRECISIONS + "void main(){}"},
    {"FragColorHasLocationZero", "void main(){ gl_FragColor = vec4(1.0); }", ShaderType::Fragment,
     std::string("#version 300 es\n\n") + PRECISIONS +
         "layout (location = 0) out vec4 FRAG_COL;\nvoid main(){ FRAG_COL = vec4(1.0); }"},
    {"UnwrittenFragColorIsNotDeclared", "void main(){\n gl_FragData[0] = a;\n gl_FragData[1] = b;\n}",
     ShaderType::Fragment,
     std::string("#version 300 es\n\n") + PRECISIONS +
         "layout (location = 1) out vec4 FRAG_COL_1;\nlayout (location = 0) out vec4 FRAG_COL_0;\n"
         "void main(){\n FRAG_COL_0 = a;\n FRAG_COL_1 = b;\n}"},
    {"AttributesNumbered", "attribute vec3 position;\nattribute vec2 uv;\nvarying vec2 UV;\nvoid main(){}",
     ShaderType::Vertex,
     std::string("#version 300 es\n\n") + PRECISIONS +
         "layout (location = 0) in vec3 position;\nlayout (location = 1) in vec2 uv;\nout vec2 UV;\nvoid main(){}"},
    {"LayoutInputsKept", "layout (location = 3) in vec4 weights;\nvoid main(){}", ShaderType::Vertex,
     std::string("#version 300 es\n\n") + PRECISIONS + "layout (location = 3) in vec4 weights;\nvoid main(){}"},
    {"TextureFunctionsInTheVertexStageToo", "void main(){ a = texture2D(s, u) + textureCubeLod(c, v, 1.0); }",
     ShaderType::Vertex,
     std::string("#version 300 es\n\n") + PRECISIONS + "void main(){ a = texture(s, u) + textureLod(c, v, 1.0); }"},
    {"OwnRoundIsRenamed",
     "float round(float a){ return floor(a + 0.5); }\nvoid main(){ gl_FragColor = vec4(round(x), fround(y), 0.0, 1.0); }",
     ShaderType::Fragment,
     std::string("#version 300 es\n\n") + PRECISIONS +
         "layout (location = 0) out vec4 FRAG_COL;\nfloat roundHalfUp(float a){ return floor(a + 0.5); }\n"
         "void main(){ FRAG_COL = vec4(roundHalfUp(x), fround(y), 0.0, 1.0); }"},
    {"BuiltInRoundStaysWithoutOwn", "void main(){ gl_FragColor = vec4(round(x)); }", ShaderType::Fragment,
     std::string("#version 300 es\n\n") + PRECISIONS +
         "layout (location = 0) out vec4 FRAG_COL;\nvoid main(){ FRAG_COL = vec4(round(x)); }"},
};

class ESConversionTable : public ::testing::TestWithParam<ESCase> {};

TEST_P(ESConversionTable, GivesExpectedText) {
    const ESCase& c = GetParam();
    const auto result = convertShaderCode(c.input, c.type, 300, 0, GLSLProfile::ES);
    // A failed conversion stops the case here with its error, before the text comparison could
    // bury it under a long diff.
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.version, 300);
    EXPECT_EQ(result.code, c.expected);
}

// The generator names each instance after its row; without it gtest would number them, and a
// failure would not tell which rule broke.
INSTANTIATE_TEST_SUITE_P(GLSLConversionES, ESConversionTable, ::testing::ValuesIn(kESCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GLSLConversionES, ConvertingConvertedCodeChangesNothing) {
    // The sources come without their stage, so each one is converted as both. That works because
    // only text is compared here and nothing is compiled. The second pass must recognise the
    // version line, precision block and layouts that the first one wrote, or they would appear
    // twice.
    for (const std::string& source : shaders::assembleAllShaders()) {
        for (ShaderType type : {ShaderType::Vertex, ShaderType::Fragment}) {
            const auto once = convertShaderCode(source, type, 300, 0, GLSLProfile::ES);
            ASSERT_TRUE(once.ok);
            EXPECT_EQ(convertShaderCode(once.code, type, 300, 0, GLSLProfile::ES).code, once.code);
        }
    }
}

TEST(GLSLConversionES, CameraIsAStd140Block) {
    const auto code =
        convertShaderCode("void main(){ gl_Position = CameraViewProj * p; }", ShaderType::Vertex, 300, 0, GLSLProfile::ES)
            .code;
    // The input uses CameraViewProj without declaring it, so the block can only come from the
    // converter. Just this line is looked for, including its trailing marker comment; the block's
    // members are not checked.
    EXPECT_NE(code.find("layout (std140) uniform Camera //generated"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// The built-in library through the reference compiler
// ---------------------------------------------------------------------------------------------

struct Stage {
    // Also the stem of the file the stage is written to, so two stages of the same kind must not
    // share a name: the later would overwrite the earlier. It goes into the validator's command
    // line unquoted, so it must hold no spaces.
    std::string name;
    std::string source;
    bool vertex;
};

struct Program {
    std::string name;
    // Indices stay valid while the stage vector grows, which pointers into it would not. They also
    // index the test's file list, which has the same order.
    std::size_t vertex;   // indices into the stage list
    std::size_t fragment;
};

// The built-in stages and programs, and the ones the renderer assembles as it needs them (tiled
// light variants, the composed final pass, the tile depths, geometry input variants, fixed light
// models), paired as the renderer pairs them.
void collectLibrary(std::vector<Stage>& stages, std::vector<Program>& programs) {
    // The built-in stages go in first and in table order, because the program table's stage
    // numbers are used below as indices into `stages`. This needs `stages` to be empty on entry.
    const auto& table = shaders::builtinShaderTable();
    for (std::size_t i = 0; i < table.size(); ++i)
        stages.push_back({table[i].name, shaders::assembleShader(table[i].id), table[i].isVertex});
    for (const auto& p : shaders::builtinProgramTable())
        programs.push_back({p.name, static_cast<std::size_t>(p.vertex), static_cast<std::size_t>(p.fragment)});

    // Adds a fragment stage and a program pairing it with a vertex stage already in the list. The
    // index is taken after the push, so size() - 1 is the new fragment.
    const auto addFragment = [&](const std::string& name, std::string source, shaders::BuiltinShader vertex) {
        stages.push_back({name, std::move(source), false});
        programs.push_back({name, static_cast<std::size_t>(vertex), stages.size() - 1});
    };
    const auto fullscreen = shaders::BuiltinShader::FullscreenVertex;
    addFragment("tiled_light", shaders::assembleTiledLightFragment(), fullscreen);
    shaders::TiledLightVariant points;
    points.fixedModels = true;
    points.pointLightsOnly = true;
    points.attenuationModel = 2;
    addFragment("tiled_light_points", shaders::assembleTiledLightFragment(points), fullscreen);
    addFragment("tile_depth_range", shaders::assembleTileDepthRangeFragment(), fullscreen);
    addFragment("final_composed", shaders::assembleComposedFinalFragment(), fullscreen);
    addFragment("light_models_1_2", shaders::assembleLightFragment(1.0f, 2.0f), shaders::BuiltinShader::LightVertex);
    stages.push_back({"geometry_skinned_vert", shaders::assembleGeometryVertex(true), true});
    // Saved now, since the fragments pushed below move the end of the list and each of them is
    // paired with both vertex stages.
    const std::size_t skinned = stages.size() - 1;
    stages.push_back({"geometry_plain_vert", shaders::assembleGeometryVertex(false), true});
    const std::size_t plain = stages.size() - 1;
    // No bits, the lowest two and the lowest sixteen. Names carry the mask in decimal, so 0xffff
    // gives geometry_inputs_65535. The three masks add three stages and six programs.
    for (std::uint32_t inputs : {0u, 0x3u, 0xffffu}) {
        const std::string name = "geometry_inputs_" + std::to_string(inputs);
        stages.push_back({name, shaders::assembleGeometryFragment(inputs), false});
        programs.push_back({name + "_skinned", skinned, stages.size() - 1});
        programs.push_back({name + "_plain", plain, stages.size() - 1});
    }
}

bool validatorAvailable() { return Engine::test::runInFolder("/", "glslangValidator --version").exitCode == 0; }

TEST(GLSLConversionES, EveryBuiltinStageCompilesAndEveryProgramLinks) {
    // Skips instead of failing, so a machine without the tool still passes, with only the table
    // and text checks run.
    if (!validatorAvailable())
        GTEST_SKIP() << "glslangValidator is not installed (Debian package glslang-tools); GLSL ES not checked";
    Engine::test::TempDirectory folder("glsl_es_");
    ASSERT_FALSE(folder.path().empty());

    std::vector<Stage> stages;
    std::vector<Program> programs;
    collectLibrary(stages, programs);
    std::vector<std::string> files;
    for (const Stage& stage : stages) {
        const auto result = convertShaderCode(stage.source, stage.vertex ? ShaderType::Vertex : ShaderType::Fragment,
                                              300, 0, GLSLProfile::ES);
        // Leaving the test on the first failure keeps files[i] the file of stages[i]; carrying on
        // without an entry would shift every later index.
        ASSERT_TRUE(result.ok) << stage.name << ": " << result.error;
        // The validator tells the stage from this extension.
        const std::string file = stage.name + (stage.vertex ? ".vert" : ".frag");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the validator opens it.
        std::ofstream(folder / file) << result.code;
        files.push_back(file);
    }

    int compiled = 0;
    for (std::size_t i = 0; i < stages.size(); ++i) {
        const auto run = Engine::test::runInFolder(folder.path().string(), "glslangValidator " + files[i]);
        // EXPECT lets the remaining stages run, so one pass reports every stage that fails, each
        // with the validator's output.
        EXPECT_EQ(run.exitCode, 0) << stages[i].name << " does not compile as GLSL ES 3.00:\n" << run.output;
        if (run.exitCode == 0) ++compiled;
    }
    int linked = 0;
    for (const Program& program : programs) {
        // -l makes the validator link the two files as one program, which catches mismatches
        // between stages that each compile alone. A stage that failed above fails again here in
        // every program that uses it.
        const auto run = Engine::test::runInFolder(
            folder.path().string(), "glslangValidator -l " + files[program.vertex] + " " + files[program.fragment]);
        EXPECT_EQ(run.exitCode, 0) << program.name << " does not link as GLSL ES 3.00:\n" << run.output;
        if (run.exitCode == 0) ++linked;
    }
    std::cout << compiled << " of " << stages.size() << " stages compile, " << linked << " of " << programs.size()
              << " programs link" << std::endl;
}

} // namespace
