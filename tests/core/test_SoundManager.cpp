// The sound manager on real audio: every case mixes through OpenAL Soft into its wave writer
// (32-bit float stereo, 44.1 kHz, in real time) and reads the mix back. Tolerances are stated
// beside each check. A change made at a moment of real time (a pause, a delay that ends) lands
// in the mix within TIMING of where it belongs: the 10 ms step, the mixer's period of about
// 23 ms, and on a loaded machine the mixer running late and catching up in one burst.

#include "SoundTestSupport.h"

#include "core/SoundMath.h"

#include <gtest/gtest.h>

#include <array>
#include <iostream>

using namespace Engine;
using namespace Engine::epriv;
using Engine::test::Span;

namespace {

constexpr double TIMING = 0.08; // seconds

// The heard stretch of a session that should hold one sound; fails the test when there is none.
Span onlySpan(const test::WaveSound& mix) {
    const std::vector<Span> spans = test::heardSpans(mix);
    EXPECT_EQ(spans.size(), 1u);
    return spans.empty() ? Span{} : test::middleOf(spans.front());
}

// A looping 440 Hz tone placed as `settings` say, heard for 0.4 s by a listener at the origin
// looking along `forward`.
test::WaveSound placedTone(VoiceSettings settings, const glm::vec3& forward = {0, 0, -1}) {
    return test::mixOf({}, [&](SoundManager& m) {
        m.setListener({0, 0, 0}, forward, {0, 1, 0});
        const auto tone = test::toneBuffer(440.0, 1.0);
        settings.positional = true;
        settings.loop = true;
        EXPECT_TRUE(m.play(*tone, settings));
        test::runFor(m, 0.4);
    });
}

VoiceSettings at(const glm::vec3& position, float minDistance = 1.0f) {
    VoiceSettings s;
    s.position = position;
    s.minDistance = minDistance;
    return s;
}

struct SideCase {
    const char* name;
    glm::vec3 position, forward;
    int louder; // -1 left, +1 right, 0 alike
};

const SideCase kSideCases[] = {
    {"to the right", {5, 0, 0}, {0, 0, -1}, +1},
    {"to the left", {-5, 0, 0}, {0, 0, -1}, -1},
    {"in front", {0, 0, -5}, {0, 0, -1}, 0},
    {"to the right, camera turned round", {5, 0, 0}, {0, 0, 1}, -1},
    {"to the left, camera turned round", {-5, 0, 0}, {0, 0, 1}, +1},
};

} // namespace

TEST(SoundManager, PlacedSoundIsHeardFromItsSide) {
    for (const SideCase& c : kSideCases) {
        SCOPED_TRACE(c.name);
        const test::WaveSound mix = placedTone(at(c.position), c.forward);
        ASSERT_EQ(mix.fault, "");
        const Span s = onlySpan(mix);
        const double left = test::rms(mix.left, s.begin, s.end);
        const double right = test::rms(mix.right, s.begin, s.end);
        ASSERT_GT(left + right, 0.05);
        std::cout << c.name << ": left " << left << ", right " << right << " RMS" << std::endl;
        if (c.louder > 0) {
            EXPECT_GT(right, 4.0 * left) << "left " << left << " right " << right;
        } else if (c.louder < 0) {
            EXPECT_GT(left, 4.0 * right) << "left " << left << " right " << right;
        } else {
            EXPECT_NEAR(left / right, 1.0, 0.02); // in front: both channels within 2 %
        }
    }
}

TEST(SoundManager, PlacedSoundFallsOffByTheAttenuationRule) {
    // Minimum distance 10, roll-off 1: full at 5, half at 20, a quarter at 40. RMS within 3 %.
    const std::array<float, 3> distances = {5.0f, 20.0f, 40.0f};
    std::array<double, 3> loudness{};
    for (std::size_t i = 0; i < distances.size(); ++i) {
        const test::WaveSound mix = placedTone(at({0, 0, -distances[i]}, 10.0f));
        ASSERT_EQ(mix.fault, "");
        const Span s = onlySpan(mix);
        loudness[i] = test::rms(mix.left, s.begin, s.end) + test::rms(mix.right, s.begin, s.end);
    }
    ASSERT_GT(loudness[0], 0.05);
    std::cout << "loudness at 20 and 40 units: " << loudness[1] / loudness[0] << " and " << loudness[2] / loudness[0]
              << " of that at 5" << std::endl;
    EXPECT_NEAR(loudness[1] / loudness[0], distanceGain(20.0f, 10.0f, 1.0f), 0.03 * 0.5);
    EXPECT_NEAR(loudness[2] / loudness[0], distanceGain(40.0f, 10.0f, 1.0f), 0.03 * 0.25);
    EXPECT_NEAR(loudness[2] / loudness[1], 0.5, 0.03 * 0.5);
}

namespace {

struct DopplerCase {
    const char* name;
    glm::vec3 sourceVelocity;   // as set, unanchored
    glm::vec3 anchorVelocity;   // the anchor's motion, measured by the manager
    glm::vec3 listenerVelocity; // the listener's motion, measured by the manager
    double expectedFactor;
};

constexpr float C = DEFAULT_SPEED_OF_SOUND;

// The source starts 50 units in front of the listener (-z), inside its minimum distance of 200.
const DopplerCase kDopplerCases[] = {
    {"source approaching at 0.2 c", {0, 0, 0.2f * C}, {}, {}, 1.0 / 0.8},
    {"source receding at 0.2 c", {0, 0, -0.2f * C}, {}, {}, 1.0 / 1.2},
    {"anchored source approaching at 0.1 c", {}, {0, 0, 0.1f * C}, {}, 1.0 / 0.9},
    {"listener approaching at 0.1 c", {}, {}, {0, 0, -0.1f * C}, 1.1},
    {"listener receding at 0.1 c", {}, {}, {0, 0, 0.1f * C}, 0.9},
};

} // namespace

TEST(SoundManager, MovingSourcesAndListenersShiftThePitchByTheDopplerRule) {
    for (const DopplerCase& c : kDopplerCases) {
        SCOPED_TRACE(c.name);
        const glm::vec3 start(0, 0, -50);
        double elapsed = 0.0;
        const test::WaveSound mix = test::mixOf({}, [&](SoundManager& m) {
            const auto tone = test::toneBuffer(440.0, 1.0);
            m.setAnchorResolver([&](std::uint32_t, glm::vec3& p) {
                p = start + c.anchorVelocity * static_cast<float>(elapsed);
                return true;
            });
            m.setListener({0, 0, 0}, {0, 0, -1}, {0, 1, 0});
            VoiceSettings s = at(start, 200.0f);
            s.positional = s.loop = true;
            s.velocity = c.sourceVelocity;
            if (c.anchorVelocity != glm::vec3(0.0f)) s.anchor = 1;
            const VoiceId id = m.play(*tone, s);
            ASSERT_TRUE(id);
            test::runFor(m, 0.5, [&](double t) {
                elapsed = t; // what the sound phase that follows will see, at the time it measures
                m.setListener(c.listenerVelocity * static_cast<float>(t), {0, 0, -1}, {0, 1, 0});
            });
            EXPECT_NEAR(m.dopplerFactor(id), c.expectedFactor, 0.002);
        });
        ASSERT_EQ(mix.fault, "");
        const std::vector<Span> spans = test::heardSpans(mix);
        ASSERT_EQ(spans.size(), 1u);
        // The second half of the sound: the measured velocities have settled after one phase.
        const Span s{spans[0].begin + spans[0].size() / 2, spans[0].end - mix.rate / 50};
        const double frequency = test::zeroCrossingFrequency(mix.left, s.begin, s.end, mix.rate);
        std::cout << c.name << ": " << frequency << " Hz, expected " << 440.0 * c.expectedFactor << std::endl;
        // Within 0.5 % of 440 Hz times the rule's factor.
        EXPECT_NEAR(frequency, 440.0 * c.expectedFactor, 0.005 * 440.0 * c.expectedFactor);
    }
}

TEST(SoundManager, StereoSoundPlaysUnplacedAsItIs) {
    // A stereo tone "to the right" stays in both channels alike.
    const test::WaveSound mix = test::mixOf({}, [](SoundManager& m) {
        const auto tone = test::toneBuffer(440.0, 1.0, 0.5, true);
        VoiceSettings s = at({5, 0, 0});
        s.positional = s.loop = true;
        ASSERT_TRUE(m.play(*tone, s));
        test::runFor(m, 0.3);
    });
    ASSERT_EQ(mix.fault, "");
    const Span s = onlySpan(mix);
    EXPECT_NEAR(test::rms(mix.left, s.begin, s.end) / test::rms(mix.right, s.begin, s.end), 1.0, 0.02);
}

TEST(SoundManager, QueuePlaysItsSoundsInOrderWithTheirDelays) {
    // 440 Hz for 0.2 s after 0.1 s, then 880 Hz for 0.2 s after 0.3 s more, then 660 Hz at once.
    bool finished = false;
    const test::WaveSound mix = test::mixOf({}, [&](SoundManager& m) {
        const auto a = test::toneBuffer(440.0, 0.2), b = test::toneBuffer(880.0, 0.2), c = test::toneBuffer(660.0, 0.2);
        SoundQueue& queue = m.addQueue();
        queue.add(*a, 0.1);
        queue.add(*b, 0.3);
        queue.add(*c, 0.35);
        test::runFor(m, 1.6);
        finished = queue.finished();
    });
    ASSERT_EQ(mix.fault, "");
    EXPECT_TRUE(finished);
    const std::vector<Span> spans = test::heardSpans(mix);
    ASSERT_EQ(spans.size(), 3u);
    const std::array<double, 3> frequencies = {440.0, 880.0, 660.0};
    const std::array<double, 2> gaps = {0.3, 0.35};
    for (std::size_t i = 0; i < spans.size(); ++i) {
        SCOPED_TRACE(i);
        const Span s = test::middleOf(spans[i]);
        EXPECT_NEAR(test::zeroCrossingFrequency(mix.left, s.begin, s.end, mix.rate), frequencies[i], 0.01 * frequencies[i]);
        // Each sound lasts 0.2 s, within 20 ms.
        EXPECT_NEAR(static_cast<double>(spans[i].size()) / mix.rate, 0.2, 0.02);
        if (i > 0) {
            EXPECT_NEAR(static_cast<double>(spans[i].begin - spans[i - 1].end) / mix.rate, gaps[i - 1], TIMING);
        }
    }
}

TEST(SoundManager, LoopingQueueStartsOverAfterItsLastSound) {
    const test::WaveSound mix = test::mixOf({}, [](SoundManager& m) {
        const auto a = test::toneBuffer(440.0, 0.15), b = test::toneBuffer(880.0, 0.15);
        SoundQueue& queue = m.addQueue(true);
        queue.add(*a, 0.1);
        queue.add(*b, 0.15);
        test::runFor(m, 1.2);
        EXPECT_FALSE(queue.finished());
    });
    ASSERT_EQ(mix.fault, "");
    const std::vector<Span> spans = test::heardSpans(mix);
    ASSERT_GE(spans.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Span s = test::middleOf(spans[i]);
        const double expected = i % 2 == 0 ? 440.0 : 880.0;
        EXPECT_NEAR(test::zeroCrossingFrequency(mix.left, s.begin, s.end, mix.rate), expected, 0.01 * expected);
    }
}

TEST(SoundManager, PauseGivesSilenceAndResumeContinuesWhereItStopped) {
    // A 0.6 s tone, paused from 0.25 s to 0.65 s: heard for 0.25 s, silent 0.4 s, heard for the
    // remaining 0.35 s (a restart would make that 0.6 s).
    const test::WaveSound mix = test::mixOf({}, [](SoundManager& m) {
        const auto tone = test::toneBuffer(440.0, 0.6);
        ASSERT_TRUE(m.play(*tone, {}));
        test::runFor(m, 1.3, [&](double t) { m.setPaused(t >= 0.25 && t < 0.65); });
    });
    ASSERT_EQ(mix.fault, "");
    const std::vector<Span> spans = test::heardSpans(mix);
    ASSERT_EQ(spans.size(), 2u);
    const double first = static_cast<double>(spans[0].size()) / mix.rate;
    const double gap = static_cast<double>(spans[1].begin - spans[0].end) / mix.rate;
    const double second = static_cast<double>(spans[1].size()) / mix.rate;
    EXPECT_NEAR(gap, 0.4, TIMING);
    EXPECT_NEAR(first + second, 0.6, 0.03); // samples, not moments: within 30 ms
    EXPECT_NEAR(second, 0.35, TIMING);
}

TEST(SoundManager, PausedQueueWaitsWithTheGame) {
    // A marker at once, then a queue sound after 0.4 s; a pause of 0.5 s within that delay moves
    // it to 0.9 s after the marker.
    const test::WaveSound mix = test::mixOf({}, [](SoundManager& m) {
        const auto marker = test::toneBuffer(1000.0, 0.05), tone = test::toneBuffer(440.0, 0.1);
        ASSERT_TRUE(m.play(*marker, {}));
        m.addQueue().add(*tone, 0.4);
        test::runFor(m, 1.3, [&](double t) { m.setPaused(t >= 0.1 && t < 0.6); });
    });
    ASSERT_EQ(mix.fault, "");
    const std::vector<Span> spans = test::heardSpans(mix);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_NEAR(static_cast<double>(spans[1].begin - spans[0].begin) / mix.rate, 0.9, TIMING);
}

TEST(SoundManager, MuteGivesSilenceAndUnmuteBringsTheSoundBack) {
    const test::WaveSound mix = test::mixOf({}, [](SoundManager& m) {
        const auto tone = test::toneBuffer(440.0, 1.0);
        VoiceSettings s;
        s.loop = true;
        ASSERT_TRUE(m.play(*tone, s));
        test::runFor(m, 0.9, [&](double t) { m.setMuted(t >= 0.3 && t < 0.6); });
    });
    ASSERT_EQ(mix.fault, "");
    const std::vector<Span> spans = test::heardSpans(mix, 1e-4);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_NEAR(static_cast<double>(spans[1].begin - spans[0].end) / mix.rate, 0.3, TIMING);
    // The muted stretch is silent to the last bit: below 1e-6 RMS.
    const Span muted = test::middleOf({spans[0].end, spans[1].begin});
    EXPECT_LT(test::rms(mix.left, muted.begin, muted.end) + test::rms(mix.right, muted.begin, muted.end), 1e-6);
}

namespace {

struct VolumeCase {
    const char* name;
    float master, effects, music;
    SoundCategory category;
    double expected; // relative to everything at full volume
};

const VolumeCase kVolumeCases[] = {
    {"all full", 1.0f, 1.0f, 1.0f, SoundCategory::Effects, 1.0},
    {"master half", 0.5f, 1.0f, 1.0f, SoundCategory::Effects, 0.5},
    {"master and effects half", 0.5f, 0.5f, 1.0f, SoundCategory::Effects, 0.25},
    {"music half, an effect", 1.0f, 1.0f, 0.5f, SoundCategory::Effects, 1.0},
    {"music half, music", 1.0f, 1.0f, 0.5f, SoundCategory::Music, 0.5},
};

} // namespace

TEST(SoundManager, VolumesMultiply) {
    double full = 0.0;
    for (const VolumeCase& c : kVolumeCases) {
        SCOPED_TRACE(c.name);
        SoundOptions options;
        options.masterVolume = c.master;
        const test::WaveSound mix = test::mixOf(options, [&](SoundManager& m) {
            m.setEffectsVolume(c.effects);
            m.setMusicVolume(c.music);
            const auto tone = test::toneBuffer(440.0, 1.0);
            VoiceSettings s;
            s.loop = true;
            s.category = c.category;
            ASSERT_TRUE(m.play(*tone, s));
            test::runFor(m, 0.3);
        });
        ASSERT_EQ(mix.fault, "");
        const Span s = onlySpan(mix);
        const double loudness = test::rms(mix.left, s.begin, s.end);
        if (full == 0.0) full = loudness;
        // Within 2 %.
        EXPECT_NEAR(loudness / full, c.expected, 0.02 * c.expected);
    }
}

TEST(SoundManager, VoiceBudgetHoldsAndTheLoudestStay) {
    // Eight looping tones, 300 to 1000 Hz, of volume 0.2 to 0.9 in that order, asked for in a
    // mixed order of four voices: the four loudest play, the others are stolen or refused.
    std::array<VoiceId, 8> ids{};
    std::size_t playing = 0;
    const test::WaveSound mix = test::mixOf(SoundOptions{true, 1.0f, 4, 1}, [&](SoundManager& m) {
        std::vector<std::unique_ptr<sf::SoundBuffer>> tones;
        for (int i = 0; i < 8; ++i) tones.push_back(test::toneBuffer(300.0 + 100.0 * i, 1.0, 0.1));
        for (const int i : {3, 7, 0, 5, 1, 6, 2, 4}) {
            VoiceSettings s;
            s.loop = true;
            s.volume = 0.2f + 0.1f * static_cast<float>(i);
            ids[static_cast<std::size_t>(i)] = m.play(*tones[static_cast<std::size_t>(i)], s);
            m.update(0.0);
        }
        playing = m.playingCount();
        for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(m.isPlaying(ids[i]), i >= 4) << i;
        test::runFor(m, 0.4);
    });
    ASSERT_EQ(mix.fault, "");
    EXPECT_EQ(playing, 4u);
    const Span s = onlySpan(mix);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const double amplitude = test::toneAmplitude(mix.left, s.begin, s.end, 300.0 + 100.0 * i, mix.rate);
        // Heard: about 0.1 x volume x 0.7 (the centre's pan); not heard: below 1 % of that.
        if (i >= 4) {
            EXPECT_GT(amplitude, 0.02);
        } else {
            EXPECT_LT(amplitude, 0.0005);
        }
    }
}

TEST(SoundManager, StoppedAndEndedPlaysLeaveTheirIdsStale) {
    test::mixOf({}, [](SoundManager& m) {
        const auto tone = test::toneBuffer(440.0, 0.05);
        const VoiceId stopped = m.play(*tone, {});
        const VoiceId ended = m.play(*tone, {});
        ASSERT_TRUE(stopped && ended);
        m.stop(stopped);
        EXPECT_FALSE(m.isPlaying(stopped));
        EXPECT_TRUE(m.isPlaying(ended));
        test::runFor(m, 0.2);
        EXPECT_FALSE(m.isPlaying(ended));
        EXPECT_EQ(m.playingCount(), 0u);
        // A new play on the freed voice gets a new id; the old one stays stale.
        const VoiceId again = m.play(*tone, {});
        EXPECT_TRUE(m.isPlaying(again));
        EXPECT_FALSE(again == stopped || again == ended);
        EXPECT_FALSE(m.isPlaying(stopped));
    });
}

TEST(SoundManager, SoundOffMakesEveryCallANoOp) {
    // With sound off the manager makes no voice, and so never opens the device.
    SoundManager m(SoundOptions{false, 1.0f, 8, 1});
    EXPECT_FALSE(m.enabled());
    EXPECT_TRUE(m.sounds.empty());
    m.setListener({1, 2, 3}, {0, 0, -1}, {0, 1, 0});
    m.setMuted(true);
    m.setPaused(true);
    m.update(0.016);
    EXPECT_FALSE(m.playStream("/no/such/file.ogg", {}));
    EXPECT_EQ(m.playingCount(), 0u);
}
