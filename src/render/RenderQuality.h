#pragma once
// RenderQuality: the three quality presets, each a table of renderer settings that trade the
// picture for time: ambient occlusion, bloom, anti-aliasing and the render scale. `High` is the
// renderer's own defaults, the designed look; `Medium` and `Low` draw the 3D frame at a smaller
// scale with cheaper effects. A preset is applied once (`Renderer::applyQuality`); the settings it
// writes stay plain values that may be changed afterwards.

#include <optional>
#include <string_view>

namespace Engine::epriv {

enum class AntiAliasingAlgorithm : int; // Renderer.h

enum class RenderQuality : int { Low = 0, Medium = 1, High = 2 };

/// The settings a preset writes.
struct QualitySettings {
    RenderQuality quality;
    const char* name;     ///< "low", "medium", "high": the value of --quality
    bool ssaoEnabled;     ///< SSAOSettings::enabled
    int ssaoSamples;      ///< SSAOSettings::samples
    int ssaoBlurPasses;   ///< SSAOSettings::blurPasses
    bool bloomEnabled;    ///< BloomSettings::enabled
    int bloomBlurPasses;  ///< BloomSettings::blurPasses
    AntiAliasingAlgorithm antiAliasing; ///< Renderer::antiAliasingAlgorithm
    float renderScale;    ///< Renderer::renderScale
};

/// The table of `quality`.
[[nodiscard]] const QualitySettings& qualitySettings(RenderQuality quality);

/// The preset named `name` ("low", "medium" or "high"); none for any other text.
[[nodiscard]] std::optional<RenderQuality> parseRenderQuality(std::string_view name);

/// "low", "medium" or "high".
[[nodiscard]] const char* renderQualityName(RenderQuality quality);

} // namespace Engine::epriv
