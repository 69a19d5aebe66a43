#include "GameSounds.h"

#include "Noise.h"

#include <SFML/Audio/OutputSoundFile.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Engine::tools {

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr unsigned RATE = 44100;

std::int16_t toSample(double v) { return static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0)); }

double sine(double frequency, double t) { return std::sin(2.0 * PI * frequency * t); }

} // namespace

SoundSamples makeEngineHum() {
    // Every frequency makes whole cycles in 2 s, so the loop has no seam.
    SoundSamples s;
    const std::size_t frames = 2 * RATE;
    s.samples.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / RATE;
        const double swell = 1.0 + 0.15 * sine(0.5, t);
        const double v = 0.30 * sine(55.0, t) + 0.16 * sine(110.0, t) + 0.08 * sine(165.0, t) + 0.04 * sine(220.0, t);
        s.samples[i] = toSample(v * swell);
    }
    return s;
}

SoundSamples makeWhoosh() {
    SoundSamples s;
    const std::size_t frames = RATE;
    const std::size_t fade = RATE / 10;
    // Two one-pole low-passes over white noise, then a high-pass against rumble; F samples more
    // than the loop, to cross-fade its end into its start.
    std::vector<double> y(frames + fade);
    Random random(7);
    double low1 = 0.0, low2 = 0.0, previous = 0.0, high = 0.0;
    const double a = 1.0 - std::exp(-2.0 * PI * 1400.0 / RATE);
    const double h = std::exp(-2.0 * PI * 120.0 / RATE);
    for (std::size_t i = 0; i < y.size(); ++i) {
        const double white = 2.0 * random.unit() - 1.0;
        low1 += a * (white - low1);
        low2 += a * (low1 - low2);
        high = h * (high + low2 - previous);
        previous = low2;
        y[i] = high;
    }
    double peak = 0.0;
    for (const double v : y) peak = std::max(peak, std::abs(v));
    s.samples.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        double v = y[i];
        if (i < fade) {
            const double w = static_cast<double>(i) / fade;
            v = w * y[i] + (1.0 - w) * y[frames + i];
        }
        // Three flutters a second, whole cycles in the loop.
        const double flutter = 0.8 + 0.2 * sine(3.0, static_cast<double>(i) / RATE);
        s.samples[i] = toSample(0.7 * flutter * v / peak);
    }
    return s;
}

SoundSamples makeAmbient() {
    SoundSamples s;
    s.channels = 2;
    const std::size_t frames = 8 * RATE;
    s.samples.resize(frames * 2);
    // Multiples of 1/8 Hz: whole cycles in the 8 s loop.
    const double chord[] = {110.0, 130.75, 165.0, 220.0};
    const double level[] = {0.30, 0.22, 0.20, 0.12};
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / RATE;
        const double swell = 0.75 + 0.25 * sine(0.25, t);
        double left = 0.0, right = 0.0;
        for (int k = 0; k < 4; ++k) {
            left += level[k] * sine(chord[k], t);
            right += level[k] * sine(chord[k] + 0.125 * (k + 1), t);
        }
        s.samples[2 * i] = toSample(0.5 * swell * left);
        s.samples[2 * i + 1] = toSample(0.5 * swell * right);
    }
    return s;
}

bool writeSoundFile(const std::filesystem::path& file, const SoundSamples& sound, std::string& error) {
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    // The Ogg writer takes its stream serial from rand(): seeded, the bytes repeat.
    std::srand(1);
    sf::OutputSoundFile out;
    if (!out.openFromFile(file.string(), sound.sampleRate, sound.channels)) {
        error = "cannot write " + file.string();
        return false;
    }
    out.write(sound.samples.data(), sound.samples.size());
    return true;
}

} // namespace Engine::tools
