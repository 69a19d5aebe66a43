// The CPU binning of lights into screen tiles: which tiles a light's sphere reaches, the lists
// built from them, and that a repeated frame reuses the storage of the one before.

#include "render/TiledLightCulling.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using Engine::epriv::TileRect;
using Engine::epriv::TiledLightCulling;

// Sets up one camera at the origin and checks the tiles reported for test spheres against an
// independent projection of points. The fixture calls begin() before each test. From there
// tilesOf() answers for a sphere at once, while addLight() stores it, and the texels and tile
// lists are read only after finish(). The ends of a TileRect are inclusive: x1 and y1 name the
// last tile covered.
constexpr unsigned WIDTH = 320;
constexpr unsigned HEIGHT = 200; // not a whole number of tiles
constexpr float NEAR = 0.5f;

struct Binning : ::testing::Test {
    // The eye is at the origin, so this matrix only rotates, and the sphere centres below are
    // offsets from the camera.
    glm::mat4 view = glm::lookAt(glm::vec3(0.0f), glm::vec3(0.3f, -0.2f, -1.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    glm::mat4 projection = glm::perspective(glm::radians(60.0f), static_cast<float>(WIDTH) / HEIGHT, NEAR, 500.0f);
    TiledLightCulling culling;

    void SetUp() override { culling.begin(WIDTH, HEIGHT, view, projection, NEAR); }

    /// The tile a camera-relative point in front of the camera lands in (x, y may lie off screen).
    [[nodiscard]] glm::ivec2 tileOf(const glm::vec3& point) const {
        // Goes through clip space to pixels: the divide by w gives -1..1, and the scale and shift
        // give 0..1 of the target. The point must be in front of the camera, since a negative w
        // would mirror it to the other side of the screen.
        const glm::vec4 clip = projection * view * glm::vec4(point, 1.0f);
        const glm::vec2 pixel = (glm::vec2(clip) / clip.w * 0.5f + 0.5f) * glm::vec2(WIDTH, HEIGHT);
        // Floor rather than a plain cast keeps points left of or below the screen out of tile 0:
        // pixel -5 gives -0.31 and so tile -1, where truncation would give 0.
        return glm::ivec2(glm::floor(pixel / static_cast<float>(TiledLightCulling::TILE_SIZE)));
    }
};

TEST_F(Binning, GridCoversTheTargetWithPartialTilesAtTheEdges) {
    EXPECT_EQ(culling.tilesX(), 20u);
    // 200 / 16 = 12.5, so a thirteenth row holds the remaining 8 pixels; 320 / 16 is exactly 20.
    EXPECT_EQ(culling.tilesY(), 13u);
}

TEST_F(Binning, EveryPointOfASphereInViewLandsInItsTilesAndTheRectangleIsTight) {
    // Spheres in front of the camera, centred, off to the sides, near and far, partly off screen.
    struct Case {
        glm::vec3 centre;
        float radius;
    };
    // Same direction as the view's target, so ahead * d lies on the view axis at depth d.
    const glm::vec3 ahead = glm::normalize(glm::vec3(0.3f, -0.2f, -1.0f));
    // Each sphere stays wholly beyond the near plane, as tileOf() needs; the last one spans depths
    // 1 to 5. It also runs off the top and bottom: its outline has a tangent of about 0.89 against
    // 0.58 for the 30 degree half angle.
    for (const Case& c : {Case{ahead * 20.0f, 2.0f}, Case{ahead * 6.0f + glm::vec3(2.0f, 1.0f, 0.0f), 1.5f},
                          Case{ahead * 300.0f + glm::vec3(-40.0f, 30.0f, 0.0f), 25.0f},
                          Case{ahead * 10.0f + glm::vec3(6.0f, 0.0f, 0.0f), 3.0f}, Case{ahead * 3.0f, 2.0f}}) {
        SCOPED_TRACE(c.centre.x);
        const TileRect rect = culling.tilesOf(c.centre, c.radius);
        ASSERT_FALSE(rect.empty());
        // Starts beyond any tile index, so the first sample replaces both bounds.
        glm::ivec2 low(1 << 20);
        glm::ivec2 high(-(1 << 20));
        // Points all over the sphere's surface.
        for (int i = 0; i < 64; ++i)
            for (int j = 0; j <= 32; ++j) {
                const float phi = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / 64.0f;
                const float theta = std::numbers::pi_v<float> * static_cast<float>(j) / 32.0f;
                const glm::vec3 p = c.centre + c.radius * glm::vec3(std::sin(theta) * std::cos(phi),
                                                                    std::sin(theta) * std::sin(phi), std::cos(theta));
                // Samples off the screen count for the nearest edge tile, because the rectangle is
                // expected to stop at the grid.
                const glm::ivec2 t = glm::clamp(tileOf(p), glm::ivec2(0),
                                                glm::ivec2(culling.tilesX() - 1, culling.tilesY() - 1));
                low = glm::min(low, t);
                high = glm::max(high, t);
            }
        EXPECT_LE(rect.x0, low.x);
        EXPECT_LE(rect.y0, low.y);
        EXPECT_GE(rect.x1, high.x);
        EXPECT_GE(rect.y1, high.y);
        // Tight: at most one tile more on each side than the sampled outline.
        EXPECT_GE(rect.x0, low.x - 1);
        // The slack is needed because samples are 5.6 degrees apart and can miss the true outline
        // by a little, enough to fall one tile short of it.
        EXPECT_GE(rect.y0, low.y - 1);
        EXPECT_LE(rect.x1, high.x + 1);
        EXPECT_LE(rect.y1, high.y + 1);
    }
}

TEST_F(Binning, SpheresHoldingTheCameraOrCrossingTheNearPlaneCoverEveryTileThoseBehindOrOffScreenNone) {
    const glm::vec3 ahead = glm::normalize(glm::vec3(0.3f, -0.2f, -1.0f));
    struct Case {
        const char* what;
        glm::vec3 centre;
        float radius;
        bool all;
    };
    // With the near plane at 0.5, the second sphere spans depths 0.2 to 3.8 without holding the
    // eye, and the fourth spans -1.4 to -0.6, close to the eye but wholly behind it.
    for (const Case& c : {Case{"holds the camera", ahead * 1.0f, 5.0f, true},
                          Case{"crosses the near plane", ahead * 2.0f, 1.8f, true},
                          Case{"behind the camera", -ahead * 5.0f, 2.0f, false},
                          Case{"behind the near plane, beside the eye", -ahead * 1.0f, 0.4f, false},
                          Case{"far off to the side", ahead * 10.0f + glm::vec3(80.0f, 0.0f, 0.0f), 2.0f, false}}) {
        SCOPED_TRACE(c.what);
        const TileRect rect = culling.tilesOf(c.centre, c.radius);
        if (c.all) {
            EXPECT_EQ(rect.x0, 0);
            EXPECT_EQ(rect.y0, 0);
            EXPECT_EQ(rect.x1, static_cast<int>(culling.tilesX()) - 1);
            EXPECT_EQ(rect.y1, static_cast<int>(culling.tilesY()) - 1);
        } else {
            EXPECT_TRUE(rect.empty());
            // A sphere that reaches no tile must also be refused when added, not stored with an
            // empty rectangle.
            EXPECT_FALSE(culling.addLight(c.centre, c.radius, {}));
        }
    }
}

TEST_F(Binning, EachTileListsTheLightsWhoseRectangleHoldsItInTheOrderAdded) {
    const glm::vec3 ahead = glm::normalize(glm::vec3(0.3f, -0.2f, -1.0f));
    // The w component is the radius. The third sphere holds the camera and the fourth lies behind
    // it.
    const std::array<glm::vec4, 4> spheres{glm::vec4(ahead * 20.0f, 3.0f), glm::vec4(ahead * 8.0f + glm::vec3(2, 0, 0), 1.0f),
                                           glm::vec4(ahead * 1.0f, 4.0f), glm::vec4(-ahead * 9.0f, 1.0f)};
    std::vector<TileRect> rects;
    for (std::size_t i = 0; i < spheres.size(); ++i) {
        TiledLightCulling::LightTexels texels{};
        texels[0] = glm::vec4(static_cast<float>(i));
        // Rectangles are kept only for accepted lights, so an index into rects equals the light's
        // index in the tile lists.
        if (culling.addLight(glm::vec3(spheres[i]), spheres[i].w, texels)) rects.push_back(culling.tilesOf(glm::vec3(spheres[i]), spheres[i].w));
    }
    culling.finish();
    ASSERT_EQ(culling.lightCount(), 3u); // the one behind the camera is not binned
    ASSERT_EQ(culling.lightTexels().size(), 3u * TiledLightCulling::TEXELS_PER_LIGHT);
    // The first texel of the second light, which was filled with its index 1: texels are packed
    // light after light.
    EXPECT_EQ(culling.lightTexels()[TiledLightCulling::TEXELS_PER_LIGHT].x, 1.0f);
    std::size_t listed = 0;
    for (unsigned y = 0; y < culling.tilesY(); ++y)
        for (unsigned x = 0; x < culling.tilesX(); ++x) {
            std::vector<int> expected;
            for (std::size_t i = 0; i < rects.size(); ++i)
                if (static_cast<int>(x) >= rects[i].x0 && static_cast<int>(x) <= rects[i].x1 &&
                    static_cast<int>(y) >= rects[i].y0 && static_cast<int>(y) <= rects[i].y1)
                    expected.push_back(static_cast<int>(i));
            ASSERT_EQ(culling.tileLightCount(x, y), static_cast<int>(expected.size())) << x << "," << y;
            for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(culling.tileLight(x, y, static_cast<int>(i)), expected[i]);
            listed += expected.size();
        }
    // Two integers for each tile come on top of one entry per listed light: 520 for the 20 x 13
    // grid, plus the sum counted above.
    EXPECT_EQ(culling.tileLists().size(), 2 * culling.tileCount() + listed);
    EXPECT_EQ(culling.tileLightCount(0, 0), 1); // only the light around the camera reaches the corner
}

TEST_F(Binning, ARepeatedFrameReusesTheStorageOfTheOneBefore) {
    const glm::vec3 ahead = glm::normalize(glm::vec3(0.3f, -0.2f, -1.0f));
    // Runs a whole frame with identical input each time, so the second needs exactly as much room
    // as the first.
    const auto frame = [&] {
        culling.begin(WIDTH, HEIGHT, view, projection, NEAR);
        for (int i = 0; i < 50; ++i)
            culling.addLight(ahead * (5.0f + static_cast<float>(i)) + glm::vec3(static_cast<float>(i % 7) - 3.0f, 0.0f, 0.0f),
                             1.0f + static_cast<float>(i % 3), {});
        culling.finish();
    };
    frame();
    // Addresses are taken after a complete frame, when both buffers have reached their full size;
    // a reallocation in the second frame would normally move them.
    const glm::vec4* texels = culling.lightTexels().data();
    const std::int32_t* lists = culling.tileLists().data();
    const std::size_t size = culling.tileLists().size();
    frame();
    EXPECT_EQ(culling.lightTexels().data(), texels);
    EXPECT_EQ(culling.tileLists().data(), lists);
    // An equal size also shows that begin() dropped the first frame's lights rather than adding to
    // them.
    EXPECT_EQ(culling.tileLists().size(), size);
}

} // namespace
