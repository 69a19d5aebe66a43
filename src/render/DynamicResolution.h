#pragma once
// DynamicResolution: the controller that picks the render scale (the share of the window's width
// and height the 3D frame is drawn at) so that frames take no longer than the budget of a target
// frame rate. It is fed the measured time of each frame and answers with the scale for the next
// one; it knows nothing of GL or of clocks, so that it can be driven by made-up series.
//
// The estimate of a frame's time is a trimmed mean of the frames drawn since the last change
// (at most HISTORY of them, the slowest and the fastest TRIM left out: one of every eight at
// each end), so that one spike moves nothing; the counts it decides at are even, so that frames
// that alternate between fast and slow weigh alike. Over the budget (1 / fps less
// HEADROOM) the scale falls after DOWN_FRAMES frames; well under it (UP_THRESHOLD of the budget)
// it rises once HISTORY frames agree. The new scale is the one a frame whose time grows with its
// pixels would need to land at AIM of the budget: each step changes the scale by at least
// MIN_STEP of it (bar a last step onto a bound), rises by at most MAX_STEP_UP, and the gap
// between the two thresholds keeps the scale from swinging back and forth.
//
// Main thread only (the renderer's frame); no heap allocation.

#include <array>
#include <cstddef>

namespace Engine::epriv {

class DynamicResolution final {
public:
    static constexpr std::size_t HISTORY = 16;    ///< frames the estimate looks back over
    static constexpr std::size_t DOWN_FRAMES = 6; ///< frames over budget before the scale falls
    static constexpr std::size_t TRIM = 2;        ///< slowest and fastest frames left out of 16
    static constexpr float MIN_SCALE = 0.5f;
    static constexpr float MAX_SCALE = 1.0f;
    static constexpr double HEADROOM = 0.05;     ///< the budget is 1 / fps less this share
    static constexpr double AIM = 0.92;          ///< a new scale aims at this share of the budget
    static constexpr double UP_THRESHOLD = 0.85; ///< the scale rises only below this share
    static constexpr float MIN_STEP = 0.02f;     ///< the smallest change, relative to the scale
    static constexpr float MAX_STEP_UP = 0.10f;  ///< the largest rise, relative to the scale

    /**
     * @brief Sets the frame rate to hold (0 or less switches the controller off, which then
     * keeps its scale) and forgets the frames seen so far.
     */
    void setTargetFps(double fps);
    [[nodiscard]] double targetFps() const { return m_TargetFps; }
    [[nodiscard]] bool enabled() const { return m_TargetFps > 0.0; }
    /// 1 / fps less HEADROOM, in seconds; 0 when off.
    [[nodiscard]] double budgetSeconds() const;

    /// The scale the next frame is drawn at, within [MIN_SCALE, MAX_SCALE].
    [[nodiscard]] float scale() const { return m_Scale; }
    /// Starts from `scale` (clamped) with no frames seen, as after a change made elsewhere.
    void reset(float scale);

    /**
     * @brief Takes the time of the frame just drawn at `scale()` and returns the scale for the
     * next frame. The first frame after a change is not counted (it pays for the resized
     * targets). Off, or for a time that is not a positive finite number, nothing changes.
     */
    float addFrame(double seconds);

    /// Frames counted since the last change (at most HISTORY).
    [[nodiscard]] std::size_t framesSinceChange() const { return m_Count; }

private:
    /// The trimmed mean of the frames counted since the last change.
    [[nodiscard]] double estimate() const;
    void change(float scale);

    double m_TargetFps = 0.0;
    float m_Scale = MAX_SCALE;
    bool m_SkipNext = false;
    std::array<double, HISTORY> m_Frames{}; // a ring of the latest frame times
    std::size_t m_Next = 0;
    std::size_t m_Count = 0;
};

} // namespace Engine::epriv
