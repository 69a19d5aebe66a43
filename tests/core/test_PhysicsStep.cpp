/*
 * Pins subStepsFor around multiples of 1/60 s: 0.05 s is exactly three steps, and equality needs
 * one more, so four.
 */
#include "physics/PhysicsManager.h"

#include <gtest/gtest.h>

using Engine::epriv::PhysicsManager;

TEST(PhysicsStep, SubStepCountIsTheSmallestNWhoseStepsExceedDt) {
    const struct {
        double dt;
        int steps;
    } cases[] = {
        {0.0, 1}, {0.010, 1}, {0.0166, 1}, {1.0 / 60.0, 2}, {0.05, 4}, {0.1, 7}, {1.0, 61},
    };
    for (const auto& c : cases) EXPECT_EQ(PhysicsManager::subStepsFor(c.dt), c.steps) << "dt " << c.dt;
}
