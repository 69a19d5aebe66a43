// The dynamic resolution controller driven by made-up frame times: a frame costs a fixed part
// plus a part that grows with its pixels (the square of the scale), times a per-frame factor
// that makes the series steady, spiky, drifting or alternating.
#include "render/DynamicResolution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using Engine::epriv::DynamicResolution;

namespace {

constexpr double TARGET_FPS = 30.0;
constexpr double BUDGET = 0.95 / TARGET_FPS; // 31.67 ms

/// The load of frame `i`: seconds at scale 1 of the fixed and of the per-pixel part, and a
/// factor on the whole frame.
struct Load {
    double fixed = 0.004;
    double pixels = 0.030;
    double factor = 1.0;
};

struct Series {
    std::vector<float> scales; // the scale each frame was drawn at
    std::vector<double> times; // the time each frame took
};

Series simulate(DynamicResolution& controller, std::size_t frames, const std::function<Load(std::size_t)>& load) {
    Series run;
    for (std::size_t i = 0; i < frames; ++i) {
        const float s = controller.scale();
        const Load l = load(i);
        const double time = (l.fixed + l.pixels * static_cast<double>(s) * static_cast<double>(s)) * l.factor;
        run.scales.push_back(s);
        run.times.push_back(time);
        controller.addFrame(time);
    }
    return run;
}

DynamicResolution at30(float startScale = 1.0f) {
    DynamicResolution controller;
    controller.reset(startScale);
    controller.setTargetFps(TARGET_FPS);
    return controller;
}

/// The frames where the scale differs from the frame before.
std::vector<std::size_t> changes(const Series& run) {
    std::vector<std::size_t> at;
    for (std::size_t i = 1; i < run.scales.size(); ++i)
        if (run.scales[i] != run.scales[i - 1]) at.push_back(i);
    return at;
}

/// How often the scale turns from falling to rising or back.
int reversals(const Series& run) {
    int turns = 0;
    int last = 0;
    for (std::size_t i : changes(run)) {
        const int direction = run.scales[i] > run.scales[i - 1] ? 1 : -1;
        if (last != 0 && direction != last) ++turns;
        last = direction;
    }
    return turns;
}

/// Every change moves the scale by at least 2 % of it, unless it lands on a bound.
void expectStepsOfAtLeastTwoPercent(const Series& run) {
    for (std::size_t i : changes(run)) {
        const float before = run.scales[i - 1];
        const float after = run.scales[i];
        if (after == DynamicResolution::MIN_SCALE || after == DynamicResolution::MAX_SCALE) continue;
        EXPECT_GE(std::fabs(after - before), 0.02f * before - 1e-6f) << "frame " << i;
    }
}

} // namespace

TEST(DynamicResolution, BudgetKeepsFivePercentHeadroom) {
    DynamicResolution controller;
    EXPECT_EQ(controller.budgetSeconds(), 0.0);
    controller.setTargetFps(30.0);
    EXPECT_NEAR(controller.budgetSeconds(), 0.95 / 30.0, 1e-12);
    controller.setTargetFps(0.0);
    EXPECT_FALSE(controller.enabled());
}

TEST(DynamicResolution, OffOrBadTimesChangeNothing) {
    DynamicResolution off;
    off.reset(0.8f);
    for (int i = 0; i < 100; ++i) off.addFrame(0.5);
    EXPECT_EQ(off.scale(), 0.8f);

    DynamicResolution on = at30();
    for (int i = 0; i < 100; ++i) {
        on.addFrame(std::nan(""));
        on.addFrame(-1.0);
        on.addFrame(0.0);
        on.addFrame(INFINITY);
    }
    EXPECT_EQ(on.scale(), 1.0f);
    EXPECT_EQ(on.framesSinceChange(), 0u);
}

TEST(DynamicResolution, SteadyLightLoadKeepsFullScale) {
    DynamicResolution controller = at30();
    // 4 + 20 ms: under the budget at full scale.
    const Series run = simulate(controller, 300, [](std::size_t) { return Load{0.004, 0.020, 1.0}; });
    EXPECT_TRUE(changes(run).empty());
    EXPECT_EQ(controller.scale(), 1.0f);
}

TEST(DynamicResolution, SteadyHeavyLoadSettlesUnderTheBudget) {
    DynamicResolution controller = at30();
    // 4 + 56 ms at full scale: twice the budget.
    const Series run = simulate(controller, 400, [](std::size_t) { return Load{0.004, 0.056, 1.0}; });
    const std::vector<std::size_t> at = changes(run);
    ASSERT_FALSE(at.empty());
    EXPECT_LT(at.back(), 60u) << "settles within 60 frames";
    EXPECT_EQ(reversals(run), 0);
    expectStepsOfAtLeastTwoPercent(run);
    // Settled: under the budget, and not far under it (at most 20 % of it given away).
    EXPECT_LE(run.times.back(), BUDGET);
    EXPECT_GE(run.times.back(), 0.8 * BUDGET);
    EXPECT_GT(controller.scale(), DynamicResolution::MIN_SCALE);
}

TEST(DynamicResolution, LoadBeyondTheSmallestScaleStopsThere) {
    DynamicResolution controller = at30();
    const Series run = simulate(controller, 200, [](std::size_t) { return Load{0.030, 0.100, 1.0}; });
    EXPECT_EQ(controller.scale(), DynamicResolution::MIN_SCALE);
    EXPECT_EQ(reversals(run), 0);
}

TEST(DynamicResolution, SpikesMoveNothing) {
    struct Case {
        const char* name;
        float start;
        double pixels; // per-pixel seconds at scale 1
    };
    // At full scale with room to spare, and at a scale the controller settled at itself.
    const Case cases[] = {{"full scale", 1.0f, 0.020}, {"settled below full scale", 1.0f, 0.056}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DynamicResolution controller = at30(c.start);
        simulate(controller, 200, [&](std::size_t) { return Load{0.004, c.pixels, 1.0}; });
        const float settled = controller.scale();
        // A frame of six times the time every 20 frames, and once two in a row.
        const Series run = simulate(controller, 400, [&](std::size_t i) {
            const bool spike = i % 20 == 7 || i == 208;
            return Load{0.004, c.pixels, spike ? 6.0 : 1.0};
        });
        EXPECT_TRUE(changes(run).empty());
        EXPECT_EQ(controller.scale(), settled);
    }
}

TEST(DynamicResolution, SlowDriftIsFollowedWithoutOvershoot) {
    DynamicResolution controller = at30();
    // The per-pixel cost climbs from 20 to 80 ms over 600 frames, then falls back over 600.
    const auto pixels = [](std::size_t i) {
        const double t = i < 600 ? static_cast<double>(i) / 600.0 : 1.0 - static_cast<double>(i - 600) / 600.0;
        return 0.020 + 0.060 * std::max(0.0, t);
    };
    const Series run = simulate(controller, 1500, [&](std::size_t i) { return Load{0.004, pixels(i), 1.0}; });
    expectStepsOfAtLeastTwoPercent(run);
    // While the load climbs the scale only falls; while it falls the scale only rises.
    EXPECT_LE(reversals(run), 1);
    for (std::size_t i : changes(run)) {
        if (i < 600) {
            EXPECT_LT(run.scales[i], run.scales[i - 1]) << "frame " << i;
        } else if (i > 640) {
            EXPECT_GT(run.scales[i], run.scales[i - 1]) << "frame " << i;
        }
    }
    // No frame over the target's time, and few over the budget (which keeps 5 % of it back):
    // the controller reacts within a few frames of the drift.
    std::size_t overBudget = 0;
    std::size_t overTarget = 0;
    for (double t : run.times) {
        overBudget += t > BUDGET ? 1 : 0;
        overTarget += t > 1.0 / TARGET_FPS ? 1 : 0;
    }
    EXPECT_EQ(overTarget, 0u);
    EXPECT_LT(overBudget, run.times.size() / 10);
    // Back at full scale once the load has gone.
    EXPECT_EQ(controller.scale(), 1.0f);
}

TEST(DynamicResolution, AlternatingFramesDoNotMakeItOscillate) {
    struct Case {
        const char* name;
        double pixels;
        double swing; // frames alternate between (1 - swing) and (1 + swing) times the model
    };
    const Case cases[] = {{"30 % around a heavy load", 0.056, 0.3},
                          {"60 % around a heavy load", 0.056, 0.6},
                          {"40 % around a load that settles near 0.7", 0.060, 0.4},
                          {"50 % around a load near the budget", 0.026, 0.5},
                          {"20 % around a light load", 0.018, 0.2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DynamicResolution controller = at30();
        const Series run = simulate(controller, 900, [&](std::size_t i) {
            return Load{0.004, c.pixels, i % 2 == 0 ? 1.0 - c.swing : 1.0 + c.swing};
        });
        EXPECT_EQ(reversals(run), 0);
        const std::vector<std::size_t> at = changes(run);
        if (!at.empty()) {
            EXPECT_LT(at.back(), 100u) << "settles";
        }
        // The mean of two neighbouring frames stays under the budget.
        const double pair = (run.times[898] + run.times[899]) / 2.0;
        EXPECT_LE(pair, BUDGET);
        expectStepsOfAtLeastTwoPercent(run);
    }
}

TEST(DynamicResolution, RisesInBoundedStepsOnceTheLoadGoes) {
    DynamicResolution controller = at30(0.5f);
    const Series run = simulate(controller, 400, [](std::size_t) { return Load{0.004, 0.010, 1.0}; });
    const std::vector<std::size_t> at = changes(run);
    ASSERT_FALSE(at.empty());
    EXPECT_EQ(controller.scale(), 1.0f);
    for (std::size_t k = 0; k < at.size(); ++k) {
        const std::size_t i = at[k];
        EXPECT_LE(run.scales[i], run.scales[i - 1] * 1.10f + 1e-6f) << "frame " << i;
        // The first frame after a change is not counted: a rise waits for a full history after it.
        if (k > 0) {
            EXPECT_GE(i - at[k - 1], DynamicResolution::HISTORY + 1) << "frame " << i;
        }
    }
}
