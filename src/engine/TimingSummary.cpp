/*
 * Collects phase times frame by frame and condenses them into one line of text. Each call of
 * record adds one value to every phase's list, so the lists stay equally long and the length of
 * the total list serves as the frame count. text then runs median and percentile over each list;
 * both work on copies, so recording can go on afterwards.
 */
#include "engine/TimingSummary.h"

#include "core/DebugManager.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

namespace Engine::epriv {

void TimingSummary::record(const DebugManager& debug) {
    samples[Logic].push_back(debug.logicTime);
    samples[Physics].push_back(debug.physicsTime);
    samples[Sound].push_back(debug.soundTime);
    samples[Render].push_back(debug.renderTime);
    samples[Display].push_back(debug.displayTime);
    samples[Total].push_back(debug.totalTime);
}

double TimingSummary::median(std::vector<std::int64_t> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    // For 10, 20, 30, 40 mid is 2, and the result is the mean of values[1] and values[2], which is
    // 25.
    const std::size_t mid = values.size() / 2;
    if (values.size() % 2 == 1) return static_cast<double>(values[mid]);
    return (static_cast<double>(values[mid - 1]) + static_cast<double>(values[mid])) / 2.0;
}

double TimingSummary::percentile(std::vector<std::int64_t> values, double p) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    // Ten values at p = 95 give 9.5, rounded up to rank 10, which is values[9]. The clamp below
    // keeps the rank within 1 and the count, so the subtraction cannot wrap.
    const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(values.size())));
    return static_cast<double>(values[std::clamp<std::size_t>(rank, 1, values.size()) - 1]);
}

std::string TimingSummary::text() const {
    // Indexed by Phase, so the names must keep the order of that enum.
    static const char* const NAMES[PhaseCount] = {"logic", "physics", "sound", "render", "display", "total"};
    std::ostringstream out;
    out << std::fixed << std::setprecision(3) << "Timing summary: frames=" << samples[Total].size();
    for (int phase = 0; phase < PhaseCount; ++phase)
        out << ' ' << NAMES[phase] << '=' << median(samples[phase]) / 1000.0 << '/'
            << percentile(samples[phase], 95.0) / 1000.0;
    out << " ms";
    return out.str();
}

} // namespace Engine::epriv
