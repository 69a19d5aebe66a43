// A steady frame that plays sounds takes no heap block: the voices are pooled, and a voice that
// has played a buffer once plays it again without binding it anew (binding inserts into a set
// inside SFML). The binary counts every heap
// allocation of its process (the OpenAL mixer's own thread is counted apart).

#include "SoundTestSupport.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <array>

using namespace Engine;
using namespace Engine::epriv;

TEST(SoundSteadyPlay, PlayingAndUpdatingTakesNoHeapBlockOnTheMainThread) {
    bench::markMainThread();
    test::WaveOutput::install();
    SoundManager m(SoundOptions{true, 1.0f, 8, 1});
    ASSERT_TRUE(m.enabled());
    const auto a = test::toneBuffer(440.0, 1.0), b = test::toneBuffer(660.0, 1.0);
    m.setListener({0, 0, 0}, {0, 0, -1}, {0, 1, 0});
    std::uint32_t anchorStep = 0;
    m.setAnchorResolver([&](std::uint32_t, glm::vec3& p) {
        p = glm::vec3(0.0f, 0.0f, -100.0f + static_cast<float>(anchorStep));
        return true;
    });
    // Each frame plays two sounds (one placed and following an anchor) and stops the two of two
    // frames before, as a game starts and ends sounds; then the sound phase. The first frames
    // bind the buffers to the voices; after them the frames are steady.
    std::array<VoiceId, 6> ids{};
    int plays = 0;
    const auto frame = [&](int i) {
        const std::size_t slot = static_cast<std::size_t>(i % 3) * 2;
        m.stop(ids[slot]);
        m.stop(ids[slot + 1]);
        VoiceSettings s;
        s.positional = true;
        s.anchor = 1;
        s.volume = 0.1f + 0.05f * static_cast<float>(i % 10);
        ids[slot] = m.play(*a, s);
        ids[slot + 1] = m.play(*b, VoiceSettings{});
        plays += (ids[slot] ? 1 : 0) + (ids[slot + 1] ? 1 : 0);
        ++anchorStep;
        m.update(0.016);
    };
    for (int i = 0; i < 10; ++i) frame(i);
    plays = 0;
    const bench::AllocationCount before = bench::allocationCount();
    for (int i = 0; i < 300; ++i) frame(i);
    const bench::AllocationCount used = bench::allocationCount() - before;
    EXPECT_EQ(used.mainThread, 0u) << used.mainThreadBytes << " bytes";
    // Every play got a voice, one bound to its buffer since the first frames.
    EXPECT_EQ(plays, 600);
    EXPECT_EQ(m.playingCount(), 6u);
}
