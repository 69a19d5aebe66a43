#pragma once
// ShaderLibrary: every GLSL source the engine runs, embedded as text in the engine's
// version-neutral dialect (`varying`, `texture2D(`, `gl_FragColor`, `gl_FragData[i]`,
// "layout (location = k) in" for vertex inputs), plus the helper texts the GLSL conversion
// injects into a source that calls them.
//
// Sources are assembled by prepending the shared fragments they use (constants, octahedral
// normal encoding, float packing, the SMAA common code) behind a leading empty line, so that the
// conversion's "insert after line 1" lands above everything a source declares. The texts carry
// no "#version" line: the conversion adds it. The raw texts live in one .cpp per group:
// CommonShaders.cpp, InjectedHelpers.cpp, VertexShaders.cpp, SceneShaders.cpp,
// LightingShaders.cpp, EffectShaders.cpp and SMAAShaders.cpp.
//
// No GL and no engine state: pure text.

#include <glm/vec3.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::epriv::shaders {

// ---------------------------------------------------------------------------------------------
// Built-in stages, in the renderer's stage order (the index is the position in its shader list)
// ---------------------------------------------------------------------------------------------

enum class BuiltinShader : int {
    FullscreenVertex = 0,
    FXAAFragment = 1,
    LineVertex = 2,
    LineFragment = 3,
    GeometryVertex = 4,
    OverlayVertex = 5,
    CubemapVertex = 6,
    LightVertex = 7,
    EmptyFragment = 8,
    GeometryFragment = 9,
    OverlayFragment = 10,
    SkyboxFragment = 11,
    SkyboxColorFragment = 12,
    CopyDepthFragment = 13,
    SSAOFragment = 14,
    BloomFragment = 15,
    HDRFragment = 16,
    BlurFragment = 17,
    DOFFragment = 18,
    BlurSSAOFragment = 19,
    GodRaysFragment = 20,
    FinalFragment = 21,
    LightFragment = 22,
    LightOptimizedFragment = 23,
    LightGIFragment = 24,
    CubemapConvoludeFragment = 25,
    CubemapPrefilterEnvFragment = 26,
    BRDFPrecomputeFragment = 27,
    GreyscaleFragment = 28,
    StencilFragment = 29,
    SMAAEdgeVertex = 30,
    SMAABlendingWeightVertex = 31,
    SMAANeighborhoodBlendingVertex = 32,
    SMAAResolveVertex = 33,
    SMAAEdgeFragment = 34,
    SMAABlendingWeightFragment = 35,
    SMAANeighborhoodBlendingFragment = 36,
    SMAAResolveFragment = 37,
};

inline constexpr std::size_t BUILTIN_SHADER_COUNT = 38;

/// One built-in stage: a readable name (for logs and tests) and its stage.
struct BuiltinShaderInfo {
    BuiltinShader id;
    const char* name;
    bool isVertex;
};

/// The 38 stages in index order.
[[nodiscard]] const std::array<BuiltinShaderInfo, BUILTIN_SHADER_COUNT>& builtinShaderTable();

/**
 * @brief Assembles one built-in source: a leading empty line, the shared fragments it uses,
 *        then its own text. The result is ready for the GLSL conversion.
 */
[[nodiscard]] std::string assembleShader(BuiltinShader id);
/// As above with `ownText` in place of the stage's built-in text (the shared fragments stay).
[[nodiscard]] std::string assembleShader(BuiltinShader id, std::string_view ownText);

/**
 * @brief The light fragment ("light.frag") with its reflectance models fixed to one diffuse
 *        and one specular model, given as the values the material list holds.
 */
[[nodiscard]] std::string assembleLightFragment(float diffuseModel, float specularModel);

/**
 * @brief The tiled light fragment: every point, spot and rod light of the pixel's screen tile,
 *        read from buffer textures, shaded with the light fragment's functions in one
 *        full-screen draw (GLSL 140 and later). With `fixedModels`, its reflectance models are
 *        fixed as in `assembleLightFragment`.
 */
[[nodiscard]] std::string assembleTiledLightFragment(bool fixedModels = false, float diffuseModel = 0.0f,
                                                     float specularModel = 0.0f);

/// What a variant of the tiled light fragment fixes for a frame whose materials and lights allow.
struct TiledLightVariant {
    bool fixedModels = false; ///< every material uses (diffuseModel, specularModel)
    float diffuseModel = 0.0f;
    float specularModel = 0.0f;
    bool pointLightsOnly = false; ///< every binned light is a point light
    int attenuationModel = -1;    ///< every binned light uses this model; -1 when they differ
    bool operator==(const TiledLightVariant&) const = default;
};
/// The tiled light fragment with what `variant` fixes compiled in.
[[nodiscard]] std::string assembleTiledLightFragment(const TiledLightVariant& variant);

/// The fragment that writes the nearest and farthest depth of each screen tile of the given
/// size (one fragment per tile; "TileSize" pixels a side), leaving out the sky's depth of 1.
[[nodiscard]] std::string assembleTileDepthRangeFragment();

/// The final pass's fragment with the HDR pass's tone mapping run in it ("COMPOSED"): one pass
/// from the light to the displayable image when nothing (depth of field) sits between them.
[[nodiscard]] std::string assembleComposedFinalFragment();

/// What the composed final pass is compiled for: one frame's tone mapping, god rays, bloom, fog
/// and output encoding, fixed instead of tested on uniforms.
struct ComposedFinalVariant {
    bool lighting = true;
    bool toneMapping = true;
    int curve = 0; ///< HDRToneMapAlgorithm
    bool godRays = false;
    bool bloom = false;
    bool fog = false;
    bool outputSRGB = false;
    bool operator==(const ComposedFinalVariant&) const = default;
};
/// The composed final fragment with `variant` compiled in.
[[nodiscard]] std::string assembleComposedFinalFragment(const ComposedFinalVariant& variant);

/**
 * @brief The geometry fragment ("geometry.frag") reading only the material inputs in `inputs`
 *        (bit i for MaterialComponentType i); the diffuse texture is always read.
 */
[[nodiscard]] std::string assembleGeometryFragment(std::uint32_t inputs);

/**
 * @brief The geometry vertex stage ("geometry.vert"); without `skinning`, the bone uniforms and
 *        arithmetic are compiled out and positions and frames pass through unchanged.
 */
[[nodiscard]] std::string assembleGeometryVertex(bool skinning);

/**
 * @brief The view depth of each ambient-occlusion texel ("Divisor" window pixels a side), read
 *        from the window pixel at the centre of its block and decoded from the logarithmic
 *        depth, or from reversed-Z when `reversedZ` ("DepthDecode" holds the constants).
 */
[[nodiscard]] std::string assembleOcclusionDepthFragment(bool reversedZ);
/// The ambient occlusion of each texel from `samples` depth reads over a turned kernel.
[[nodiscard]] std::string assembleOcclusionFragment(int samples);
/// One direction of the depth-aware blur of the occlusion texels.
[[nodiscard]] std::string assembleOcclusionBlurFragment();
/// The depth-aware upsample of the occlusion to the window's pixels (into the target's alpha).
[[nodiscard]] std::string assembleOcclusionUpsampleFragment(bool reversedZ);
/// The occlusion kernel of `samples` reads (at least one) as x, y pairs within the unit disc.
[[nodiscard]] std::vector<float> occlusionKernel(int samples);

/// The bloom chain's first level: the exposed light above a soft-kneed threshold, box-filtered
/// down ("Data": scale, threshold, exposure, knee).
[[nodiscard]] std::string assembleBloomPrefilterFragment();
/// A bloom level from the one above it: the mean of 4 x 4 texels by four bilinear reads.
[[nodiscard]] std::string assembleBloomDownFragment();
/// A bloom level on the way up: its own texel plus a tent upsample of the level below.
[[nodiscard]] std::string assembleBloomUpFragment();

/// The most samples the BRDF table's fragment ("brdf_precompute.frag") takes.
inline constexpr int BRDF_MAX_SAMPLES = 256;

/**
 * @brief The uniform array "SamplePoints" of the BRDF table's fragment for `samples` samples
 *        (clamped to 0..BRDF_MAX_SAMPLES): for sample i, from its Hammersley point (i / N,
 *        radical inverse of i in base 2) and phi = 2 pi i / N, the vector
 *        (sin phi, -cos phi, radical inverse).
 */
[[nodiscard]] std::vector<glm::vec3> brdfSamplePoints(int samples);

/// Every built-in source assembled, in index order (element i is stage i).
[[nodiscard]] std::vector<std::string> assembleAllShaders();

/// A built-in program: its resource name and its two stages.
struct BuiltinProgramInfo {
    const char* name;
    BuiltinShader vertex;
    BuiltinShader fragment;
};

inline constexpr std::size_t BUILTIN_PROGRAM_COUNT = 28;

/// "Deferred" and "Forward" first, then the renderer's program list entries 0 to 25 in order.
[[nodiscard]] const std::array<BuiltinProgramInfo, BUILTIN_PROGRAM_COUNT>& builtinProgramTable();

// ---------------------------------------------------------------------------------------------
// Shared fragments
// ---------------------------------------------------------------------------------------------

/// `ConstantOneVec3`, `ConstantOneVec2`, `ConstantAlmostOneVec3`, `ConstantAlmostOneVec2`,
/// `ConstantZeroVec3`, `ConstantZeroVec2`, `KPI`.
extern const std::string_view constantsCode;
/// `SignNotZero`, `EncodeOctahedron`, `DecodeOctahedron` (needs the constants; the "normal
/// encoding" fragment of assembly is constants + this).
extern const std::string_view normalEncodingFunctions;
/// `Unpack3FloatsInto1FloatUnsigned`, `Unpack3FloatsInto1Float`, `Pack2FloatIntoFloat16`,
/// `UnpackFloat16Into2Floats`, `MaterialValueSteps`, `PackMaterialValue`, `UnpackMaterialValue`.
extern const std::string_view floatPackingCode;
/// SMAA common code: `mad`, `saturate`, `round` overloads, `SMAAMovc`, the `API_V_*` macros.
extern const std::string_view smaaCommonCode;

// ---------------------------------------------------------------------------------------------
// Injected helper texts (added by the GLSL conversion to sources that call but do not define
// them). Each first line carries the comment "//generated" where the conversion tests for it.
// ---------------------------------------------------------------------------------------------

namespace injected {

/// Declares "varying mat3 TBN;" and defines `CalcBumpedNormal` and `CalcBumpedNormalCompressed`.
extern const std::string_view normalMapping;
/// Defines `Pack2NibblesInto8BitChannel`.
extern const std::string_view pack2NibblesInto8BitChannel;
/// Defines `Unpack2NibblesFrom8BitChannel`.
extern const std::string_view unpack2NibblesFrom8BitChannel;
/// Defines `PaintersAlgorithm` (alpha-over).
extern const std::string_view paintersAlgorithm;
/// Camera members as plain uniforms (below GLSL 140); first line
/// "uniform mat4 CameraView;//generated".
extern const std::string_view cameraPlainUniforms;
/// Camera members as the std140 block `Camera` (GLSL 140 and above); first line
/// "layout (std140) uniform Camera //generated".
extern const std::string_view cameraUniformBlock;
/// Vertex logarithmic depth: declarations (after line 1) and statements (end of main).
extern const std::string_view vertexLogDepthDeclarations;
extern const std::string_view vertexLogDepthStatements;
/// Fragment logarithmic depth: declarations (after line 1) and the statement (end of main).
extern const std::string_view fragmentLogDepthDeclarations;
extern const std::string_view fragmentLogDepthStatement;
/// `GetWorldPosition` / `GetViewPosition` for a linear depth buffer.
extern const std::string_view linearPositionReconstruction;
/// `GetWorldPosition` / `GetViewPosition` for the logarithmic depth the geometry pass writes.
extern const std::string_view logPositionReconstruction;
/// `GetViewNormalsFromWorld`.
extern const std::string_view getViewNormalsFromWorld;
/// `GetWorldNormalsFromView`.
extern const std::string_view getWorldNormalsFromView;

} // namespace injected

// ---------------------------------------------------------------------------------------------
// Raw stage texts (before assembly); exposed for tests and tools
// ---------------------------------------------------------------------------------------------

/// The stage's own text without shared fragments.
[[nodiscard]] std::string rawShaderText(BuiltinShader id);

} // namespace Engine::epriv::shaders
