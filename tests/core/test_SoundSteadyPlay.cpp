// A steady frame that plays sounds takes no heap block: the voices are pooled, and a voice that
// has played a buffer once plays it again without binding it anew (binding inserts into a set
// inside SFML). The binary counts every heap
// allocation of its process (the OpenAL mixer's own thread is counted apart).

#include "SoundTestSupport.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

using namespace Engine;
using namespace Engine::epriv;

TEST(SoundSteadyPlay, PlayingAndUpdatingTakesNoHeapBlockOnTheMainThread) {
    bench::markMainThread();
    test::WaveOutput::install();
    // Room in the budget, as in a game: a free voice bound to the buffer is there when it plays.
    SoundManager m(SoundOptions{true, 1.0f, 16, 1});
    ASSERT_TRUE(m.enabled());
    const auto a = test::toneBuffer(440.0, 0.03), b = test::toneBuffer(660.0, 0.03);
    m.setListener({0, 0, 0}, {0, 0, -1}, {0, 1, 0});
    std::uint32_t anchorStep = 0;
    m.setAnchorResolver([&](std::uint32_t, glm::vec3& p) {
        p = glm::vec3(0.0f, 0.0f, -100.0f + static_cast<float>(anchorStep));
        return true;
    });
    // Each frame: two plays (one placed and anchored, one queued), a sound phase. The first frames
    // bind the buffers to the voices; after them the frames are steady.
    SoundQueue& queue = m.addQueue(true);
    queue.add(*b, 0.01);
    int plays = 0;
    const auto frame = [&](int i) {
        VoiceSettings s;
        s.positional = true;
        s.anchor = 1;
        s.volume = 0.1f + 0.05f * static_cast<float>(i % 10);
        plays += m.play(*a, s) ? 1 : 0;
        plays += m.play(*b, VoiceSettings{}) ? 1 : 0;
        ++anchorStep;
        m.update(0.016);
        // As long as a frame: the 30 ms tones end after about two, and free their voices.
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    };
    for (int i = 0; i < 30; ++i) frame(i);
    const bench::AllocationCount before = bench::allocationCount();
    plays = 0;
    for (int i = 0; i < 100; ++i) frame(i);
    const bench::AllocationCount used = bench::allocationCount() - before;
    EXPECT_EQ(used.mainThread, 0u) << used.mainThreadBytes << " bytes";
    // Every play got a voice (a free one, bound to its buffer since the first frames).
    EXPECT_EQ(plays, 200);
}
