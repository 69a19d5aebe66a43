/*
 * Turns frame times and GPU pass medians into rectangles queued for the renderer's overlay.
 * queueFrames settles one vertical scale first and places both the bars and the budget line with
 * it, so they can be compared by eye. queuePasses works independently, from the profiler's
 * figures, and scales its bars to the slowest pass. Only the scale's text outlives a call, in
 * m_ScaleText, until the next queueFrames.
 */
#include "TimingGraph.h"

#include "render/GpuPassProfiler.h"
#include "render/Renderer.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace Game {

namespace {

constexpr glm::vec4 PANEL_COLOR{0.0f, 0.0f, 0.0f, 0.6f};
constexpr glm::vec4 BAR_COLOR{0.4f, 0.9f, 0.4f, 1.0f};
constexpr glm::vec4 SCALE_MARK_COLOR{0.2f, 0.9f, 1.0f, 1.0f};
constexpr glm::vec4 BUDGET_COLOR{1.0f, 0.5f, 0.1f, 1.0f};
// Smaller depths lie nearer the viewer: marks (0.14) cover the bars (0.15), which cover the panel
// (0.2).
constexpr float PANEL_DEPTH = 0.2f;
constexpr float MARK_DEPTH = 0.14f;
constexpr float PANEL_MARGIN = 3.0f;
constexpr float LABEL_WIDTH = 110.0f; // room on the panel for the scale's text

/// A plain rectangle from (left, bottom), `size` pixels, for the overlay (which centres it).
void queueRect(Engine::epriv::Renderer& renderer, float left, float bottom, glm::vec2 size, const glm::vec4& color,
               float depth) {
    renderer.queueTexture(nullptr, glm::vec2(left + size.x * 0.5f, bottom + size.y * 0.5f), color, size, 0.0f, depth);
}

} // namespace

float TimingGraph::queueFrames(Engine::epriv::Renderer& renderer, const Engine::epriv::FrameHistory& history,
                               const glm::vec2& topLeft, Engine::Font& font, float textScale,
                               double targetFps) {
    // Emptied first, so that scaleText() does not keep an earlier frame's text when no scale is
    // written below.
    m_ScaleText.clear();
    const float width = BAR_WIDTH * static_cast<float>(Engine::epriv::FrameHistory::CAPACITY);
    const float bottom = topLeft.y - GRAPH_HEIGHT;
    queueRect(renderer, topLeft.x - PANEL_MARGIN, bottom - PANEL_MARGIN,
              glm::vec2(width + LABEL_WIDTH + 2.0f * PANEL_MARGIN, GRAPH_HEIGHT + 2.0f * PANEL_MARGIN), PANEL_COLOR,
              PANEL_DEPTH);

    const float budgetMs = targetFps > 0.0 ? static_cast<float>(1000.0 / targetFps) : 0.0f;
    // The largest of three values: the slowest frame, so that its bar fits; a floor, which also
    // keeps the division below away from zero; and 1.25 budgets, so that the budget line stays
    // inside the graph. At 50 frames per second the budget is 20 ms and the top at least 25 ms,
    // which puts the line no higher than 51.2 of the 64 pixels.
    const float fullScaleMs = std::max({history.maxMilliseconds(), MIN_FULL_SCALE_MS, budgetMs * 1.25f});
    const float pixelsPerMs = GRAPH_HEIGHT / fullScaleMs;
    // Bars fill from the right: the newest frame is always at the right edge.
    const float first = topLeft.x + width - BAR_WIDTH * static_cast<float>(history.size());
    bool scaleChanged = false;
    for (std::size_t i = 0; i < history.size(); ++i) {
        const Engine::epriv::FrameHistory::Frame& frame = history[i];
        const float left = first + BAR_WIDTH * static_cast<float>(i);
        const float height = std::clamp(frame.milliseconds * pixelsPerMs, 1.0f, GRAPH_HEIGHT);
        queueRect(renderer, left, bottom, glm::vec2(BAR_WIDTH - 1.0f, height), BAR_COLOR, DEPTH);
        // The oldest frame has no predecessor to compare with, so it gets no mark.
        if (i > 0 && frame.renderScale != history[i - 1].renderScale) {
            scaleChanged = true;
            queueRect(renderer, left, bottom, glm::vec2(1.0f, GRAPH_HEIGHT), SCALE_MARK_COLOR, MARK_DEPTH);
        }
    }
    if (budgetMs > 0.0f)
        queueRect(renderer, topLeft.x, bottom + budgetMs * pixelsPerMs, glm::vec2(width, 1.0f), BUDGET_COLOR,
                  MARK_DEPTH);

    const float scale = history.empty() ? renderer.renderScale : history[history.size() - 1].renderScale;
    if (scaleChanged || scale != 1.0f) {
        std::array<char, 32> text{};
        const int n = std::snprintf(text.data(), text.size(), "scale %.2f", static_cast<double>(scale));
        // snprintf returns the length the whole text would need, which can exceed the buffer; the
        // cap keeps the copy within the 31 characters that fit.
        if (n > 0) m_ScaleText.assign(text.data(), std::min<std::size_t>(static_cast<std::size_t>(n), text.size() - 1));
        renderer.queueText(font, m_ScaleText, glm::vec2(topLeft.x + width + 2.0f * PANEL_MARGIN, topLeft.y),
                           SCALE_MARK_COLOR, glm::vec2(textScale), 0.0f, DEPTH);
    }
    return GRAPH_HEIGHT + 2.0f * PANEL_MARGIN;
}

void TimingGraph::queuePasses(Engine::epriv::Renderer& renderer, const Engine::epriv::GpuPassProfiler& profiler,
                              float left, float firstLineCentreY, float lineStep) {
    if (!profiler.enabled()) return;
    std::array<Engine::epriv::GpuPassStats, Engine::epriv::GPU_PASS_COUNT> stats{};
    double slowest = 0.0;
    for (std::size_t p = 0; p < stats.size(); ++p) {
        stats[p] = profiler.stats(static_cast<Engine::epriv::GpuPass>(p));
        slowest = std::max(slowest, stats[p].medianMs);
    }
    // With no measured time the ratio below would divide by zero.
    if (slowest <= 0.0) return;
    const float barHeight = std::max(2.0f, lineStep * 0.6f);
    float centre = firstLineCentreY;
    for (const Engine::epriv::GpuPassStats& s : stats) {
        if (s.samples == 0) continue; // the table has no line for it
        // With a slowest median of 4 ms, a 1 ms pass gets 50 of the 200 pixels.
        const float length = std::max(1.0f, static_cast<float>(s.medianMs / slowest) * PASS_BAR_LENGTH);
        queueRect(renderer, left, centre - barHeight * 0.5f, glm::vec2(length, barHeight), BAR_COLOR, DEPTH);
        // Reached only for passes that got a bar, so bars and text lines stay in step.
        centre -= lineStep;
    }
}

} // namespace Game
