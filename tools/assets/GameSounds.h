#pragma once
// The game's sounds, synthesised: the ship's engine hum, the whoosh of a passing star and the
// ambient music. Each is a seamless loop (its last sample runs on into its first), 16-bit at
// 44.1 kHz, written with SFML's encoders by the file's extension (.wav, .flac, .ogg). Same code,
// same samples; the Ogg stream's serial number comes from rand(), which the writer seeds.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Engine::tools {

struct SoundSamples {
    unsigned channels = 1;
    unsigned sampleRate = 44100;
    std::vector<std::int16_t> samples; ///< interleaved
};

/// A low hum, 2 s mono: 55 Hz and three harmonics, swelling once.
[[nodiscard]] SoundSamples makeEngineHum();
/// Rushing air, 1 s mono: low-passed noise with a slow flutter.
[[nodiscard]] SoundSamples makeWhoosh();
/// A quiet pad, 8 s stereo: an A minor chord, each side slightly detuned, swelling twice.
[[nodiscard]] SoundSamples makeAmbient();

/// Writes `sound` to `file` in the format of its extension; false with a reason on failure.
bool writeSoundFile(const std::filesystem::path& file, const SoundSamples& sound, std::string& error);

} // namespace Engine::tools
