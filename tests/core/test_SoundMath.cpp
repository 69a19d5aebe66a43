// The hearing rules of placed sounds: the clamped inverse-distance gain and the Doppler pitch.

#include "core/SoundMath.h"

#include <gtest/gtest.h>

using namespace Engine::epriv;

namespace {

struct GainCase {
    const char* name;
    float distance, minDistance, rollOff, expected;
};

// Every row fits gain = min / (min + rollOff * (distance - min)), with the distance raised to the
// minimum first. The steeper row gives 10 / (10 + 3 * 10) = 0.25; a roll-off of 0 leaves 10 / 10 =
// 1 at any distance.
const GainCase kGainCases[] = {
    {"inside the minimum distance", 3.0f, 10.0f, 1.0f, 1.0f},
    {"at the minimum distance", 10.0f, 10.0f, 1.0f, 1.0f},
    {"twice the minimum distance", 20.0f, 10.0f, 1.0f, 0.5f},
    {"four times", 40.0f, 10.0f, 1.0f, 0.25f},
    {"steeper roll-off", 20.0f, 10.0f, 3.0f, 0.25f},
    {"no roll-off", 1000.0f, 10.0f, 0.0f, 1.0f},
};

struct DopplerCase {
    const char* name;
    glm::vec3 listenerVelocity, sourceVelocity;
    float expected;
};

// The source sits at x = 100, the listener at the origin; the speed of sound is 100.
const DopplerCase kDopplerCases[] = {
    {"at rest", {0, 0, 0}, {0, 0, 0}, 1.0f},
    {"source approaching at a fifth", {0, 0, 0}, {-20, 0, 0}, 100.0f / 80.0f},
    {"source receding at a fifth", {0, 0, 0}, {20, 0, 0}, 100.0f / 120.0f},
    {"listener approaching at a fifth", {20, 0, 0}, {0, 0, 0}, 120.0f / 100.0f},
    {"listener receding at a fifth", {-20, 0, 0}, {0, 0, 0}, 80.0f / 100.0f},
    {"both moving together", {30, 0, 0}, {30, 0, 0}, 1.0f},
    {"moving across the line only", {0, 0, 0}, {0, 50, 0}, 1.0f},
    {"faster than sound is clamped", {0, 0, 0}, {-500, 0, 0}, MAX_DOPPLER_PITCH},
};

} // namespace

TEST(SoundMath, DistanceGainFollowsTheClampedInverseRule) {
    for (const GainCase& c : kGainCases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(distanceGain(c.distance, c.minDistance, c.rollOff), c.expected, 1e-6f);
    }
}

TEST(SoundMath, DopplerPitchFollowsTheVelocitiesAlongTheLine) {
    for (const DopplerCase& c : kDopplerCases) {
        SCOPED_TRACE(c.name);
        // With the source on the +x side, a positive listener velocity closes the gap and so does
        // a negative source velocity. Expected pitch is (100 + listener x) / (100 + source x):
        // both at 30 gives 130 / 130 = 1. At -500 the divisor would be -400, which is why that row
        // expects the upper limit.
        EXPECT_NEAR(dopplerPitch({0, 0, 0}, c.listenerVelocity, {100, 0, 0}, c.sourceVelocity, 100.0f), c.expected, 1e-5f);
    }
}

TEST(SoundMath, DopplerPitchIsOneWithoutALineOrASpeedOfSound) {
    // Both positions coincide, so there is no direction to project the velocities on.
    EXPECT_EQ(dopplerPitch({5, 5, 5}, {1, 0, 0}, {5, 5, 5}, {-9, 0, 0}, 100.0f), 1.0f);
    EXPECT_EQ(dopplerPitch({0, 0, 0}, {0, 0, 0}, {100, 0, 0}, {-20, 0, 0}, 0.0f), 1.0f);
}
