#pragma once
// Sound files for the tests, written with SFML's encoders (no device needed): a sine tone as
// WAV, Ogg Vorbis or FLAC (by the file's extension), and the bytes of a file.

#include <SFML/Audio/OutputSoundFile.hpp>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace Engine::test {

/// Writes a sine of `frequency` Hz lasting `seconds` at 44.1 kHz; false when SFML cannot.
inline bool writeTone(const std::string& path, double frequency, double seconds, unsigned channels = 1,
                      double amplitude = 0.5) {
    constexpr unsigned RATE = 44100;
    sf::OutputSoundFile file;
    if (!file.openFromFile(path, RATE, channels)) return false;
    const auto frames = static_cast<std::size_t>(seconds * RATE);
    std::vector<sf::Int16> samples(frames * channels);
    for (std::size_t i = 0; i < frames; ++i)
        for (unsigned c = 0; c < channels; ++c)
            samples[i * channels + c] = static_cast<sf::Int16>(std::lround(
                amplitude * 32767.0 * std::sin(2.0 * 3.14159265358979323846 * frequency * static_cast<double>(i) / RATE)));
    file.write(samples.data(), samples.size());
    return true;
}

inline std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace Engine::test
