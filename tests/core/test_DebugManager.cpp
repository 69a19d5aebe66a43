/*
 * Checks the frame timing arithmetic and the cached text report without a window or a real clock.
 * The tests write phase times in microseconds straight into the fields, and endFrame adds them up
 * and advances the frame counter. Several tests then overwrite that counter, because its value
 * decides whether reportTime rebuilds its text or returns the cached one.
 */
#include "core/DebugManager.h"

#include <gtest/gtest.h>

using Engine::epriv::DebugManager;

namespace {

void setPhases(DebugManager& d, std::int64_t logic, std::int64_t physics, std::int64_t sound, std::int64_t render,
               std::int64_t display) {
    d.logicTime = logic;
    d.physicsTime = physics;
    d.soundTime = sound;
    d.renderTime = render;
    d.displayTime = display;
}

} // namespace

TEST(DebugManager, FirstFrameRunsWithZeroDt) {
    DebugManager d;
    EXPECT_EQ(d.dt(), 0.0);
}

TEST(DebugManager, EndFrameSumsPhasesAccumulatesAndWrapsTheCounter) {
    DebugManager d;
    setPhases(d, 1000, 2000, 3000, 4000, 6667);
    d.endFrame();
    // 1000 + 2000 + 3000 + 4000 + 6667 = 16667 microseconds, which dt() gives in seconds.
    EXPECT_EQ(d.totalTime, 16667);
    EXPECT_DOUBLE_EQ(d.dt(), 0.016667);
    EXPECT_DOUBLE_EQ(d.accumulatedTime, 0.016667);
    const std::uint32_t expectedCounters[] = {1, 2, 3, 0, 1, 2, 3, 0};
    // A fresh object, because the endFrame above has already moved the counter to 1.
    d = DebugManager{};
    for (std::uint32_t expected : expectedCounters) {
        d.endFrame();
        EXPECT_EQ(d.frameCounter, expected);
    }
}

TEST(DebugManager, ReportIsRebuiltOnlyWhenTheCounterReachesThree) {
    DebugManager d;
    // Before the first rebuild the cached text is empty.
    for (std::uint32_t counter : {0u, 1u, 2u}) {
        d.frameCounter = counter;
        EXPECT_EQ(d.reportTime(4), "") << "counter " << counter;
    }
    setPhases(d, 1500, 250, 0, 8000, 2250);
    d.endFrame(); // counter 3 -> wraps to 0 on the next end of frame
    d.frameCounter = 3;
    const std::string built = d.reportTime(4);
    // The total is 1500 + 250 + 0 + 8000 + 2250 = 12000 microseconds, or 12 ms; 1 / 0.012 is 83.3,
    // shown as 83.
    EXPECT_EQ(built, "Update Time:  1.5000 ms\n"
                     "Physics Time: 0.2500 ms\n"
                     "Sounds Time:  0.0000 ms\n"
                     "Render Time:  8.0000 ms\n"
                     "Display Time: 2.2500 ms\n"
                     "Delta Time:   12.0000 ms\n"
                     "FPS: 83");

    // New times do not show until the counter comes round to 3 again.
    setPhases(d, 1, 1, 1, 1, 1);
    d.endFrame();
    for (std::uint32_t counter : {0u, 1u, 2u}) {
        d.frameCounter = counter;
        EXPECT_EQ(d.reportTime(4), built) << "counter " << counter;
    }
    d.frameCounter = 3;
    EXPECT_NE(d.reportTime(4), built);
}

TEST(DebugManager, DecimalsAreStoredAndUsed) {
    DebugManager d;
    setPhases(d, 1234, 0, 0, 0, 0);
    d.endFrame();
    d.frameCounter = 3;
    // 1234 microseconds are 1.234 ms, cut to two decimals; the expected line is 21 characters
    // long, hence the substr.
    EXPECT_EQ(d.reportTime(2).substr(0, 21), "Update Time:  1.23 ms");
    EXPECT_EQ(d.decimals, 2u);
}

TEST(DebugManager, ZeroOutputFrequencyRebuildsEveryCall) {
    DebugManager d;
    d.outputFrequency = 0;
    setPhases(d, 1000, 0, 0, 0, 0);
    // Set by hand because no endFrame runs here to add up the phases.
    d.totalTime = 1000;
    EXPECT_NE(d.reportTime(1).find("Update Time:  1.0 ms"), std::string::npos);
    d.logicTime = 2000;
    EXPECT_NE(d.reportTime(1).find("Update Time:  2.0 ms"), std::string::npos);
}

// With no endFrame the total stays 0, so the frame rate cannot come from a plain division by it.
TEST(DebugManager, ZeroTotalTimeReportsZeroFps) {
    DebugManager d;
    d.frameCounter = 3;
    EXPECT_NE(d.reportTime(4).find("\nFPS: 0"), std::string::npos);
}
