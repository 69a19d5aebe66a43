#pragma once
// TimingGraph: the timing report as a picture, queued for the renderer's overlay under the
// report's text. The last frames' times as green vertical bars, newest on the right, over a dark
// panel: a cyan line marks each frame whose render scale differs from the frame before it, and
// the current scale is written beside the bars whenever it is not 1 or changed in that time; an
// orange line marks the frame budget while the renderer holds a frame rate. With the pass table
// shown (F11), each pass's median time as a horizontal bar beside its line of text.
//
// Queues only plain rectangles and, for the scale, one text: once the overlay's queues have had
// their size, a frame allocates nothing. Main thread only.

#include "core/FrameHistory.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <string>

namespace Engine {
class Font;
}
namespace Engine::epriv {
class GpuPassProfiler;
class Renderer;
} // namespace Engine::epriv

namespace Game {

class TimingGraph final {
public:
    static constexpr float BAR_WIDTH = 3.0f;    ///< pixels per frame, a pixel of it a gap
    static constexpr float GRAPH_HEIGHT = 64.0f; ///< pixels of the tallest bar
    static constexpr float PASS_BAR_LENGTH = 200.0f; ///< pixels of the slowest pass's bar
    static constexpr float MIN_FULL_SCALE_MS = 1000.0f / 60.0f; ///< the graph's top is at least this
    static constexpr float DEPTH = 0.15f; ///< behind the report's text (0.1), over the panel

    /**
     * @brief Queues the frame bars of `history` with the graph's top-left corner at `topLeft`
     * (window pixels, origin at the bottom left), the scale's text in `font` at `textScale`. `targetFps` above 0 draws the budget line at 1 / targetFps.
     * @return the height used, in pixels.
     */
    float queueFrames(Engine::epriv::Renderer& renderer, const Engine::epriv::FrameHistory& history,
                      const glm::vec2& topLeft, Engine::Font& font, float textScale,
                      double targetFps);

    /**
     * @brief Queues one horizontal bar per pass the profiler has samples of, in its table's
     * order: the bar of the k-th line starts at `left` and is centred at `firstLineCentreY`
     * less k times `lineStep`; its length is its median over the slowest pass's.
     */
    void queuePasses(Engine::epriv::Renderer& renderer, const Engine::epriv::GpuPassProfiler& profiler, float left,
                     float firstLineCentreY, float lineStep);

    /// The text written beside the bars this frame (empty when none).
    [[nodiscard]] const std::string& scaleText() const { return m_ScaleText; }

private:
    std::string m_ScaleText;
};

} // namespace Game
