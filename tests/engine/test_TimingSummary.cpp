/*
 * Feeds known microsecond samples to the frame timing statistics and checks the arithmetic and the
 * one-line report. Phase times are set on the DebugManager, endFrame() closes the frame, and
 * record() then adds it to the summary.
 */
#include "core/DebugManager.h"
#include "engine/TimingSummary.h"

#include <gtest/gtest.h>

using Engine::epriv::TimingSummary;

TEST(TimingSummary, MedianAndNearestRankPercentile) {
    // An even count averages the two middle samples: (10 + 11) / 2 = 10.5. The percentile picks an
    // actual sample: 95% of 20 is rank 19, so the outlier 100 is left out, while 95% of 4 is 3.8,
    // rounded up to rank 4.
    const struct {
        std::vector<std::int64_t> samples;
        double median;
        double p95;
    } cases[] = {
        {{}, 0.0, 0.0},
        {{7}, 7.0, 7.0},
        {{4, 1, 3, 2}, 2.5, 4.0},
        {{5, 1, 4, 2, 3}, 3.0, 5.0},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 100}, 10.5, 19.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(TimingSummary::median(c.samples), c.median);
        EXPECT_DOUBLE_EQ(TimingSummary::percentile(c.samples, 95.0), c.p95);
    }
}

TEST(TimingSummary, LineListsEveryPhaseInMilliseconds) {
    TimingSummary summary;
    Engine::epriv::DebugManager debug;
    for (std::int64_t us : {1000, 3000, 2000}) {
        debug.logicTime = us;
        debug.physicsTime = 10;
        debug.soundTime = 0;
        debug.renderTime = 2 * us;
        debug.displayTime = 500;
        debug.endFrame();
        summary.record(debug);
    }
    // Each pair is median/95th percentile. The total is computed per frame, 3 * us + 510, giving
    // 3510, 9510 and 6510 microseconds, hence 6.510/9.510.
    EXPECT_EQ(summary.text(), "Timing summary: frames=3 logic=2.000/3.000 physics=0.010/0.010 sound=0.000/0.000 "
                              "render=4.000/6.000 display=0.500/0.500 total=6.510/9.510 ms");
}
