// The geometry buffer's packed values through a 16-bit float target that truncates or rounds
// to nearest: every value in range comes back within its quantisation step.

#include "GBufferPacking.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Engine::test::toHalf;

// Each value goes pack, half float, unpack, and the tolerances are half of 1/31 for metalness and
// half of 1/63 for smoothness, the error of rounding to the nearest of 32 and 64 even levels.
TEST(GBufferPacking, MetalnessAndSmoothnessRoundTripUnderEitherRounding) {
    const std::array<float, 10> values = {0.0f, 0.001f, 0.04f, 0.25f, 0.5f, 0.75f, 0.9f, 0.97f, 0.985f, 0.999f};
    for (const bool nearest : {false, true}) {
        for (const float metalness : values) {
            for (const float smoothness : values) {
                SCOPED_TRACE(testing::Message() << (nearest ? "nearest" : "truncating") << ", metalness " << metalness
                                                << ", smoothness " << smoothness);
                const float stored = toHalf(Engine::test::packMetalnessSmoothness(metalness, smoothness), nearest);
                const Engine::test::PackedPair back = Engine::test::unpackMetalnessSmoothness(stored);
                EXPECT_NEAR(back.x, metalness, 0.5f / 31.0f + 1e-6f);
                EXPECT_NEAR(back.y, smoothness, 0.5f / 63.0f + 1e-6f);
                // The input 0.999 is the hard one: 0.999 * 63 = 62.9 rounds to level 63, which
                // read back plainly is 1.0 and breaks this bound.
                EXPECT_LE(back.y, 0.999f) << "a smoothness of 1 would leave no roughness";
            }
        }
    }
}

TEST(GBufferPacking, MaterialIdAndOcclusionRoundTripUnderEitherRounding) {
    // The ids sit around powers of two, where the spacing of half floats doubles, so 127 and 128
    // have different room left for occlusion.
    const std::array<float, 12> ids = {0, 1, 2, 3, 7, 8, 31, 64, 65, 127, 128, 254};
    const std::array<float, 7> occlusions = {0.0f, 0.001f, 0.3f, 0.5f, 0.9f, 0.999f, 1.0f};
    for (const bool nearest : {false, true}) {
        for (const float id : ids) {
            for (const float ao : occlusions) {
                SCOPED_TRACE(testing::Message() << (nearest ? "nearest" : "truncating") << ", id " << id << ", ao "
                                                << ao);
                const float stored = toHalf(Engine::test::packMaterialValue(id, ao), nearest);
                const Engine::test::PackedPair back = Engine::test::unpackMaterialValue(stored);
                // The id must be exact even with an occlusion of 1.0, which must not carry into
                // the next id.
                EXPECT_EQ(back.x, id);
                // Half a step of the coarsest id (254: 8 steps, 7 intervals).
                EXPECT_NEAR(back.y, ao, 0.5f / 7.0f + 1e-6f);
                // Small ids leave finer steps for occlusion, so ids 0 to 8 of the list must meet
                // 0.008 instead of 0.071.
                if (id < 16.0f) {
                    EXPECT_NEAR(back.y, ao, 0.5f / 63.0f + 1e-6f);
                }
            }
        }
    }
}

} // namespace
