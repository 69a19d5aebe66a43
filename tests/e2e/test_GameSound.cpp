// The game's sound, heard for real: the built game runs with OpenAL Soft's wave writer as its
// output device (a 32-bit float stereo WAV, mixed in real time), with --sound-log naming every
// play. The mix must never fall silent once the hum has started, and its high frequencies (the
// whoosh of the stars; the hum and the music lie below 300 Hz) must rise while a star passes and
// stay low while none does. Also: no device, --no-sound, --volume, and M.

#include "support/ProcessRun.h"
#include "support/TempDirectory.h"
#include "support/WaveOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Engine::test::WaveSound;

struct SoundRun {
    Engine::test::ProcessRun process;
    WaveSound mix;
    std::string log;
};

// Runs the game for `frames` frames in a 160 x 120 window with its sound going to a WAV file.
SoundRun playWithWaveOutput(const Engine::test::TempDirectory& dir, unsigned frames, const std::string& extra = "",
                            const std::string& script = "") {
    const std::string wav = (dir / "mix.wav").string();
    const std::string conf = (dir / "alsoft.conf").string();
    const std::string log = (dir / "sound.log").string();
    std::ofstream(conf) << "[general]\ndrivers = wave\n[wave]\nfile = " << wav << "\n";
    std::string arguments = "console --seed=1 --fixed-dt=0.0166 --window-size=160x120 --frames=" + std::to_string(frames) +
                            " --sound-log=" + log + " " + extra;
    if (!script.empty()) {
        std::ofstream((dir / "keys.txt").string()) << script;
        arguments += " --input-script=" + (dir / "keys.txt").string();
    }
    SoundRun run;
    run.process = Engine::test::runInFolder(
        QUORVO_BINARY_DIR, "ALSOFT_DRIVERS=wave ALSOFT_CONF='" + conf + "' '" QUORVO_GAME_BINARY "' " + arguments);
    run.mix = Engine::test::WaveOutput::read(wav);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    run.log = text.str();
    return run;
}

struct Interval {
    double begin = 0.0, end = 0.0;
};

// The stretches in which at least one whoosh played, from the sound log ("T start NAME VOICE").
std::vector<Interval> whooshIntervals(const std::string& log, double runEnd) {
    std::vector<std::pair<double, int>> edges;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        double t = 0.0;
        std::string what, name;
        fields >> t >> what >> name;
        if (name.find("whoosh") == std::string::npos) continue;
        edges.emplace_back(t, what == "start" ? 1 : -1);
    }
    std::stable_sort(edges.begin(), edges.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Interval> intervals;
    int playing = 0;
    for (const auto& [t, step] : edges) {
        if (playing == 0 && step > 0) intervals.push_back({t, runEnd});
        playing += step;
        if (playing == 0 && !intervals.empty()) intervals.back().end = t;
    }
    return intervals;
}

// The loudness of the high frequencies over [from, to) seconds: the RMS of the left channel's
// sample-to-sample difference (a gain of 0.03 at 220 Hz, 0.14 at 1 kHz).
double highLoudness(const WaveSound& mix, double from, double to) {
    const auto a = static_cast<std::size_t>(std::max(from, 0.0) * mix.rate) + 1;
    const auto b = std::min(static_cast<std::size_t>(to * mix.rate), mix.frames());
    if (a >= b) return 0.0;
    double sum = 0.0;
    for (std::size_t i = a; i < b; ++i) {
        const double d = static_cast<double>(mix.left[i]) - mix.left[i - 1];
        sum += d * d;
    }
    return std::sqrt(sum / static_cast<double>(b - a));
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace

TEST(GameSound, TheMixIsNeverSilentAndItsWhooshFollowsThePassingStars) {
    Engine::test::TempDirectory dir{"game-sound-"};
    const SoundRun run = playWithWaveOutput(dir, 300);
    ASSERT_EQ(run.process.exitCode, 0) << run.process.output;
    ASSERT_EQ(run.mix.fault, "") << run.process.output;
    ASSERT_TRUE(contains(run.log, " start data/Sounds/engine_hum.wav ")) << run.log;
    ASSERT_TRUE(contains(run.log, " start data/Sounds/ambient.ogg ")) << run.log;

    // From 0.1 s after the hum started to 0.1 s before the end: every 50 ms block is heard.
    const double humStart = std::stod(run.log.substr(0, run.log.find(' ')));
    const double end = run.mix.seconds();
    ASSERT_GT(end, humStart + 2.0);
    for (double t = humStart + 0.1; t + 0.05 < end - 0.1; t += 0.05) {
        const auto a = static_cast<std::size_t>(t * run.mix.rate), b = static_cast<std::size_t>((t + 0.05) * run.mix.rate);
        ASSERT_GT(Engine::test::rms(run.mix.left, a, b) + Engine::test::rms(run.mix.right, a, b), 0.01) << "silent at " << t << " s";
    }

    // The whoosh: loud while stars pass, quiet between them. Quiet stretches are taken 0.15 s
    // inside the gaps between whooshes (the mixer's latency, which grows on a loaded machine).
    const std::vector<Interval> whooshes = whooshIntervals(run.log, end);
    ASSERT_GE(whooshes.size(), 2u) << run.log;
    double quietSum = 0.0, quietSeconds = 0.0;
    double previousEnd = humStart;
    for (const Interval& w : whooshes) {
        if (w.begin - previousEnd > 0.4) {
            quietSum += highLoudness(run.mix, previousEnd + 0.15, w.begin - 0.15) * (w.begin - previousEnd - 0.3);
            quietSeconds += w.begin - previousEnd - 0.3;
        }
        previousEnd = w.end;
    }
    ASSERT_GT(quietSeconds, 0.3) << run.log;
    const double quiet = quietSum / quietSeconds;
    std::size_t loud = 0;
    double weakest = 1e9;
    for (const Interval& w : whooshes) {
        if (w.end - w.begin < 0.3) continue;
        // The loudest 100 ms of the pass.
        double peak = 0.0;
        for (double t = w.begin; t + 0.1 <= w.end; t += 0.05) peak = std::max(peak, highLoudness(run.mix, t, t + 0.1));
        EXPECT_GT(peak, 3.0 * quiet) << "whoosh from " << w.begin << " s to " << w.end << " s";
        weakest = std::min(weakest, peak / quiet);
        ++loud;
    }
    EXPECT_GE(loud, 2u);
    std::cout << "quiet high-frequency loudness " << quiet << " over " << quietSeconds << " s; " << whooshes.size()
              << " whoosh stretches, the weakest pass peaking at " << weakest << " times it" << std::endl;
}

TEST(GameSound, MutePressedWithMSilencesTheRestOfTheRun) {
    Engine::test::TempDirectory dir{"game-mute-"};
    const SoundRun run = playWithWaveOutput(dir, 150, "", "60 press M\n61 release M\n");
    ASSERT_EQ(run.process.exitCode, 0) << run.process.output;
    ASSERT_EQ(run.mix.fault, "");
    const std::vector<Engine::test::Span> spans = Engine::test::heardSpans(run.mix, 1e-6, 1);
    ASSERT_EQ(spans.size(), 1u);
    // Heard from the start, then silent to the last bit for the rest (over a second of it).
    EXPECT_GT(static_cast<double>(run.mix.frames() - spans[0].end) / run.mix.rate, 1.0);
}

TEST(GameSound, VolumeZeroIsSilentAndOutOfRangeIsRefused) {
    Engine::test::TempDirectory dir{"game-volume-"};
    const SoundRun run = playWithWaveOutput(dir, 30, "--volume=0");
    ASSERT_EQ(run.process.exitCode, 0) << run.process.output;
    ASSERT_EQ(run.mix.fault, "");
    EXPECT_GT(run.mix.seconds(), 0.2);
    EXPECT_TRUE(Engine::test::heardSpans(run.mix, 1e-7).empty());
    const Engine::test::ProcessRun refused = Engine::test::runInFolder(QUORVO_BINARY_DIR, "'" QUORVO_GAME_BINARY "' --volume=101");
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(contains(refused.output, "invalid value in '--volume=101': expected a whole number from 0 to 100")) << refused.output;
}

TEST(GameSound, WithoutADeviceTheGamePlaysOnWithOneLine) {
    // ALSOFT_DRIVERS=none leaves OpenAL Soft no output, as on a machine without a sound card.
    const Engine::test::ProcessRun run = Engine::test::runInFolder(
        QUORVO_BINARY_DIR, "ALSOFT_DRIVERS=none '" QUORVO_GAME_BINARY "' console --seed=1 --fixed-dt=0.0166 "
                           "--window-size=64x48 --frames=30");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::size_t soundLines = 0;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        soundLines += contains(line, "Sound") || contains(line, "ALSA") || contains(line, "AL lib") ? 1 : 0;
        EXPECT_FALSE(contains(line, "(Sound) ")) << "a sound file was read: " << line;
    }
    EXPECT_EQ(soundLines, 1u) << run.output;
    EXPECT_TRUE(contains(run.output, "Sound: no audio output device was found; the game plays on without sound.\n"))
        << run.output;
}

TEST(GameSound, NoSoundOpensNoDeviceAndSaysNothing) {
    Engine::test::TempDirectory dir{"game-nosound-"};
    const SoundRun run = playWithWaveOutput(dir, 30, "--no-sound");
    EXPECT_EQ(run.process.exitCode, 0) << run.process.output;
    EXPECT_FALSE(contains(run.process.output, "Sound")) << run.process.output;
    EXPECT_FALSE(std::filesystem::exists(dir / "mix.wav")); // the wave writer never opened
    EXPECT_EQ(run.log, "");
}
