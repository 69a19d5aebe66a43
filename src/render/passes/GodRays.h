#pragma once
// How strongly the god rays of a light source show, from where the source lies relative to the
// camera's viewing axis: full in the middle of the view, fading out towards the edge of the cone
// within which the rays are drawn at all.

#include <glm/vec3.hpp>

namespace Engine::epriv {

/// The angle in degrees between `viewAxis` and `toSource`; either vector may have any length.
/// NaN when either is zero.
[[nodiscard]] float angleFromViewAxisDegrees(const glm::vec3& viewAxis, const glm::vec3& toSource);

/**
 * @brief The god-ray `alpha` of a source `angleDegrees` off the viewing axis:
 * 1 - clamp((angle / fovDegrees)^falloff, 0.01, 0.99); 0.99 when that power is not finite.
 * @return a value in [0.01, 0.99], falling from 0.99 on the axis to 0.01 at the cone's edge.
 */
[[nodiscard]] float godRaysAlpha(float angleDegrees, float fovDegrees, float falloff);

} // namespace Engine::epriv
