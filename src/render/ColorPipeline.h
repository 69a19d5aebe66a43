#pragma once
// ColorPipeline: how the renderer treats colour between the lighting and the window.
//
// `Designed` is the engine's original look, which the game keeps: the image-based light is raised
// to 1 / gamma before it is added to the light, the tone-mapped image goes to the window as it is
// (never encoded to sRGB), and bloom starts below display white. `Linear` is the physically
// correct chain a model viewer needs to show a file as its author made it: every light stays
// linear (the image-based light too), the tone mapper's output is encoded to sRGB exactly once,
// in the final pass, and only light above display white blooms (BloomSettings::linearThreshold).
// Colours the renderer shows unlit (the background, the forward stages) are linear in `Linear`.
//
// Main thread only, like the other render settings; a change takes effect at the next frame.

#include <cmath>

namespace Engine {

enum class ColorPipeline { Designed, Linear };

/// The factor on the light for an exposure of `ev` stops (0 EV: 1).
[[nodiscard]] inline float exposureFromEV(float ev) { return std::exp2(ev); }

} // namespace Engine
