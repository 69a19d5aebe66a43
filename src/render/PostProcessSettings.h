#pragma once
// The settings of the frame's screen-space passes, with their defaults. The game may change them
// between frames; the renderer reads them while it draws (main thread only).

#include <array>
#include <cstdint>

class EntityWrapper;

namespace Engine {

/// Tone-mapping curves of the HDR pass. `Neutral` is Khronos PBR Neutral of the light times the
/// exposure (see exposureFromEV), which keeps the colours of a lit surface below display white.
enum class HDRToneMapAlgorithm : int { Reinhard = 0, Filmic = 1, Exposure = 2, Uncharted = 3, Neutral = 4 };

struct SSAOSettings {
    static constexpr int MAX_SAMPLES = 64; ///< the most depth reads per occlusion texel
    bool enabled = true;
    bool blurEnabled = true;
    /// Depth reads per occlusion texel (1 to MAX_SAMPLES; others are clamped); the kernel turns
    /// from pixel to pixel, so that the blur gathers sixteen times as many.
    int samples = 16;
    /// The occlusion is computed on one texel per block of this many window pixels a side
    /// (2 half, 4 quarter resolution) and upsampled by depth where the light reads it.
    int resolutionDivisor = 4;
    /// Rounds of the depth-aware blur (across, then down) of the occlusion texels.
    int blurPasses = 2;
    std::uint32_t noiseTexture = 0; ///< made at set-up; the renderer deletes that one at teardown
    float blurRadius = 0.66f;
    float blurStrength = 0.48f;
    float scale = 1.0f;
    float intensity = 1.8f;
    float bias = 0.048f;
    float radius = 0.175f;
};

struct HDRSettings {
    bool enabled = true;
    float exposure = 3.0f;
    HDRToneMapAlgorithm algorithm = HDRToneMapAlgorithm::Uncharted;
};

struct GodRaysSettings {
    bool enabled = true;
    std::array<float, 4> clearColor{0.03f, 0.023f, 0.032f, 1.0f};
    float exposure = 0.03f;
    float factor = 1.0f;
    float decay = 0.97f;
    float density = 1.5f;
    float weight = 0.567f;
    float fovDegrees = 75.0f;
    float alphaFalloff = 2.0f;
    EntityWrapper* object = nullptr; ///< the light source; none draws no rays
    int samples = 80;
};

struct BloomSettings {
    /// The chain's levels: the first a quarter of the window, each further one half the one
    /// above (at most 8); the halo reaches about 2^(levels + 1) pixels.
    int levels = 5;
    /// The separable blur's rounds, strength and radius of the earlier bloom: the chain keeps the
    /// brightness they gave, (strength x 2.1872)^(2 x rounds), spread over its levels.
    int blurPasses = 3;
    bool enabled = true;
    float blurRadius = 1.24f;
    float blurStrength = 0.62f;
    float scale = 0.27f;
    float threshold = 0.55f;
    /// Each level adds the next wider one times this on the way up (0 to 1): smaller keeps the
    /// halo close to its source, 1 weighs every scale alike.
    float spread = 0.5f;
    /// Half-width of the soft knee below the threshold (0: a hard threshold).
    float knee = 0.1f;
    float exposure = 1.6f;
    /// In the linear colour pipeline, the light as the tone mapper exposes it blooms above this
    /// (1 is display white) instead of the designed curve's `threshold` and `exposure`.
    float linearThreshold = 1.0f;
};

struct DepthOfFieldSettings {
    float bias = 0.6f;
    float focus = 2.0f;
    float blurClamp = 3.0f;
    bool enabled = false;
};

/// The compact FXAA's constants, sent under their own names.
struct FXAASettings {
    float reduceMin = 1.0f / 128.0f; ///< `FXAA_REDUCE_MIN`
    float reduceMul = 1.0f / 8.0f;   ///< `FXAA_REDUCE_MUL`
    float spanMax = 8.0f;            ///< `FXAA_SPAN_MAX`
};

} // namespace Engine
