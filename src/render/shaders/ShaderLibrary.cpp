/*
 * Puts together the text of each built-in shader stage and lists which two stages form a program.
 * RECIPES says which shared GLSL fragments a stage needs; assembleShader writes an empty line,
 * those fragments and then the stage's own source from rawShaderText. The variant builders add
 * #define lines directly after that empty line, so the switches are set before any code that tests
 * them. The tiled light, composed final and tile depth builders have no recipe and list their
 * parts by hand. Nothing is compiled here: the results are plain strings, and the tables are
 * constant once built.
 */
#include "render/shaders/ShaderLibrary.h"

#include "render/shaders/ShaderSources.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Engine::epriv::shaders {

namespace {

// Shared fragments a source is assembled with, as bits.
enum Fragments : unsigned {
    // The stage gets its own source after the empty line and nothing else.
    NONE = 0,
    CONSTANTS = 1u << 0,
    NORMAL_ENCODING = 1u << 1, // includes the constants
    FLOAT_PACKING = 1u << 2,
    SMAA_COMMON = 1u << 3,
};

// One row of the stage table: the public description together with the assembly data that
// builtinShaderTable leaves out.
struct Recipe {
    BuiltinShaderInfo info;
    // An OR of Fragments bits. It is unsigned because OR-ing two of these enumerators gives an
    // integer, which does not convert back to the enum implicitly.
    unsigned fragments;
};

using S = BuiltinShader;

// A source that uses a shared function or constant needs the matching bit here, or its GLSL names
// are undeclared. The geometry fragment calls EncodeOctahedron and the packing functions, so it
// has both bits; the sky sources use only ConstantOneVec2 and get by with CONSTANTS. The bool is
// true for the vertex stages. Rows are looked up by the value of the stage id, so a new stage goes
// at the position of its enumerator.
constexpr std::array<Recipe, BUILTIN_SHADER_COUNT> RECIPES = {{
    {{S::FullscreenVertex, "fullscreen.vert", true}, NONE},
    {{S::FXAAFragment, "fxaa.frag", false}, NONE},
    {{S::LineVertex, "line.vert", true}, NONE},
    {{S::LineFragment, "line.frag", false}, NONE},
    {{S::GeometryVertex, "geometry.vert", true}, NONE},
    {{S::OverlayVertex, "overlay.vert", true}, NONE},
    {{S::CubemapVertex, "cubemap.vert", true}, NONE},
    {{S::LightVertex, "light.vert", true}, NONE},
    {{S::EmptyFragment, "empty.frag", false}, NONE},
    {{S::GeometryFragment, "geometry.frag", false}, NORMAL_ENCODING | FLOAT_PACKING},
    {{S::OverlayFragment, "overlay.frag", false}, NONE},
    {{S::SkyboxFragment, "skybox.frag", false}, CONSTANTS},
    {{S::SkyboxColorFragment, "skybox_color.frag", false}, CONSTANTS},
    {{S::CopyDepthFragment, "copy_depth.frag", false}, NONE},
    {{S::SSAOFragment, "ssao.frag", false}, NORMAL_ENCODING},
    {{S::BloomFragment, "bloom.frag", false}, CONSTANTS},
    {{S::HDRFragment, "hdr.frag", false}, NORMAL_ENCODING},
    {{S::BlurFragment, "blur.frag", false}, NONE},
    {{S::DOFFragment, "dof.frag", false}, CONSTANTS},
    {{S::BlurSSAOFragment, "blur_ssao.frag", false}, NONE},
    {{S::GodRaysFragment, "god_rays.frag", false}, CONSTANTS},
    {{S::FinalFragment, "final.frag", false}, NONE},
    {{S::LightFragment, "light.frag", false}, NORMAL_ENCODING | FLOAT_PACKING},
    {{S::LightOptimizedFragment, "light_optimized.frag", false}, NORMAL_ENCODING | FLOAT_PACKING},
    {{S::LightGIFragment, "light_gi.frag", false}, NORMAL_ENCODING | FLOAT_PACKING},
    {{S::CubemapConvoludeFragment, "cubemap_convolude.frag", false}, CONSTANTS},
    {{S::CubemapPrefilterEnvFragment, "cubemap_prefilter_env.frag", false}, CONSTANTS},
    {{S::BRDFPrecomputeFragment, "brdf_precompute.frag", false}, CONSTANTS},
    {{S::GreyscaleFragment, "greyscale.frag", false}, NONE},
    {{S::StencilFragment, "stencil.frag", false}, NORMAL_ENCODING},
    {{S::SMAAEdgeVertex, "smaa_edge.vert", true}, SMAA_COMMON},
    {{S::SMAABlendingWeightVertex, "smaa_blending_weight.vert", true}, SMAA_COMMON},
    {{S::SMAANeighborhoodBlendingVertex, "smaa_neighborhood_blending.vert", true}, SMAA_COMMON},
    {{S::SMAAResolveVertex, "smaa_resolve.vert", true}, SMAA_COMMON},
    {{S::SMAAEdgeFragment, "smaa_edge.frag", false}, SMAA_COMMON},
    {{S::SMAABlendingWeightFragment, "smaa_blending_weight.frag", false}, SMAA_COMMON},
    {{S::SMAANeighborhoodBlendingFragment, "smaa_neighborhood_blending.frag", false}, SMAA_COMMON},
    {{S::SMAAResolveFragment, "smaa_resolve.frag", false}, SMAA_COMMON},
}};

// Also catches a forgotten row: the array has a fixed size, so a missing initialiser leaves a
// zeroed last row whose id 0 does not match its index. Too many rows do not compile at all.
constexpr bool recipesInIndexOrder() {
    for (std::size_t i = 0; i < RECIPES.size(); ++i) {
        if (static_cast<std::size_t>(RECIPES[i].info.id) != i) return false;
    }
    return true;
}
static_assert(recipesInIndexOrder(), "stage recipes must follow the renderer's stage order");

// Stages are shared between programs, so changing the varyings of one vertex stage touches every
// program that names it; the fullscreen vertex stage, for example, serves the blur, HDR, SSAO and
// other screen passes. A pair links only if the fragment stage's varyings match those of its
// vertex stage.
constexpr std::array<BuiltinProgramInfo, BUILTIN_PROGRAM_COUNT> PROGRAMS = {{
    {"Deferred", S::GeometryVertex, S::GeometryFragment},
    {"Forward", S::GeometryVertex, S::EmptyFragment},
    {"Bullet_Physics", S::LineVertex, S::LineFragment},
    {"Deferred_HUD", S::OverlayVertex, S::OverlayFragment},
    {"Deferred_GodsRays", S::FullscreenVertex, S::GodRaysFragment},
    {"Deferred_Blur", S::FullscreenVertex, S::BlurFragment},
    {"Deferred_Blur_SSAO", S::FullscreenVertex, S::BlurSSAOFragment},
    {"Deferred_HDR", S::FullscreenVertex, S::HDRFragment},
    {"Deferred_SSAO", S::FullscreenVertex, S::SSAOFragment},
    {"Deferred_DOF", S::FullscreenVertex, S::DOFFragment},
    {"Deferred_Bloom", S::FullscreenVertex, S::BloomFragment},
    {"Deferred_Final", S::FullscreenVertex, S::FinalFragment},
    {"Deferred_FXAA", S::FullscreenVertex, S::FXAAFragment},
    {"Deferred_Skybox", S::CubemapVertex, S::SkyboxFragment},
    {"Deferred_Skybox_Fake", S::CubemapVertex, S::SkyboxColorFragment},
    {"Copy_Depth", S::FullscreenVertex, S::CopyDepthFragment},
    {"Deferred_Light", S::LightVertex, S::LightFragment},
    {"Deferred_Light_Optimized", S::LightVertex, S::LightOptimizedFragment},
    {"Deferred_Light_GI", S::FullscreenVertex, S::LightGIFragment},
    {"Cubemap_Convolude", S::CubemapVertex, S::CubemapConvoludeFragment},
    {"Cubemap_Prefilter_Env", S::CubemapVertex, S::CubemapPrefilterEnvFragment},
    {"BRDF_Precompute_CookTorrance", S::FullscreenVertex, S::BRDFPrecomputeFragment},
    {"Greyscale_Frag", S::FullscreenVertex, S::GreyscaleFragment},
    {"Stencil_Pass", S::LightVertex, S::StencilFragment},
    {"Deferred_SMAA_1", S::SMAAEdgeVertex, S::SMAAEdgeFragment},
    {"Deferred_SMAA_2", S::SMAABlendingWeightVertex, S::SMAABlendingWeightFragment},
    {"Deferred_SMAA_3", S::SMAANeighborhoodBlendingVertex, S::SMAANeighborhoodBlendingFragment},
    {"Deferred_SMAA_4", S::SMAAResolveVertex, S::SMAAResolveFragment},
}};

} // namespace

// Copies the info part of each recipe on the first call and keeps it in a function-local static,
// whose initialisation C++ makes thread-safe. Later calls return the same array, so the reference
// stays valid and the index of an entry is still its stage id.
const std::array<BuiltinShaderInfo, BUILTIN_SHADER_COUNT>& builtinShaderTable() {
    static const std::array<BuiltinShaderInfo, BUILTIN_SHADER_COUNT> table = [] {
        std::array<BuiltinShaderInfo, BUILTIN_SHADER_COUNT> t{};
        for (std::size_t i = 0; i < RECIPES.size(); ++i) t[i] = RECIPES[i].info;
        return t;
    }();
    return table;
}

const std::array<BuiltinProgramInfo, BUILTIN_PROGRAM_COUNT>& builtinProgramTable() {
    return PROGRAMS;
}

// Gives the stage's own text without shared fragments or the leading empty line, as a fresh copy
// the caller may edit and pass to the two-argument assembleShader. The switch has no default, so a
// compiler that warns about unhandled enumerators can point out a stage without a case.
std::string rawShaderText(BuiltinShader id) {
    switch (id) {
    case S::FullscreenVertex: return std::string(source::fullscreenVertex);
    case S::FXAAFragment: return std::string(source::fxaaFragment);
    case S::LineVertex: return std::string(source::lineVertex);
    case S::LineFragment: return std::string(source::lineFragment);
    case S::GeometryVertex: return std::string(source::geometryVertex);
    case S::OverlayVertex: return std::string(source::overlayVertex);
    case S::CubemapVertex: return std::string(source::cubemapVertex);
    case S::LightVertex: return std::string(source::lightVertex);
    case S::EmptyFragment: return std::string(source::emptyFragment);
    case S::GeometryFragment: return std::string(source::geometryFragment);
    case S::OverlayFragment: return std::string(source::overlayFragment);
    case S::SkyboxFragment: return std::string(source::skyboxFragment);
    case S::SkyboxColorFragment: return std::string(source::skyboxColorFragment);
    case S::CopyDepthFragment: return std::string(source::copyDepthFragment);
    case S::SSAOFragment: return std::string(source::ssaoFragment);
    case S::BloomFragment: return std::string(source::bloomFragment);
    // The tone-mapping functions stand in front because GLSL needs a function declared before its
    // use. They are a separate source since the composed final fragment includes them too.
    case S::HDRFragment: return std::string(source::hdrToneMapFunctions).append(source::hdrFragment);
    case S::BlurFragment: return std::string(source::blurFragment);
    case S::DOFFragment: return std::string(source::dofFragment);
    case S::BlurSSAOFragment: return std::string(source::blurSSAOFragment);
    case S::GodRaysFragment: return std::string(source::godRaysFragment);
    case S::FinalFragment: return std::string(source::finalFragment);
    case S::LightFragment: return source::lightFragment();
    case S::LightOptimizedFragment: return source::lightOptimizedFragment();
    case S::LightGIFragment: return source::lightGIFragment();
    case S::CubemapConvoludeFragment: return std::string(source::cubemapConvoludeFragment);
    case S::CubemapPrefilterEnvFragment: return source::cubemapPrefilterEnvFragment();
    case S::BRDFPrecomputeFragment: return source::brdfPrecomputeFragment();
    case S::GreyscaleFragment: return std::string(source::greyscaleFragment);
    case S::StencilFragment: return std::string(source::stencilFragment);
    case S::SMAAEdgeVertex: return std::string(source::smaaEdgeVertex);
    case S::SMAABlendingWeightVertex: return std::string(source::smaaBlendingWeightVertex);
    case S::SMAANeighborhoodBlendingVertex:
        return std::string(source::smaaNeighborhoodBlendingVertex);
    case S::SMAAResolveVertex: return std::string(source::smaaResolveVertex);
    case S::SMAAEdgeFragment: return std::string(source::smaaEdgeFragment);
    case S::SMAABlendingWeightFragment: return std::string(source::smaaBlendingWeightFragment);
    case S::SMAANeighborhoodBlendingFragment:
        return std::string(source::smaaNeighborhoodBlendingFragment);
    case S::SMAAResolveFragment: return std::string(source::smaaResolveFragment);
    }
    // Reached only for a value that is none of the enumerators above.
    return {};
}

std::string assembleShader(BuiltinShader id) { return assembleShader(id, rawShaderText(id)); }

// Uses the recipe of `id` with any text the caller supplies, such as an edited copy of the stage's
// source. The text is copied into the result, so the view has to live only for the call.
std::string assembleShader(BuiltinShader id, std::string_view ownText) {
    const auto index = static_cast<std::size_t>(id);
    // An id outside the table yields an empty string, without even the leading empty line, so
    // callers can tell it from an assembled shader.
    if (index >= RECIPES.size()) return {};
    const unsigned fragments = RECIPES[index].fragments;

    // The leading empty line is line 1 once the conversion puts the version line in front:
    // everything the conversion inserts "after line 1" then precedes the shared fragments.
    std::string text = "\n";
    // Either bit brings in the constants, and a stage with both still gets them once; a second
    // copy would redefine them. They come first because the normal encoding is built on them, and
    // the stage's own text comes last so it can use everything above it.
    if ((fragments & (CONSTANTS | NORMAL_ENCODING)) != 0) text.append(constantsCode);
    if ((fragments & NORMAL_ENCODING) != 0) text.append(normalEncodingFunctions);
    if ((fragments & FLOAT_PACKING) != 0) text.append(floatPackingCode);
    if ((fragments & SMAA_COMMON) != 0) text.append(smaaCommonCode);
    text.append(ownText);
    return text;
}

namespace {

/// `id` assembled with `defines` (whole lines) in front of everything but the leading empty
/// line, which the conversion's version line takes.
std::string assembleWithDefines(BuiltinShader id, const std::string& defines) {
    std::string text = assembleShader(id);
    // Position 1 is just behind the leading newline. The ids passed in this file are all in the
    // table; an empty text would make insert throw std::out_of_range.
    text.insert(1, defines);
    return text;
}

// std::to_string prints a float with six decimals, so model 1 becomes 1.000000, which GLSL reads
// as a float literal. Fractions beyond the sixth decimal are lost.
std::string fixedModelDefines(float diffuseModel, float specularModel) {
    return "#define FIXED_DIFFUSE_MODEL " + std::to_string(diffuseModel) + "\n#define FIXED_SPECULAR_MODEL " +
           std::to_string(specularModel) + "\n";
}

} // namespace

std::string assembleLightFragment(float diffuseModel, float specularModel) {
    return assembleWithDefines(S::LightFragment, fixedModelDefines(diffuseModel, specularModel));
}

// Shorthand for callers that fix only the diffuse and specular models; the other switches keep the
// values a default-constructed TiledLightVariant has.
std::string assembleTiledLightFragment(bool fixedModels, float diffuseModel, float specularModel) {
    TiledLightVariant variant;
    variant.fixedModels = fixedModels;
    variant.diffuseModel = diffuseModel;
    variant.specularModel = specularModel;
    return assembleTiledLightFragment(variant);
}

// The parts are listed by hand and repeat what the LightFragment recipe yields, so a fragment
// added to that recipe has to be added here as well. The defines come before all of them.
std::string assembleTiledLightFragment(const TiledLightVariant& variant) {
    // The shared fragments of the light fragment, then the tiled source.
    std::string text = "\n";
    // With fixedModels false the two model values are ignored and no define is written.
    if (variant.fixedModels) text.append(fixedModelDefines(variant.diffuseModel, variant.specularModel));
    if (variant.pointLightsOnly) text.append("#define POINT_LIGHTS_ONLY\n");
    // A negative model means it is not fixed at build time. The added .0 makes the number a float
    // literal: 2 becomes 2.0.
    if (variant.attenuationModel >= 0)
        text.append("#define FIXED_ATTENUATION_MODEL " + std::to_string(variant.attenuationModel) + ".0\n");
    text.append(constantsCode).append(normalEncodingFunctions).append(floatPackingCode);
    text.append(source::lightTiledFragment());
    return text;
}

// The plain FinalFragment recipe has no shared fragments, but with COMPOSED the source also takes
// over HDR work, so it gets the same constants, normal encoding and tone-mapping functions as the
// HDR stage. A change to that stage's parts has to be repeated here.
std::string assembleComposedFinalFragment() {
    // The final source after the HDR pass's shared fragments and its tone-mapping functions.
    std::string text = "\n#define COMPOSED\n";
    text.append(constantsCode).append(normalEncodingFunctions);
    text.append(source::hdrToneMapFunctions).append(source::finalFragment);
    return text;
}

std::string assembleComposedFinalFragment(const ComposedFinalVariant& v) {
    // Each switch is defined as true or false and never left out, so the shader can use the names
    // as ordinary conditions and the GLSL compiler can drop the dead branches.
    const auto flag = [](const char* name, bool on) { return std::string("#define ") + name + (on ? " true\n" : " false\n"); };
    std::string defines;
    // The first switch is inverted: lighting on gives LIGHTING_OFF false.
    defines.append(flag("LIGHTING_OFF", !v.lighting)).append(flag("TONE_MAPPING_ON", v.toneMapping));
    // For curve 2, CURVE_IS(2.0) expands to (2.0 == 2.0), a constant comparison. The argument must
    // be a float literal, as GLSL versions without implicit conversion reject comparing an int
    // with a float.
    defines.append("#define CURVE_IS(k) (k == " + std::to_string(v.curve) + ".0)\n");
    defines.append(flag("GOD_RAYS_ON", v.godRays)).append(flag("BLOOM_ON", v.bloom)).append(flag("FOG_ON", v.fog));
    defines.append(flag("OUTPUT_SRGB", v.outputSRGB));
    std::string text = assembleComposedFinalFragment();
    // Puts the switches ahead of the COMPOSED line and so ahead of all code.
    text.insert(1, defines);
    return text;
}

std::string assembleTileDepthRangeFragment() { return "\n" + std::string(source::tileDepthRangeFragment); }

// Bit i of `inputs` is set when some material uses component i; each clear bit from 1 to 9 removes
// that input from the shader. With inputs 3 (diffuse and normal map) eight defines are written,
// all but WITHOUT_NORMAL_MAP; with 0 all nine are. Bits from 10 up are ignored.
std::string assembleGeometryFragment(std::uint32_t inputs) {
    // Indexed by material component type (GeometryProgramInputs checks the count); the diffuse
    // texture (0) has no switch.
    static constexpr std::array<const char*, 10> without = {
        nullptr,          "WITHOUT_NORMAL_MAP",     "WITHOUT_GLOW_MAP",   "WITHOUT_SPECULAR_MAP",
        "WITHOUT_AO_MAP", "WITHOUT_METALNESS_MAP",  "WITHOUT_SMOOTHNESS_MAP", "WITHOUT_REFLECTION",
        "WITHOUT_REFRACTION", "WITHOUT_PARALLAX"};
    std::string defines;
    for (std::size_t i = 0; i < without.size(); ++i)
        if (without[i] != nullptr && (inputs & (1u << i)) == 0) defines.append("#define ").append(without[i]).append("\n");
    return assembleWithDefines(S::GeometryFragment, defines);
}

// With skinning the inserted string is empty and the result equals
// assembleShader(S::GeometryVertex).
std::string assembleGeometryVertex(bool skinning) {
    return assembleWithDefines(S::GeometryVertex, skinning ? std::string() : std::string("#define WITHOUT_SKINNING\n"));
}

// Builds a Hammersley set: x and y hold the sine and negated cosine of the sample's angle, z its
// base-2 radical inverse in [0,1). For four samples, index 3 has the angle 270 degrees and the
// inverse 0.75, giving about (-1, 0, 0.75).
std::vector<glm::vec3> brdfSamplePoints(int samples) {
    // Zero or a negative count gives an empty list, and the division by n below is then never
    // reached.
    const int n = std::clamp(samples, 0, BRDF_MAX_SAMPLES);
    std::vector<glm::vec3> points(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        double inverse = 0.0;
        double f = 0.5;
        // Mirrors the bits of i behind the binary point, lowest bit first with weight 0.5. For i =
        // 6 (binary 110) the sum is 0 + 0.25 + 0.125 = 0.375.
        for (unsigned remaining = static_cast<unsigned>(i); remaining != 0; remaining >>= 1u, f *= 0.5)
            inverse += static_cast<double>(remaining & 1u) * f;
        // The angle depends on n while the inverse depends only on i, so the points for a smaller
        // count are not the first part of a larger set; they must be rebuilt when the count
        // changes.
        const double phi = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
        points[static_cast<std::size_t>(i)] =
            glm::vec3(static_cast<float>(std::sin(phi)), static_cast<float>(-std::cos(phi)), static_cast<float>(inverse));
    }
    return points;
}

// Entry k is the text of stage k, since the recipes are in id order. These are the plain stages
// without variant defines; the tiled light, composed final and tile depth texts are not among
// them.
std::vector<std::string> assembleAllShaders() {
    std::vector<std::string> all;
    all.reserve(BUILTIN_SHADER_COUNT);
    for (const Recipe& r : RECIPES) all.push_back(assembleShader(r.info.id));
    return all;
}

} // namespace Engine::epriv::shaders
