#pragma once
// TimingSummary: every frame's phase times over a run, summarised as median and 95th percentile.

#include <cstdint>
#include <string>
#include <vector>

namespace Engine::epriv {

class DebugManager;

class TimingSummary {
public:
    /// Records the phase times of the frame that `debug` has just closed.
    void record(const DebugManager& debug);

    /// "Timing summary: frames=N logic=M/P physics=M/P sound=M/P render=M/P display=M/P total=M/P ms"
    [[nodiscard]] std::string text() const;

    /// Median of `samples` (the mean of the middle two for an even count); 0 when empty.
    static double median(std::vector<std::int64_t> samples);
    /// Nearest-rank percentile `p` (0 < p <= 100) of `samples`; 0 when empty.
    static double percentile(std::vector<std::int64_t> samples, double p);

private:
    enum Phase { Logic, Physics, Sound, Render, Display, Total, PhaseCount };
    std::vector<std::int64_t> samples[PhaseCount];
};

} // namespace Engine::epriv
