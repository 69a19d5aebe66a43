#pragma once
// DebugManager: the phase times of the last frame, measured with one restartable clock, and the
// timing report built from them once every `outputFrequency` frames.

#include "core/FrameHistory.h"
#include "core/platform/Clock.h"

#include <cstdint>
#include <string>

namespace Engine::epriv {

class DebugManager final {
public:
    /// Restarts the clock and returns the microseconds since the previous restart.
    std::int64_t restartClock() { return clock.restart().asMicroseconds(); }

    /// The frame's delta time in seconds: the last frame's total over `divisor`.
    [[nodiscard]] double dt() const { return static_cast<double>(totalTime) / divisor; }

    /// Closes a frame: sums the phases, accumulates time and advances the report counter.
    void endFrame();

    /// The report text, rebuilt when the counter says so and cached otherwise.
    const std::string& reportTime(unsigned decimals);
    const std::string& reportTime() { return reportTime(decimals); }

    std::int64_t logicTime = 0;
    std::int64_t physicsTime = 0;
    std::int64_t renderTime = 0;
    std::int64_t soundTime = 0;
    std::int64_t displayTime = 0;
    std::int64_t totalTime = 0;
    double accumulatedTime = 0.0;
    double divisor = 1000000.0;
    std::uint32_t outputFrequency = 4;
    std::uint32_t frameCounter = 0;
    std::uint32_t decimals = 4;
    std::string reportText;
    /// The last frames' times with their render scale, recorded by the main loop after each frame.
    FrameHistory frameHistory;

private:
    platform::Clock clock;
};

} // namespace Engine::epriv
