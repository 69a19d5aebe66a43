/*
 * Both functions return a neutral 1 early where their formula would break down, and keep no state.
 */
#include "core/SoundMath.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace Engine::epriv {

float distanceGain(float distance, float minDistance, float rollOff) {
    if (minDistance <= 0.0f) return 1.0f;
    const float d = std::max(distance, minDistance);
    // With minDistance 2, rollOff 1 and distance 6 this is 2 / (2 + 4), a third.
    return minDistance / (minDistance + std::max(rollOff, 0.0f) * (d - minDistance));
}

float dopplerPitch(const glm::vec3& listenerPosition, const glm::vec3& listenerVelocity,
                   const glm::vec3& sourcePosition, const glm::vec3& sourceVelocity, float speedOfSound) {
    const glm::vec3 line = listenerPosition - sourcePosition;
    const float length = glm::length(line);
    // The negated tests also catch NaN; a zero length would leave no direction.
    if (!(speedOfSound > 0.0f) || !(length > 1e-6f)) return 1.0f;
    const glm::vec3 towardsListener = line / length;
    // Neither may reach the speed of sound: the rule breaks down there.
    const float limit = 0.999f * speedOfSound;
    const float vl = std::clamp(glm::dot(listenerVelocity, towardsListener), -limit, limit);
    const float vs = std::clamp(glm::dot(sourceVelocity, towardsListener), -limit, limit);
    // At c = 343, a source approaching a still listener at 34.3 gives 343 / 308.7, about 1.11.
    const float pitch = (speedOfSound - vl) / (speedOfSound - vs);
    return std::clamp(pitch, 1.0f / MAX_DOPPLER_PITCH, MAX_DOPPLER_PITCH);
}

} // namespace Engine::epriv
