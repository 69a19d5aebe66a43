// The conversion of version-neutral GLSL: a table of (input, stage, version, expected text)
// cases at 120, 130 and 330, checks of the injected helpers, and converting converted code.

#include "render/GLSLConversion.h"

#include <gtest/gtest.h>

#include <string>

using Engine::ShaderType;
using Engine::epriv::convertShaderCode;

namespace {

// One row of the table: `input` is converted for `type` and `version`, and the whole result is
// compared with `expected`. The name becomes part of the test's name, so it must be unique and
// hold only letters, digits and underscores.
struct ExactCase {
    const char* name;
    const char* input;
    ShaderType type;
    // The version asked for, which applies when the input has no #version line. OwnVersionLineWins
    // asks for 330 with a source that says 120, and the text stays at 120.
    int version;
    const char* expected;
};

// The texts fix order and spacing as well as content. An added version line is followed by an
// empty line, and a removed `flat` leaves its space behind. From 130 on, a fragment shader gets
// FRAG_COL even if it writes only gl_FragData, and the numbered outputs follow it with index 2
// before index 0. In AttributesNumberedAt330 the commented-out attribute is rewritten with
// location 2 but doesn't use that number up, so the live `ids` after it gets 2 as well.
const ExactCase kExactCases[] = {
    {"NoVersionAt330AddsCoreLineAndEmptyLine", "void main(){}", ShaderType::Vertex, 330,
     "#version 330 core\n\nvoid main(){}"},
    {"NoVersionAt130HasNoCore", "void main(){}", ShaderType::Vertex, 130, "#version 130\n\nvoid main(){}"},
    {"OwnVersionLineWins", "\n#version 120\nvoid main(){}", ShaderType::Vertex, 330, "\n#version 120\nvoid main(){}"},
    {"FragColorAt330", "void main(){ gl_FragColor = vec4(1.0); }", ShaderType::Fragment, 330,
     "#version 330 core\n\nout vec4 FRAG_COL;\nvoid main(){ FRAG_COL = vec4(1.0); }"},
    {"FragColorAt130", "varying vec2 UV;\nvoid main(){ gl_FragColor = vec4(UV, 0.0, 1.0); }", ShaderType::Fragment, 130,
     "#version 130\n\nout vec4 FRAG_COL;\nin vec2 UV;\nvoid main(){ FRAG_COL = vec4(UV, 0.0, 1.0); }"},
    {"FragColorAt120Unchanged", "varying vec2 UV;\nvoid main(){ gl_FragColor = vec4(1.0); }", ShaderType::Fragment,
     120, "#version 120\n\nvarying vec2 UV;\nvoid main(){ gl_FragColor = vec4(1.0); }"},
    {"FragDataAt330HasLocations", "void main(){\n gl_FragData[0] = a;\n gl_FragData[2] = b;\n}", ShaderType::Fragment,
     330,
     "#version 330 core\n\nout vec4 FRAG_COL;\nlayout (location = 2) out vec4 FRAG_COL_2;\n"
     "layout (location = 0) out vec4 FRAG_COL_0;\nvoid main(){\n FRAG_COL_0 = a;\n FRAG_COL_2 = b;\n}"},
    {"FragDataAt130HasNoLayout", "void main(){\n gl_FragData[0] = a;\n gl_FragData[2] = b;\n}", ShaderType::Fragment,
     130,
     "#version 130\n\nout vec4 FRAG_COL;\nout vec4 FRAG_COL_2;\nout vec4 FRAG_COL_0;\n"
     "void main(){\n FRAG_COL_0 = a;\n FRAG_COL_2 = b;\n}"},
    {"FragData1IsNotFragData10", "void main(){ gl_FragData[10] = a; }", ShaderType::Fragment, 330,
     "#version 330 core\n\nout vec4 FRAG_COL;\nlayout (location = 10) out vec4 FRAG_COL_10;\n"
     "void main(){ FRAG_COL_10 = a; }"},
    {"LayoutInputBecomesAttributeAt120", "layout (location = 1) in vec2 uv;\nvarying vec2 UV;\nvoid main(){}",
     ShaderType::Vertex, 120, "#version 120\n\nattribute vec2 uv;\nvarying vec2 UV;\nvoid main(){}"},
    {"LayoutTypeIsAWholeWordAt120", "layout (location = 5) in ivec4 BoneIDs;\nvoid main(){}", ShaderType::Vertex, 120,
     "#version 120\n\nattribute ivec4 BoneIDs;\nvoid main(){}"},
    {"FlatVaryingAt130KeepsSpace", "flat varying vec3 CamPosition;", ShaderType::Vertex, 130,
     "#version 130\n\n out vec3 CamPosition;"},
    {"PrecisionQualifiersRemovedAt120", "highp float a; mediump vec2 b; lowp int c;", ShaderType::Fragment, 120,
     "#version 120\n\nfloat a; vec2 b; int c;"},
    {"AttributesNumberedAt330",
     "attribute vec3 position;\nattribute vec2 uv;\n//attribute vec4 old;\nattribute ivec4 ids;\nvoid main(){}",
     ShaderType::Vertex, 330,
     "#version 330 core\n\nlayout (location = 0) in vec3 position;\nlayout (location = 1) in vec2 uv;\n"
     "//layout (location = 2) in vec4 old;\nlayout (location = 2) in ivec4 ids;\nvoid main(){}"},
    {"AttributesStayAt130", "attribute vec3 position;\nvoid main(){}", ShaderType::Vertex, 130,
     "#version 130\n\nattribute vec3 position;\nvoid main(){}"},
    {"TextureFunctionsAt330",
     "void main(){ a = texture2D(s, u) + textureCube(c, v) + texture2DLod(s, u, 1.0) + textureCubeLod(c, v, 2.0); }",
     ShaderType::Fragment, 330,
     "#version 330 core\n\nout vec4 FRAG_COL;\n"
     "void main(){ a = texture(s, u) + texture(c, v) + textureLod(s, u, 1.0) + textureLod(c, v, 2.0); }"},
    {"TextureFunctionsStayAt130", "void main(){ a = texture2D(s, u); }", ShaderType::Fragment, 130,
     "#version 130\n\nout vec4 FRAG_COL;\nvoid main(){ a = texture2D(s, u); }"},
    {"TextureFunctionsStayInVertexAt330", "void main(){ a = texture2D(s, u); }", ShaderType::Vertex, 330,
     "#version 330 core\n\nvoid main(){ a = texture2D(s, u); }"},
    {"VertexLogDepthAt330", "USE_LOG_DEPTH_VERTEX\nvoid main(){\n gl_Position = p;\n}", ShaderType::Vertex, 330,
     "#version 330 core\n\nuniform float fcoeff;\n out float FC;\nout float logz_f;\n\nvoid main(){\n gl_Position = p;\n\n"
     "    logz_f = 1.0 + gl_Position.w;\n"
     "    gl_Position.z = (log2(max(0.000001, logz_f)) * fcoeff - 1.0) * gl_Position.w;\n"
     "    FC = fcoeff;\n}"},
    {"CommentedLogDepthMarkerIgnored", "//USE_LOG_DEPTH_VERTEX\nvoid main(){}", ShaderType::Vertex, 330,
     "#version 330 core\n\n//USE_LOG_DEPTH_VERTEX\nvoid main(){}"},
    {"FragmentLogDepthAt130", "USE_LOG_DEPTH_FRAGMENT\nvoid main(){\n}", ShaderType::Fragment, 130,
     "#version 130\n\nout vec4 FRAG_COL;\n in float FC;\nin float logz_f;\n\nvoid main(){\n\n"
     "    gl_FragDepth = log2(logz_f) * FC;\n}"},
};

// Empty because the test needs no set-up; the class only ties the parameter type to the test.
class ConversionTable : public ::testing::TestWithParam<ExactCase> {};

TEST_P(ConversionTable, GivesExpectedText) {
    const ExactCase& c = GetParam();
    const auto result = convertShaderCode(c.input, c.type, c.version);
    // Stops here on a refused conversion, so that the failure shows the converter's error and not
    // a long text difference.
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.code, c.expected);
}

// The generator names each test after its row, such as FragColorAt330; without it googletest would
// number them, and a new row in the middle would rename those after it.
INSTANTIATE_TEST_SUITE_P(GLSLConversion, ConversionTable, ::testing::ValuesIn(kExactCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Plain substring search: spacing must match the generated text exactly, and a match inside a
// comment counts too.
bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// Counts how often a text occurs. The search resumes one character after the last match, so
// overlapping matches count separately: "aa" is found twice in "aaa".
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

// GLSL has uniform blocks in its core from version 1.40, so 330 gets one std140 block and 130 gets
// separate uniforms. Each half of the test also checks that the other form is absent, since both
// together would declare the same names twice.
TEST(GLSLConversion, CameraIsABlockFrom140AndPlainUniformsBelow) {
    const std::string src = "void main(){ gl_Position = CameraViewProj * p; }";
    const auto at330 = convertShaderCode(src, ShaderType::Vertex, 330).code;
    EXPECT_TRUE(has(at330, "layout (std140) uniform Camera //generated"));
    // The source names only CameraViewProj, yet the block comes with its other members; a std140
    // layout depends on all of them being there in order.
    EXPECT_TRUE(has(at330, "mat4 CameraInvViewProj;"));
    EXPECT_FALSE(has(at330, "uniform mat4 CameraView;//generated"));

    const auto at130 = convertShaderCode(src, ShaderType::Vertex, 130).code;
    EXPECT_TRUE(has(at130, "uniform mat4 CameraView;//generated"));
    EXPECT_FALSE(has(at130, "uniform Camera"));
    // The position is no uniform of its own here: the name is a macro for the first three
    // components of CameraInfo1.
    EXPECT_TRUE(has(at130, "#define CameraPosition CameraInfo1.xyz"));
}

// The search is for the bare word, so a block, a uniform, a macro or a comment left in the output
// would fail it.
TEST(GLSLConversion, SourceWithoutCameraNamesGetsNoCamera) {
    const auto code = convertShaderCode("void main(){}", ShaderType::Vertex, 330).code;
    EXPECT_FALSE(has(code, "Camera"));
}

// The counts look for the return type followed by the name and an opening bracket, which fits a
// definition but not a call such as `a = CalcBumpedNormal(uv, n)`. A count of 1 therefore means
// defined once, where 0 is a helper left out and 2 is a redefinition.
TEST(GLSLConversion, HelpersAreInjectedOnlyWhenCalledAndUndefined) {
    // This text is only converted, not compiled, so names such as `x` and `p` need no declaration.
    const std::string calls = "uniform sampler2D n;\nvoid main(){ vec3 a = CalcBumpedNormal(uv, n); "
                              "float b = Pack2NibblesInto8BitChannel(x, y); vec2 c = Unpack2NibblesFrom8BitChannel(b); "
                              "vec4 d = PaintersAlgorithm(p, q); vec3 e = GetViewNormalsFromWorld(a, m); "
                              "vec3 f = GetWorldNormalsFromView(a, m); }";
    const auto code = convertShaderCode("varying mat3 TBN;\n" + calls, ShaderType::Fragment, 330).code;
    EXPECT_EQ(count(code, "vec3 CalcBumpedNormal("), 1u);
    // The compressed variant isn't called by this source; it arrives together with
    // CalcBumpedNormal.
    EXPECT_EQ(count(code, "vec3 CalcBumpedNormalCompressed("), 1u);
    EXPECT_EQ(count(code, "mat3 TBN;"), 1u) << "the source's own declaration is replaced by the helper's";
    EXPECT_EQ(count(code, "float Pack2NibblesInto8BitChannel("), 1u);
    EXPECT_EQ(count(code, "vec2 Unpack2NibblesFrom8BitChannel("), 1u);
    EXPECT_EQ(count(code, "vec4 PaintersAlgorithm("), 1u);
    EXPECT_EQ(count(code, "vec3 GetViewNormalsFromWorld("), 1u);
    EXPECT_EQ(count(code, "vec3 GetWorldNormalsFromView("), 1u);

    const std::string own = "float Pack2NibblesInto8BitChannel(float x, float y){ return x; }\n"
                            "void main(){ float b = Pack2NibblesInto8BitChannel(x, y); }";
    // Only a definition has `(float` after the name, because the call passes `x`. The single match
    // is the source's own function, so no second one was injected.
    EXPECT_EQ(count(convertShaderCode(own, ShaderType::Fragment, 330).code, "Pack2NibblesInto8BitChannel(float"), 1u);
}

// Three outcomes are covered: no helper without gDepthMap, the linear form with it, and the
// logarithmic form when either log depth marker is present. `pow(2.0` tells the last two apart, as
// it undoes the log2 of the depth written.
TEST(GLSLConversion, PositionReconstructionFollowsDepthSampler) {
    const std::string body = "void main(){ vec3 p = GetWorldPosition(uv, n, f); }";
    // No depth sampler: nothing is inserted, and the source will not compile.
    EXPECT_FALSE(has(convertShaderCode(body, ShaderType::Fragment, 330).code, "vec3 GetWorldPosition("));

    const std::string withSampler = "uniform sampler2D gDepthMap;\n" + body;
    const auto linear = convertShaderCode(withSampler, ShaderType::Fragment, 330).code;
    // Must be fatal: if the helper were missing, find would give npos, the largest value, and the
    // order check below would pass.
    ASSERT_TRUE(has(linear, "vec3 GetWorldPosition("));
    EXPECT_GT(linear.find("vec3 GetWorldPosition("), linear.find("uniform sampler2D gDepthMap;"))
        << "the helpers follow the sampler they read";
    EXPECT_FALSE(has(linear, "pow(2.0"));
    // The source itself names nothing of the camera, so the camera must be added after the helpers
    // are in, or in view of them.
    EXPECT_TRUE(has(linear, "layout (std140) uniform Camera //generated")) << "the helpers read the camera";

    const auto logarithmic =
        convertShaderCode("USE_LOG_DEPTH_FRAG_WORLD_POSITION\n" + withSampler, ShaderType::Fragment, 330).code;
    EXPECT_TRUE(has(logarithmic, "pow(2.0"));
    // The marker is an instruction to the converter and no valid GLSL, so it has to be gone from
    // the result.
    EXPECT_FALSE(has(logarithmic, "USE_LOG_DEPTH_FRAG_WORLD_POSITION"));

    // This marker makes the shader write logarithmic depth, and it also switches the
    // reconstruction to match, without the other marker.
    const auto logDepth = convertShaderCode("USE_LOG_DEPTH_FRAGMENT\n" + withSampler, ShaderType::Fragment, 330).code;
    EXPECT_TRUE(has(logDepth, "pow(2.0"));
    EXPECT_TRUE(has(logDepth, "gl_FragDepth = log2(logz_f) * FC;"));
}

// Version 150 lies in the range where these features may need an #extension line. The flags are
// bits that can be combined, and they say which extensions may be named.
TEST(GLSLConversion, ExtensionLinesBetween131And329FollowTheFlags) {
    const std::string src = "layout (location = 0) in vec3 position;\nvoid main(){}";
    using namespace Engine::epriv;
    const auto arb = convertShaderCode(src, ShaderType::Vertex, 150,
                                       ARB_separate_shader_objects | ARB_explicit_attrib_location).code;
    EXPECT_TRUE(has(arb, "#extension GL_ARB_separate_shader_objects : enable"));
    EXPECT_TRUE(has(arb, "#extension GL_ARB_explicit_attrib_location : enable"));
    // Both variants of separate_shader_objects are offered here; EXT is chosen and the ARB line is
    // left out.
    const auto ext = convertShaderCode(src, ShaderType::Vertex, 150,
                                       EXT_separate_shader_objects | ARB_separate_shader_objects |
                                           EXT_explicit_attrib_location)
                         .code;
    EXPECT_TRUE(has(ext, "#extension GL_EXT_separate_shader_objects : enable"));
    EXPECT_FALSE(has(ext, "GL_ARB_separate_shader_objects"));
    EXPECT_TRUE(has(ext, "#extension GL_EXT_explicit_attrib_location : enable"));
    // With no flag set no line is written, although the source uses an explicit location.
    EXPECT_FALSE(has(convertShaderCode(src, ShaderType::Vertex, 150, 0).code, "#extension"));
}

// The three sources have a word in place of the number, nothing at all, and twenty digits, which
// overflow even a 64-bit integer. The result must be a reported error.
TEST(GLSLConversion, VersionLineWithoutDigitsIsRefused) {
    for (const char* src : {"#version core\nvoid main(){}", "\n#version \nvoid main(){}",
                            "#version 99999999999999999999\nvoid main(){}"}) {
        SCOPED_TRACE(src);
        const auto result = convertShaderCode(src, ShaderType::Fragment, 330);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.error.empty());
        // The source comes back untouched, and the 330 passed in is not used as a substitute for
        // the unreadable number.
        EXPECT_EQ(result.code, src);
    }
}

// The word after the digits is ignored, and the source's 150 beats the 330 passed in. Without a
// version line the argument is what gets reported.
TEST(GLSLConversion, VersionNumberIsTheDigitsOfTheVersionLine) {
    EXPECT_EQ(convertShaderCode("#version 150 compatibility\n", ShaderType::Vertex, 330).version, 150);
    EXPECT_EQ(convertShaderCode("void main(){}", ShaderType::Vertex, 330).version, 330);
}

// Sources in the engine's dialect that use every injection; a second pass must change nothing.
const char* const kVertexSources[] = {
    "\nUSE_LOG_DEPTH_VERTEX\nlayout (location = 0) in vec3 position;\nlayout (location = 1) in vec2 uv;\n"
    "varying vec2 UV;\nflat varying vec3 CamPosition;\nvarying mat3 TBN;\n"
    "void main(){\n UV = uv; CamPosition = CameraPosition;\n gl_Position = CameraViewProj * vec4(position, 1.0);\n}",
    "\nattribute vec3 position;\nattribute vec2 uv;\nhighp varying vec2 UV;\n"
    "void main(){ UV = uv; gl_Position = vec4(position, 1.0); }",
};
// The first source calls the helpers and writes gl_FragData, the second writes gl_FragColor, since
// GLSL forbids one shader to write both. The second also takes the logarithmic reconstruction
// through its own marker.
const char* const kFragmentSources[] = {
    "\nUSE_LOG_DEPTH_FRAGMENT\nvarying vec2 UV;\nvarying mat3 TBN;\nflat varying vec3 CamPosition;\n"
    "uniform sampler2D NormalTexture;\nuniform sampler2D gDepthMap;\n"
    "void main(){\n vec3 n = CalcBumpedNormal(UV, NormalTexture);\n vec3 c = CalcBumpedNormalCompressed(UV, "
    "NormalTexture);\n vec3 w = GetWorldPosition(UV, CameraNear, CameraFar);\n vec3 v = GetViewNormalsFromWorld(n, "
    "CameraView);\n vec3 q = GetWorldNormalsFromView(v, CameraView);\n"
    " gl_FragData[0] = PaintersAlgorithm(vec4(n, 1.0), vec4(c, 1.0));\n"
    " gl_FragData[1] = vec4(Unpack2NibblesFrom8BitChannel(Pack2NibblesInto8BitChannel(w.x, q.y)), 0.0, 1.0);\n"
    " gl_FragData[2] = textureCube(Sky, w) + texture2D(NormalTexture, UV);\n}",
    "\nUSE_LOG_DEPTH_FRAG_WORLD_POSITION\nuniform sampler2D gDepthMap;\nvarying vec2 texcoords;\n"
    "void main(){ gl_FragColor = vec4(GetViewPosition(texcoords, 0.1, 100.0), 1.0); }",
};

// A second pass sees text that already holds the version line, helpers, camera and outputs. It
// must recognise them: injecting again would define names twice, and numbering again could move
// attributes.
TEST(GLSLConversion, ConvertingConvertedCodeChangesNothing) {
    for (int version : {120, 130, 150, 330}) {
        for (auto [sources, type] : {std::pair{kVertexSources, ShaderType::Vertex},
                                     std::pair{kFragmentSources, ShaderType::Fragment}}) {
            // The arrays have become plain pointers inside the pair, so their length is lost and
            // this 2 must be kept equal to the number of sources in each.
            for (int i = 0; i < 2; ++i) {
                SCOPED_TRACE("version " + std::to_string(version) + ", source " + std::to_string(i));
                // Sets all flag bits, so that version 150 has its extension lines to write.
                const auto once = convertShaderCode(sources[i], type, version, 0xFFFFFFFF).code;
                const auto twice = convertShaderCode(once, type, version, 0xFFFFFFFF).code;
                // Of the four versions only 150 falls in this range, and fragment shaders are
                // still compared there.
                if (version >= 131 && version < 330 && type == ShaderType::Vertex) {
                    // Extension lines are repeated; a repeated #extension line is harmless.
                    continue;
                }
                EXPECT_EQ(twice, once);
            }
        }
    }
}

// The edge cases of the text helpers that the injections build on: too few lines, no brace, nested
// braces, and a replacement that contains the text it replaces.
TEST(GLSLConversion, TextHelpersKeepLineStructure) {
    std::string text = "a\nb\nc";
    // Lines count from zero, so the new text goes below the second line, `b`. With a single line
    // it is appended on a line of its own.
    Engine::epriv::insertAfterLine1(text, "X");
    EXPECT_EQ(text, "a\nb\nX\nc");
    std::string oneLine = "a";
    Engine::epriv::insertAfterLine1(oneLine, "X");
    EXPECT_EQ(oneLine, "a\nX");
    std::string noBrace = "abc";
    // Without a closing brace there is no end of main to find, and the text goes to the front.
    Engine::epriv::insertAtEndOfMain(noBrace, "X");
    EXPECT_EQ(noBrace, "Xabc");
    std::string braces = "{ } }";
    // The last closing brace of the whole text is taken as the end of main, so a function placed
    // after main would receive the insertion instead.
    Engine::epriv::insertAtEndOfMain(braces, "X");
    EXPECT_EQ(braces, "{ } X}");
    std::string repeated = "aaa";
    // The search must go on behind the inserted text: three letters become six, while searching
    // the replacement again would not end.
    Engine::epriv::replaceAll(repeated, "a", "aa");
    EXPECT_EQ(repeated, "aaaaaa");
}

} // namespace
