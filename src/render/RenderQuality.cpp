#include "render/RenderQuality.h"

#include "render/Renderer.h"

#include <array>

namespace Engine::epriv {

namespace {

// High is the renderer's defaults (a test keeps them equal). Medium halves the occlusion's
// samples and blurs, low leaves the occlusion out; both draw the 3D frame smaller, and FXAA,
// which reads the smaller image bilinearly, upscales it to the window on the way.
constexpr std::array<QualitySettings, 3> PRESETS = {{
    {RenderQuality::Low, "low", false, 8, 1, true, 1, AntiAliasingAlgorithm::FXAA, 0.5f},
    {RenderQuality::Medium, "medium", true, 8, 1, true, 2, AntiAliasingAlgorithm::FXAA, 0.75f},
    {RenderQuality::High, "high", true, 16, 2, true, 3, AntiAliasingAlgorithm::FXAA, 1.0f},
}};

} // namespace

const QualitySettings& qualitySettings(RenderQuality quality) {
    for (const QualitySettings& preset : PRESETS)
        if (preset.quality == quality) return preset;
    return PRESETS.back();
}

std::optional<RenderQuality> parseRenderQuality(std::string_view name) {
    for (const QualitySettings& preset : PRESETS)
        if (name == preset.name) return preset.quality;
    return std::nullopt;
}

const char* renderQualityName(RenderQuality quality) { return qualitySettings(quality).name; }

void Renderer::applyQuality(RenderQuality quality) {
    const QualitySettings& preset = qualitySettings(quality);
    ssao.enabled = preset.ssaoEnabled;
    ssao.samples = preset.ssaoSamples;
    ssao.blurPasses = preset.ssaoBlurPasses;
    bloom.enabled = preset.bloomEnabled;
    bloom.blurPasses = preset.bloomBlurPasses;
    antiAliasingAlgorithm = preset.antiAliasing;
    renderScale = preset.renderScale;
}

} // namespace Engine::epriv
