#pragma once
// The game's sound: the ship's engine hum (looped, placed at the ship), a whoosh from each star
// that passes close to the camera (looped while it is near, placed at the star and so shifted by
// Doppler as it rushes past), and a quiet ambient loop streamed as music. M mutes and unmutes.
//
// Speed of sound: a game unit is taken as a centimetre, so 343 m/s is 34300 units a second; the
// stars' 4500 units a second are then 45 m/s, 0.13 of it, which raises a star's whoosh by 15 % as
// it comes and lowers it by 12 % as it goes.

#include "core/SoundVoice.h"

#include <glm/vec3.hpp>

class QuorvoStar;
struct Entity;

namespace Game::sound {

/// 343 m/s with a unit taken as a centimetre.
inline constexpr float SPEED_OF_SOUND = 34300.0f;
/// A star is close when it passes within this distance of the camera's line of flight ...
inline constexpr float CLOSE_PASS = 180.0f;
/// ... and its whoosh plays from this far ahead of the camera until this far behind it.
inline constexpr float WHOOSH_AHEAD = 1500.0f;
inline constexpr float WHOOSH_BEHIND = 1200.0f;
/// Full volume within this distance; beyond it the volume falls by the inverse-distance rule.
inline constexpr float WHOOSH_MIN_DISTANCE = 150.0f;

/// Sets the speed of sound and starts the hum at `ship` (of radius `shipRadius`) and the music.
void start(const Entity& ship, float shipRadius);
/// Starts or stops `star`'s whoosh for where it is now (`star`, `camera`: positions). Calls no
/// rand(): sound changes nothing of what the game draws.
void updateWhoosh(QuorvoStar& star, const glm::vec3& position, const glm::vec3& camera);
/// M: mutes or unmutes every sound.
void toggleMute();

} // namespace Game::sound
