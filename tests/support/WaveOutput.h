#pragma once
// OpenAL Soft's wave writer as the sound tests' output device: `install` writes an alsoft.conf
// with `drivers = wave` and names it in ALSOFT_CONF, so that every device the process opens
// from then on mixes into one WAV file (32-bit float stereo, WAVE_FORMAT_EXTENSIBLE) in real
// time, rewritten from the start each time a device opens. `read` takes the file apart once the
// device has closed, and the helpers measure what was mixed. Call `install` before any OpenAL
// call of the process: OpenAL Soft reads its configuration once.

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace Engine::test {

struct WaveSound {
    unsigned rate = 0;
    std::vector<float> left, right;
    std::string fault; ///< empty when the file was read

    [[nodiscard]] std::size_t frames() const { return left.size(); }
    [[nodiscard]] double seconds() const { return rate ? static_cast<double>(frames()) / rate : 0.0; }
};

class WaveOutput {
public:
    /// The file the mix goes to; made, with its configuration, by the first call.
    static const std::string& install() {
        static const std::string file = [] {
            std::string folder = (std::filesystem::temp_directory_path() / "quorvo-sound-XXXXXX").string();
            if (::mkdtemp(folder.data()) == nullptr) return std::string();
            const std::string wav = folder + "/mix.wav";
            const std::string conf = folder + "/alsoft.conf";
            std::ofstream(conf) << "[general]\ndrivers = wave\n[wave]\nfile = " << wav << "\n";
            ::setenv("ALSOFT_CONF", conf.c_str(), 1);
            return wav;
        }();
        return file;
    }

    /// The mix written by the last device, which must have closed.
    static WaveSound read(const std::string& path = install()) {
        WaveSound sound;
        std::ifstream in(path, std::ios::binary);
        const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto u16 = [&](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8); };
        const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
        if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) {
            sound.fault = "not a WAV file: " + path;
            return sound;
        }
        unsigned channels = 0, bits = 0, tag = 0;
        for (std::size_t at = 12; at + 8 <= b.size();) {
            const std::string id = b.substr(at, 4);
            std::size_t size = u32(at + 4);
            if (id == "fmt ") {
                tag = u16(at + 8);
                channels = u16(at + 10);
                sound.rate = u32(at + 12);
                bits = u16(at + 22);
                if (tag == 0xFFFE) tag = u16(at + 8 + 24);
            } else if (id == "data") {
                // A writer that has not closed yet leaves the size 0: take the rest of the file.
                if (size == 0 || size > b.size() - at - 8) size = b.size() - at - 8;
                if (tag != 3 || bits != 32 || channels != 2) {
                    sound.fault = "not 32-bit float stereo";
                    return sound;
                }
                const std::size_t frames = size / 8;
                sound.left.resize(frames);
                sound.right.resize(frames);
                for (std::size_t i = 0; i < frames; ++i) {
                    std::memcpy(&sound.left[i], b.data() + at + 8 + i * 8, 4);
                    std::memcpy(&sound.right[i], b.data() + at + 12 + i * 8, 4);
                }
                return sound;
            }
            at += 8 + size + (size & 1u);
        }
        sound.fault = "no data chunk";
        return sound;
    }
};

/// Root mean square of `x` over frames [from, to).
inline double rms(const std::vector<float>& x, std::size_t from, std::size_t to) {
    to = std::min(to, x.size());
    if (from >= to) return 0.0;
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

/// A stretch of frames [begin, end).
struct Span {
    std::size_t begin = 0, end = 0;
    [[nodiscard]] std::size_t size() const { return end - begin; }
};

/**
 * @brief The stretches where either channel is heard: runs of 10 ms blocks whose RMS is above
 * `threshold`, joined across gaps shorter than `minGap` blocks.
 */
inline std::vector<Span> heardSpans(const WaveSound& s, double threshold = 1e-3, std::size_t minGap = 3) {
    const std::size_t block = std::max<std::size_t>(s.rate / 100, 1);
    std::vector<Span> spans;
    for (std::size_t at = 0; at + block <= s.frames(); at += block) {
        const bool heard = std::max(rms(s.left, at, at + block), rms(s.right, at, at + block)) > threshold;
        if (!heard) continue;
        if (!spans.empty() && at - spans.back().end <= minGap * block)
            spans.back().end = at + block;
        else
            spans.push_back({at, at + block});
    }
    return spans;
}

/// The frequency of a tone in `x` over [from, to), from the time between its first and last
/// rising zero crossings.
inline double zeroCrossingFrequency(const std::vector<float>& x, std::size_t from, std::size_t to, unsigned rate) {
    to = std::min(to, x.size());
    double first = -1.0, last = -1.0;
    std::size_t count = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            // Where the line between the two samples crosses zero.
            const double t = static_cast<double>(i - 1) + x[i - 1] / static_cast<double>(x[i - 1] - x[i]);
            if (first < 0.0) first = t;
            last = t;
            ++count;
        }
    }
    if (count < 2) return 0.0;
    return static_cast<double>(count - 1) * rate / (last - first);
}

/// The amplitude of the `frequency` component of `x` over [from, to): Goertzel's single bin
/// over a Hann window, so that tones a few bins away leak nothing measurable into it.
inline double toneAmplitude(const std::vector<float>& x, std::size_t from, std::size_t to, double frequency, unsigned rate) {
    to = std::min(to, x.size());
    if (from + 1 >= to) return 0.0;
    constexpr double PI = 3.14159265358979323846;
    const double w = 2.0 * PI * frequency / rate;
    const double c = 2.0 * std::cos(w);
    const double n = static_cast<double>(to - from - 1);
    double s1 = 0.0, s2 = 0.0, weights = 0.0;
    for (std::size_t i = from; i < to; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2.0 * PI * static_cast<double>(i - from) / n);
        weights += hann;
        const double s0 = hann * x[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return 2.0 * std::sqrt(std::max(power, 0.0)) / weights;
}

} // namespace Engine::test
