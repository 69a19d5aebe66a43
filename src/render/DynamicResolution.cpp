#include "render/DynamicResolution.h"

#include <algorithm>
#include <cmath>

namespace Engine::epriv {

void DynamicResolution::setTargetFps(double fps) {
    m_TargetFps = fps > 0.0 && std::isfinite(fps) ? fps : 0.0;
    reset(m_Scale);
}

double DynamicResolution::budgetSeconds() const { return enabled() ? (1.0 - HEADROOM) / m_TargetFps : 0.0; }

void DynamicResolution::reset(float scale) {
    m_Scale = std::clamp(std::isfinite(scale) ? scale : MAX_SCALE, MIN_SCALE, MAX_SCALE);
    m_Next = 0;
    m_Count = 0;
    m_SkipNext = false;
}

void DynamicResolution::change(float scale) {
    reset(scale);
    m_SkipNext = true;
}

double DynamicResolution::estimate() const {
    std::array<double, HISTORY> sorted = m_Frames;
    std::sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(m_Count));
    // One of every eight frames from each end: two of 16, one of 6.
    const std::size_t trim = std::min(TRIM, (m_Count + 2) / 8);
    double sum = 0.0;
    for (std::size_t i = trim; i < m_Count - trim; ++i) sum += sorted[i];
    return sum / static_cast<double>(m_Count - 2 * trim);
}

float DynamicResolution::addFrame(double seconds) {
    if (!enabled() || !std::isfinite(seconds) || seconds <= 0.0) return m_Scale;
    if (m_SkipNext) {
        m_SkipNext = false;
        return m_Scale;
    }
    m_Frames[m_Next] = seconds;
    m_Next = (m_Next + 1) % HISTORY;
    m_Count = std::min(m_Count + 1, HISTORY);

    const double budget = budgetSeconds();
    // Decided at even counts only: frames that alternate weigh alike.
    if (m_Count < DOWN_FRAMES || m_Count % 2 != 0) return m_Scale;
    const double frame = estimate();
    // A frame's time taken to grow with its pixels, the square of the scale.
    const auto scaleFor = [&](double time) { return static_cast<float>(m_Scale * std::sqrt(AIM * budget / time)); };

    if (frame > budget && m_Scale > MIN_SCALE) {
        // At least 1 - sqrt(AIM), 4 %, below the scale: more than MIN_STEP.
        change(std::max(scaleFor(frame), MIN_SCALE));
    } else if (m_Count == HISTORY && frame < UP_THRESHOLD * budget && m_Scale < MAX_SCALE) {
        const float wanted = std::min(scaleFor(frame), m_Scale * (1.0f + MAX_STEP_UP));
        if (wanted >= MAX_SCALE) change(MAX_SCALE);
        else if (wanted >= m_Scale * (1.0f + MIN_STEP)) change(wanted);
    }
    return m_Scale;
}

} // namespace Engine::epriv
