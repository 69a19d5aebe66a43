// The quality presets: each writes its table into the renderer's settings, high is the
// renderer's own defaults, and the names are what --quality takes. No GL: a renderer that was
// never set up only holds its settings.
#include "render/RenderManager.h"
#include "render/RenderQuality.h"
#include "render/Renderer.h"

#include <gtest/gtest.h>

#include <array>

using Engine::epriv::AntiAliasingAlgorithm;
using Engine::epriv::RenderManager;
using Engine::epriv::RenderQuality;

namespace {

// Checks the presets from four sides: High against freshly built settings, each preset against its
// own table row, neighbouring presets against each other, and names through a round trip of
// printing and parsing. The array drives the last three. Its order matters, because the cost test
// takes each entry to be cheaper than the one after it, and a preset left out of it is skipped by
// those loops.
constexpr std::array<RenderQuality, 3> QUALITIES = {RenderQuality::Low, RenderQuality::Medium, RenderQuality::High};

} // namespace

TEST(RenderQuality, HighIsTheRenderersDefaults) {
    RenderManager manager(64, 48);
    Engine::epriv::Renderer& renderer = manager.renderer();
    renderer.applyQuality(RenderQuality::Low); // away from the defaults first
    // Starting from Low means a field that High fails to write shows up wherever the two presets
    // differ, where an untouched renderer would pass by itself.
    renderer.applyQuality(RenderQuality::High);

    const Engine::SSAOSettings ssao;
    const Engine::BloomSettings bloom;
    RenderManager fresh(64, 48);
    EXPECT_EQ(renderer.ssao.enabled, ssao.enabled);
    EXPECT_EQ(renderer.ssao.samples, ssao.samples);
    EXPECT_EQ(renderer.ssao.blurPasses, ssao.blurPasses);
    EXPECT_EQ(renderer.bloom.enabled, bloom.enabled);
    EXPECT_EQ(renderer.bloom.blurPasses, bloom.blurPasses);
    EXPECT_EQ(renderer.antiAliasingAlgorithm, fresh.renderer().antiAliasingAlgorithm);
    EXPECT_EQ(renderer.renderScale, fresh.renderer().renderScale);
    // Pins the value itself, since the comparison above would still hold if both renderers moved
    // to another scale together.
    EXPECT_EQ(renderer.renderScale, 1.0f);
}

TEST(RenderQuality, EachPresetWritesItsTable) {
    RenderManager manager(64, 48);
    Engine::epriv::Renderer& renderer = manager.renderer();
    // One renderer serves all passes, so each preset has to overwrite what the one before it left
    // behind.
    for (const RenderQuality quality : QUALITIES) {
        const Engine::epriv::QualitySettings& table = Engine::epriv::qualitySettings(quality);
        SCOPED_TRACE(table.name);
        // Catches a lookup that returns another preset's row, which the comparisons below would
        // not notice as they read the same row.
        EXPECT_EQ(table.quality, quality);
        renderer.applyQuality(quality);
        EXPECT_EQ(renderer.ssao.enabled, table.ssaoEnabled);
        EXPECT_EQ(renderer.ssao.samples, table.ssaoSamples);
        EXPECT_EQ(renderer.ssao.blurPasses, table.ssaoBlurPasses);
        EXPECT_EQ(renderer.bloom.enabled, table.bloomEnabled);
        EXPECT_EQ(renderer.bloom.blurPasses, table.bloomBlurPasses);
        EXPECT_EQ(renderer.antiAliasingAlgorithm, table.antiAliasing);
        EXPECT_EQ(renderer.renderScale, table.renderScale);
        EXPECT_LE(table.ssaoSamples, Engine::SSAOSettings::MAX_SAMPLES);
        EXPECT_GE(table.renderScale, Engine::epriv::DynamicResolution::MIN_SCALE);
        EXPECT_LE(table.renderScale, Engine::epriv::DynamicResolution::MAX_SCALE);
    }
}

TEST(RenderQuality, LowerPresetsCostNoMore) {
    // Starts at 1 so that i - 1 is valid; the pairs are Low with Medium, then Medium with High.
    for (std::size_t i = 1; i < QUALITIES.size(); ++i) {
        const Engine::epriv::QualitySettings& lower = Engine::epriv::qualitySettings(QUALITIES[i - 1]);
        const Engine::epriv::QualitySettings& higher = Engine::epriv::qualitySettings(QUALITIES[i]);
        SCOPED_TRACE(std::string(lower.name) + " against " + higher.name);
        // Strict, unlike the checks below: the scale has to rise at each step, while the effects
        // may tie.
        EXPECT_LT(lower.renderScale, higher.renderScale);
        // Cost is estimated as samples times one plus the blur passes, so 8 samples with 2 passes
        // count as 24. A disabled effect counts as 0 whatever its other numbers say.
        EXPECT_LE(lower.ssaoEnabled ? lower.ssaoSamples * (1 + lower.ssaoBlurPasses) : 0,
                  higher.ssaoEnabled ? higher.ssaoSamples * (1 + higher.ssaoBlurPasses) : 0);
        EXPECT_LE(lower.bloomEnabled ? lower.bloomBlurPasses : 0, higher.bloomEnabled ? higher.bloomBlurPasses : 0);
    }
}

TEST(RenderQuality, NamesAreTheOptionsValues) {
    for (const RenderQuality quality : QUALITIES) {
        const auto parsed = Engine::epriv::parseRenderQuality(Engine::epriv::renderQualityName(quality));
        // Has to stop the test here, as the next line dereferences the result.
        ASSERT_TRUE(parsed);
        EXPECT_EQ(*parsed, quality);
    }
    // The round trip would still pass if a name changed in both directions, so the spellings are
    // fixed here.
    EXPECT_STREQ(Engine::epriv::renderQualityName(RenderQuality::Low), "low");
    EXPECT_STREQ(Engine::epriv::renderQualityName(RenderQuality::Medium), "medium");
    EXPECT_STREQ(Engine::epriv::renderQualityName(RenderQuality::High), "high");
    // Matching is exact: empty text, a different case, a prefix and a trailing space are all
    // refused.
    for (const char* other : {"", "ultra", "High", "hi", "low "}) EXPECT_FALSE(Engine::epriv::parseRenderQuality(other)) << other;
}
