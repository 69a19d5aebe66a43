// The image-based light's three weights travel to the shader packed into one float.
#include "render/ImageBasedLightSettings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The shader's unpacking: fract(v), fract(256 v), fract(65536 v), in float arithmetic as on a GPU.
struct Unpacked {
    float diffuse, specular, global;
};
Unpacked unpack(float v) {
    const auto fract = [](float x) { return x - std::floor(x); };
    return {fract(v), fract(v * 256.0f), fract(v * 65536.0f)};
}

} // namespace

TEST(ImageBasedLightSettings, EachWeightReachesTheShaderInItsOwnPlace) {
    EXPECT_EQ(Engine::ImageBasedLightSettings{}.packed(), 0.99999994f) << "full weights, as the shader always had";

    const struct {
        float diffuse, specular, global;
    } cases[] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.25f, 0.5f, 0.75f}, {0.6f, 0.1f, 0.9f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.diffuse << " " << c.specular << " " << c.global);
        const Unpacked u = unpack(Engine::ImageBasedLightSettings{c.diffuse, c.specular, c.global}.packed());
        // Each weight keeps 8 bits; the bytes below it add less than 1/256.
        EXPECT_NEAR(u.diffuse, c.diffuse, 2.0f / 255.0f);
        EXPECT_NEAR(u.specular, c.specular, 2.0f / 255.0f);
        EXPECT_NEAR(u.global, c.global, 2.0f / 255.0f);
    }
}
