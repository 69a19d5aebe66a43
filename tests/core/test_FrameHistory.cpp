// The ring of the last frames' times the timing report draws.
#include "core/FrameHistory.h"

#include <gtest/gtest.h>

using Engine::epriv::FrameHistory;

// An empty history reports a maximum of 0. Index 0 is the oldest frame held, so after recording 1
// to 5 the newest sits at index 4.
TEST(FrameHistory, HoldsTheLatestFramesOldestFirst) {
    FrameHistory history;
    EXPECT_TRUE(history.empty());
    EXPECT_EQ(history.maxMilliseconds(), 0.0f);
    for (int i = 1; i <= 5; ++i) history.record(static_cast<float>(i), 1.0f);
    ASSERT_EQ(history.size(), 5u);
    EXPECT_EQ(history[0].milliseconds, 1.0f);
    EXPECT_EQ(history[4].milliseconds, 5.0f);
    EXPECT_EQ(history.maxMilliseconds(), 5.0f);
}

TEST(FrameHistory, DropsTheOldestOnceFull) {
    FrameHistory history;
    const std::size_t total = FrameHistory::CAPACITY + 37;
    for (std::size_t i = 0; i < total; ++i)
        history.record(static_cast<float>(i), i % 2 == 0 ? 1.0f : 0.5f);
    ASSERT_EQ(history.size(), FrameHistory::CAPACITY);
    for (std::size_t i = 0; i < history.size(); ++i) {
        // The first 37 frames (0 to 36) were overwritten, so slot 0 holds frame 37 and slot i
        // holds frame 37 + i.
        const std::size_t recorded = total - FrameHistory::CAPACITY + i;
        EXPECT_EQ(history[i].milliseconds, static_cast<float>(recorded)) << i;
        EXPECT_EQ(history[i].renderScale, recorded % 2 == 0 ? 1.0f : 0.5f) << i;
    }
    // Times rise with each frame, so the newest is the largest.
    EXPECT_EQ(history.maxMilliseconds(), static_cast<float>(total - 1));
}
