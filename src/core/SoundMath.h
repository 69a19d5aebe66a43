#pragma once
// SoundMath: the rules by which a placed sound is heard: how loud at a distance, and how far its
// pitch moves when the source and the listener move along the line between them (Doppler).
// Pure functions, no audio device; the sound manager applies them every sound phase.

#include <glm/vec3.hpp>

namespace Engine::epriv {

/// The speed of sound when a game sets none: 343 units a second, a unit taken as a metre.
inline constexpr float DEFAULT_SPEED_OF_SOUND = 343.0f;
/// The Doppler pitch is kept within [1 / MAX_DOPPLER_PITCH, MAX_DOPPLER_PITCH]: at and past the
/// speed of sound the rule has no meaning, and a body moved by a jump would shriek for a frame.
inline constexpr float MAX_DOPPLER_PITCH = 4.0f;

/**
 * @brief The gain of a placed sound `distance` units from the listener: 1 within `minDistance`,
 *        then minDistance / (minDistance + rollOff x (distance - minDistance)) (the inverse
 *        distance rule, clamped, that OpenAL applies to SFML's sources).
 * @param rollOff 0 keeps the gain at 1 at every distance.
 */
[[nodiscard]] float distanceGain(float distance, float minDistance, float rollOff);

/**
 * @brief The pitch factor a moving source and listener give a sound:
 *        (c - vl) / (c - vs), where c is the speed of sound and vl and vs are the listener's and
 *        the source's velocities projected on the line from the source to the listener (positive:
 *        towards the listener's side). An approaching source plays higher, a receding one lower.
 * @return 1 when the two are at one place or c is not above 0; otherwise clamped to
 *         [1 / MAX_DOPPLER_PITCH, MAX_DOPPLER_PITCH].
 */
[[nodiscard]] float dopplerPitch(const glm::vec3& listenerPosition, const glm::vec3& listenerVelocity,
                                 const glm::vec3& sourcePosition, const glm::vec3& sourceVelocity,
                                 float speedOfSound);

} // namespace Engine::epriv
