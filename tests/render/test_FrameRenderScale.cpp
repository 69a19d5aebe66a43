// The render scale on llvmpipe: the 3D frame drawn into a smaller geometry buffer and upscaled by
// the pass that writes the target, with the overlay drawn over it at the target's size.
//
// The test pattern is unlit (lighting off, so the finished image shows each pixel's diffuse
// colour): a white wall covering the bottom-left quarter of the view, its edges on the centre
// lines, over a blue background; for the block test a tilted wall, whose edge crosses the
// pixel grid at every row.

#include "FrameFixture.h"

#include "render/passes/ScreenPass.h"
#include "resources/Texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Engine::epriv::AntiAliasingAlgorithm;
using Engine::epriv::BuiltinMesh;
using Engine::epriv::GBuffer;
using Engine::epriv::PassSize;

constexpr float COLOR_TOLERANCE = 2.0f / 255.0f; // one rounding step either way, and one of dither
constexpr glm::vec3 BACKGROUND{0.0f, 0.0f, 1.0f};

class RenderScale : public Engine::test::FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        if (HasFatalFailure()) return;
        renderer().lightingEnabled = false;
        scene->setBackgroundColor(BACKGROUND.r, BACKGROUND.g, BACKGROUND.b);
    }
    void TearDown() override {
        renderer().lightingEnabled = true;
        renderer().antiAliasingAlgorithm = AntiAliasingAlgorithm::None;
        renderer().overlay().endFrame();
        FrameTest::TearDown();
    }

    /// The front face of a white cube of half-size 10: its top-right corner at `corner`, seen
    /// straight on from 15 in front of the origin.
    void buildQuarterWall(const glm::vec3& corner = glm::vec3(0.0f)) {
        EntityWrapper& wall = addModel(renderer().builtinMesh(BuiltinMesh::Cube), corner + glm::vec3(-10.0f, -10.0f, -10.0f),
                                       flatMaterial("Quarter"));
        wall.getComponent<ComponentBody>()->setScale(10.0f, 10.0f, 10.0f);
        placeCamera({0.0f, 0.0f, 15.0f}, {0.0f, 0.0f, 0.0f});
    }

    /// The frame at `scale` of the target: its own geometry buffer of the scaled size, finished
    /// into the target at the target's size, with the queued overlay.
    std::vector<std::uint8_t> renderScaled(float scale) {
        const PassSize frame = PassSize::full(Engine::epriv::Renderer::scaledSide(WIDTH, scale),
                                              Engine::epriv::Renderer::scaledSide(HEIGHT, scale));
        GBuffer small(frame.width, frame.height);
        const double dt = 0.0;
        scene->updateFrame(dt);
        renderer().render(small, *camera, frame, PassSize::full(WIDTH, HEIGHT), true, true, target->fbo, 0);
        glFinish();
        return target->pixels();
    }

    /// How white a pixel is between the background (0) and the wall (1), by its red channel.
    [[nodiscard]] float whiteness(const std::vector<std::uint8_t>& image, unsigned x, unsigned y) const {
        return pixel(image, x, y).r;
    }
    /// The first column of row `y`, from the left, that is less than half white.
    [[nodiscard]] unsigned edgeColumn(const std::vector<std::uint8_t>& image, unsigned y) const {
        for (unsigned x = 0; x < WIDTH; ++x)
            if (whiteness(image, x, y) < 0.5f) return x;
        return WIDTH;
    }
    /// The first row of column `x`, from the bottom, that is less than half white.
    [[nodiscard]] unsigned edgeRow(const std::vector<std::uint8_t>& image, unsigned x) const {
        for (unsigned y = 0; y < HEIGHT; ++y)
            if (whiteness(image, x, y) < 0.5f) return y;
        return HEIGHT;
    }
};

TEST_F(RenderScale, ScaledSidesAreRoundedAndClamped) {
    EXPECT_EQ(Engine::epriv::Renderer::scaledSide(1024, 1.0f), 1024u);
    EXPECT_EQ(Engine::epriv::Renderer::scaledSide(1024, 0.75f), 768u);
    EXPECT_EQ(Engine::epriv::Renderer::scaledSide(768, 0.5f), 384u);
    EXPECT_EQ(Engine::epriv::Renderer::scaledSide(1023, 0.5f), 512u); // 511.5 rounds up
    EXPECT_EQ(Engine::epriv::Renderer::scaledSide(1024, 0.1f), 512u); // below the range: 0.5
    EXPECT_EQ(Engine::epriv::Renderer::scaledSide(1024, 3.0f), 1024u); // above: 1
    EXPECT_EQ(Engine::epriv::Renderer::scaledSide(1024, std::nanf("")), 1024u);
    EXPECT_EQ(Engine::epriv::Renderer::scaledSide(1, 0.5f), 1u);
}

TEST_F(RenderScale, TheWindowsFrameResizesTheGeometryBufferToTheScale) {
    buildQuarterWall();
    scene->updateFrame(0.0);
    renderer().renderScale = 0.5f;
    renderer().render(scene, 0, 0, WIDTH, HEIGHT);
    EXPECT_EQ(gbuffer().width(), WIDTH / 2);
    EXPECT_EQ(gbuffer().height(), HEIGHT / 2);
    EXPECT_EQ(gbuffer().getTexture(Engine::epriv::GBufferType::Diffuse).width(), static_cast<int>(WIDTH / 2));
    renderer().renderScale = 1.0f;
    renderer().render(scene, 0, 0, WIDTH, HEIGHT);
    EXPECT_EQ(gbuffer().width(), WIDTH);
    EXPECT_EQ(gbuffer().height(), HEIGHT);
    glFinish();
}

TEST_F(RenderScale, EdgesLandWhereTheyDoAtFullScale) {
    struct Case {
        const char* name;
        float scale;
        AntiAliasingAlgorithm antiAliasing;
    };
    const Case cases[] = {
        {"full scale, no anti-aliasing", 1.0f, AntiAliasingAlgorithm::None},
        {"0.75, no anti-aliasing (the final pass upscales)", 0.75f, AntiAliasingAlgorithm::None},
        {"0.5, no anti-aliasing", 0.5f, AntiAliasingAlgorithm::None},
        {"full scale, FXAA", 1.0f, AntiAliasingAlgorithm::FXAA},
        {"0.75, FXAA (FXAA upscales)", 0.75f, AntiAliasingAlgorithm::FXAA},
        {"0.5, FXAA", 0.5f, AntiAliasingAlgorithm::FXAA},
        {"0.5, SMAA (its blend upscales)", 0.5f, AntiAliasingAlgorithm::SMAA},
    };
    buildQuarterWall();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer().antiAliasingAlgorithm = c.antiAliasing;
        const std::vector<std::uint8_t> image = renderScaled(c.scale);
        // The wall's edges lie on the centre lines of the target: within one pixel of them.
        for (const unsigned y : {HEIGHT / 8, HEIGHT / 4, HEIGHT * 3 / 8})
            EXPECT_NEAR(static_cast<double>(edgeColumn(image, y)), WIDTH / 2.0, 1.0) << "row " << y;
        for (const unsigned x : {WIDTH / 8, WIDTH / 4, WIDTH * 3 / 8})
            EXPECT_NEAR(static_cast<double>(edgeRow(image, x)), HEIGHT / 2.0, 1.0) << "column " << x;
        // Away from the edges the colours are the wall's and the background's.
        const glm::vec4 wall = pixel(image, WIDTH / 4, HEIGHT / 4);
        const glm::vec4 sky = pixel(image, WIDTH * 3 / 4, HEIGHT * 3 / 4);
        EXPECT_NEAR(wall.r, 1.0f, COLOR_TOLERANCE);
        EXPECT_NEAR(wall.b, 1.0f, COLOR_TOLERANCE);
        EXPECT_NEAR(sky.r, BACKGROUND.r, COLOR_TOLERANCE);
        EXPECT_NEAR(sky.b, BACKGROUND.b, COLOR_TOLERANCE);
    }
}

TEST_F(RenderScale, HalfScaleIsUpscaledFromHalfAsManyPixels) {
    // A wall turned about the view axis: its edge crosses the pixel grid on every row.
    EntityWrapper& wall = addModel(renderer().builtinMesh(BuiltinMesh::Cube), {-10.0f, 0.0f, -10.0f}, flatMaterial("Tilted"));
    wall.getComponent<ComponentBody>()->setScale(10.0f, 10.0f, 10.0f);
    wall.getComponent<ComponentBody>()->rotate(0.0f, 0.0f, 0.35f);
    placeCamera({0.0f, 0.0f, 15.0f}, {0.0f, 0.0f, 0.0f});
    renderer().antiAliasingAlgorithm = AntiAliasingAlgorithm::None;

    // The 2 x 2 blocks of the target that are not one colour: each pixel of a half-size frame
    // fills one block (the final pass reads it nearest), so at 0.5 there are none.
    const auto mixedBlocks = [this](const std::vector<std::uint8_t>& image) {
        int mixed = 0;
        for (unsigned y = 0; y + 1 < HEIGHT; y += 2)
            for (unsigned x = 0; x + 1 < WIDTH; x += 2) {
                const glm::vec4 a = pixel(image, x, y);
                for (const glm::uvec2& d : {glm::uvec2(1, 0), glm::uvec2(0, 1), glm::uvec2(1, 1)}) {
                    const glm::vec4 b = pixel(image, x + d.x, y + d.y);
                    if (std::fabs(a.r - b.r) > COLOR_TOLERANCE || std::fabs(a.b - b.b) > COLOR_TOLERANCE) {
                        ++mixed;
                        break;
                    }
                }
            }
        return mixed;
    };
    const std::vector<std::uint8_t> full = renderScaled(1.0f);
    const std::vector<std::uint8_t> half = renderScaled(0.5f);
    // At full scale the edge splits a block on about every row pair it crosses.
    EXPECT_GT(mixedBlocks(full), static_cast<int>(HEIGHT / 4));
    EXPECT_EQ(mixedBlocks(half), 0);
    // Both show the same wall: nearly every pixel agrees (each edge may move by a pixel a row).
    int differing = 0;
    for (unsigned y = 0; y < HEIGHT; ++y)
        for (unsigned x = 0; x < WIDTH; ++x)
            if (std::fabs(pixel(full, x, y).r - pixel(half, x, y).r) > 0.5f) ++differing;
    EXPECT_LT(differing, static_cast<int>(HEIGHT * 4));
}

TEST_F(RenderScale, OverlayStaysSharpAtTheTargetsSize) {
    buildQuarterWall();
    const glm::vec4 red(1.0f, 0.0f, 0.0f, 1.0f);
    for (const AntiAliasingAlgorithm aa : {AntiAliasingAlgorithm::None, AntiAliasingAlgorithm::FXAA}) {
        SCOPED_TRACE(aa == AntiAliasingAlgorithm::None ? "no anti-aliasing" : "FXAA");
        renderer().antiAliasingAlgorithm = aa;
        // A line one pixel wide on column 101 (an odd column, which no pixel of a half-size frame
        // starts on), over the background from row 70 to 109.
        renderer().queueTexture(nullptr, glm::vec2(101.5f, 90.0f), red, glm::vec2(1.0f, 40.0f), 0.0f, 0.1f);
        const std::vector<std::uint8_t> image = renderScaled(0.5f);
        for (const unsigned y : {75u, 90u, 105u}) {
            const glm::vec4 line = pixel(image, 101, y);
            EXPECT_NEAR(line.r, 1.0f, COLOR_TOLERANCE) << "row " << y;
            EXPECT_NEAR(line.b, 0.0f, COLOR_TOLERANCE) << "row " << y;
            for (const unsigned x : {100u, 102u}) {
                const glm::vec4 beside = pixel(image, x, y);
                EXPECT_NEAR(beside.r, BACKGROUND.r, COLOR_TOLERANCE) << "column " << x << ", row " << y;
                EXPECT_NEAR(beside.b, BACKGROUND.b, COLOR_TOLERANCE) << "column " << x << ", row " << y;
            }
        }
    }
}

} // namespace
