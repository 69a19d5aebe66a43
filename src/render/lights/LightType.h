#pragma once
// The kinds of light the lighting pass knows, their attenuation models and the table of
// attenuation presets that games copy into point lights.

#include <array>

namespace Engine {

/// Sent to the light shader as a float in `LightDataD.w`.
enum class LightType : int {
    Sun = 0,         ///< light from a point, without attenuation
    Point = 1,
    Directional = 2, ///< parallel light along the body's forward vector
    Spot = 3,
    Rod = 4,         ///< a segment of light
};

/// Sent to the light shader as a float in `LightDataE.z`.
enum class LightAttenuation : int {
    Constant = 0,
    Distance = 1,
    DistanceSquared = 2,
    ConstantLinearExponent = 3,
    DistanceRadiusSquared = 4,
};

/// One (constant, linear, exponent) triple of the attenuation preset table.
struct AttenuationPreset {
    float constant;
    float linear;
    float exponent;
};

/// Presets 0 to 11, from a short reach (0) to a very long one (11).
inline constexpr std::array<AttenuationPreset, 12> LIGHT_ATTENUATION_PRESETS{{
    {1.0f, 0.7f, 1.8f},
    {1.0f, 0.35f, 0.44f},
    {1.0f, 0.22f, 0.20f},
    {1.0f, 0.14f, 0.07f},
    {1.0f, 0.09f, 0.032f},
    {1.0f, 0.07f, 0.017f},
    {1.0f, 0.045f, 0.0075f},
    {1.0f, 0.027f, 0.0028f},
    {1.0f, 0.022f, 0.0019f},
    {1.0f, 0.014f, 0.0007f},
    {1.0f, 0.007f, 0.0002f},
    {1.0f, 0.0014f, 0.000007f},
}};

} // namespace Engine
