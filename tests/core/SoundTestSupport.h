#pragma once
// For the tests of the sound system on real audio: tones made in memory, a session that runs a
// SoundManager into OpenAL Soft's wave writer with real time passing, and the mix read back.

#include "core/SoundManager.h"
#include "support/WaveOutput.h"

#include <SFML/Audio/SoundBuffer.hpp>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace Engine::test {

/// A mono (or, with `stereo`, two-channel, both alike) sine of `frequency` Hz lasting `seconds`.
inline std::unique_ptr<sf::SoundBuffer> toneBuffer(double frequency, double seconds, double amplitude = 0.5,
                                                   bool stereo = false) {
    constexpr unsigned RATE = 44100;
    const unsigned channels = stereo ? 2 : 1;
    const auto frames = static_cast<std::size_t>(seconds * RATE);
    std::vector<sf::Int16> samples(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
        const double v = amplitude * 32767.0 * std::sin(2.0 * 3.14159265358979323846 * frequency * static_cast<double>(i) / RATE);
        for (unsigned c = 0; c < channels; ++c) samples[i * channels + c] = static_cast<sf::Int16>(std::lround(v));
    }
    auto buffer = std::make_unique<sf::SoundBuffer>();
    buffer->loadFromSamples(samples.data(), samples.size(), channels, RATE);
    return buffer;
}

/// Drives `manager` for `seconds` of real time, about every 10 ms: `step(t)` with the time since
/// the start, then the sound phase with the time since the last one.
inline void runFor(epriv::SoundManager& manager, double seconds, const std::function<void(double)>& step = {}) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    for (;;) {
        const Clock::time_point now = Clock::now();
        const double t = std::chrono::duration<double>(now - start).count();
        if (t >= seconds) break;
        if (step) step(t);
        manager.update(std::chrono::duration<double>(now - last).count());
        last = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

/// Opens a sound manager on the wave writer, runs `session` with it, closes the device (the
/// manager and every buffer `session` made must be gone by then) and reads the mix.
inline WaveSound mixOf(const epriv::SoundOptions& options, const std::function<void(epriv::SoundManager&)>& session) {
    WaveOutput::install();
    {
        epriv::SoundManager manager(options);
        if (!manager.enabled()) return WaveSound{0, {}, {}, "the wave writer did not open"};
        session(manager);
    }
    return WaveOutput::read();
}

/// The middle `share` of a span, where a sound has fully started and not yet begun to stop.
inline Span middleOf(const Span& s, double share = 0.6) {
    const auto cut = static_cast<std::size_t>(static_cast<double>(s.size()) * (1.0 - share) / 2.0);
    return {s.begin + cut, s.end - cut};
}

} // namespace Engine::test
