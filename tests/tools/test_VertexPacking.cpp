#include <gtest/gtest.h>

#include <cmath>

#include "VertexPacking.h"
#include "resources/ObjccFormat.h"

using namespace Engine::tools;
using Engine::epriv::halfToFloat;

// The packing itself is the engine's (its table of edge values is in the mesh tests); the tools
// add the way back.
TEST(VertexPacking, UnpackInvertsPackWithinOneStep) {
    for (float x = -1.0f; x <= 1.0f; x += 0.0625f) {
        const glm::vec3 v(x, -x * 0.5f, 0.25f);
        const glm::vec3 back = unpackNormal(packNormal(v));
        EXPECT_NEAR(back.x, v.x, 1.0f / 511.0f);
        EXPECT_NEAR(back.y, v.y, 1.0f / 511.0f);
        EXPECT_NEAR(back.z, v.z, 1.0f / 511.0f);
    }
}

TEST(VertexPacking, HalfFloatsRoundTripThroughTheEngineConversion) {
    // Every normal half converts to a float and back to the same bits.
    for (std::uint32_t h = 0x0400; h < 0x7C00; ++h) {
        for (std::uint32_t sign : {0u, 0x8000u}) {
            const auto half = static_cast<std::uint16_t>(h | sign);
            ASSERT_EQ(floatToHalf(halfToFloat(half)), half) << std::hex << half;
        }
    }
}

TEST(VertexPacking, HalfFloatEdgeCases) {
    EXPECT_EQ(floatToHalf(1.0f), 0x3C00);
    EXPECT_EQ(floatToHalf(-2.0f), 0xC000);
    EXPECT_EQ(floatToHalf(1e-6f), 0x0000);       // below the smallest normal half: zero
    EXPECT_EQ(floatToHalf(-1e-6f), 0x8000);      // ... keeping the sign
    EXPECT_EQ(floatToHalf(1e6f), 0x7BFF);        // clamped to 65504, never infinity
    EXPECT_EQ(floatToHalf(NAN), 0x0000);
    EXPECT_EQ(floatToHalf(1.0f + 1.0f / 2048.0f), 0x3C00); // a tie rounds to even
    EXPECT_EQ(floatToHalf(1.0f + 3.0f / 2048.0f), 0x3C02);
    // Relative error of any in-range value is at most half a unit in the last place.
    for (float v = 0.001f; v < 60000.0f; v *= 1.37f)
        EXPECT_NEAR(halfToFloat(floatToHalf(v)), v, v / 2048.0f);
}

TEST(VertexPacking, EngineHalfConversionEdgeCases) {
    EXPECT_EQ(halfToFloat(0x3C00), 1.0f);
    EXPECT_EQ(halfToFloat(0xC000), -2.0f);
    EXPECT_EQ(halfToFloat(0x0001), 0.0f);
    EXPECT_TRUE(std::signbit(halfToFloat(0x8000)));
    EXPECT_EQ(halfToFloat(0x8000), 0.0f);
    EXPECT_EQ(halfToFloat(0x7C00), 65536.0f); // exponent 31 is not special
}
