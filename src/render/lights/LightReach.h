#pragma once
// The reach of a light whose strength falls as 1 / (constant + linear d + exponent d^2): the
// distance beyond which it adds less than 1/51.2 of its brightest channel.

namespace Engine {

/// The largest reach: a light whose attenuation never grows that far (no falloff) stops here.
inline constexpr float MAX_LIGHT_REACH = 1.0e6f;

/**
 * @brief The smallest distance d >= 0 at which constant + linear d + exponent d^2 reaches
 * 51.2 x brightest. Finite and non-negative for every input: 0 when the light reaches nothing
 * (its brightest channel is not above 0, or the attenuation is already that large at the light,
 * or an input is not a number), MAX_LIGHT_REACH when the attenuation never grows that large.
 */
[[nodiscard]] float lightReach(float constant, float linear, float exponent, float brightest);

} // namespace Engine
