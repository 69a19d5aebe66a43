#include "core/DebugManager.h"

#include <cstdio>

namespace Engine::epriv {

void DebugManager::endFrame() {
    totalTime = displayTime + soundTime + renderTime + physicsTime + logicTime;
    accumulatedTime += static_cast<double>(totalTime) / divisor;
    if (++frameCounter >= outputFrequency) frameCounter = 0;
}

const std::string& DebugManager::reportTime(unsigned newDecimals) {
    decimals = newDecimals;
    if (outputFrequency != 0 && frameCounter < outputFrequency - 1) return reportText;

    const auto ms = [this](std::int64_t us) { return static_cast<double>(us) / divisor * 1000.0; };
    const double seconds = static_cast<double>(totalTime) / divisor;
    // With no time measured there is no rate to report.
    const auto fps = seconds > 0.0 ? static_cast<std::uint32_t>(1.0 / seconds) : 0u;

    // Formatted in place: once the text has had its length, rebuilding it allocates nothing.
    static constexpr const char* FORMAT = "Update Time:  %.*f ms\nPhysics Time: %.*f ms\nSounds Time:  %.*f ms"
                                          "\nRender Time:  %.*f ms\nDisplay Time: %.*f ms\nDelta Time:   %.*f ms"
                                          "\nFPS: %u";
    const int digits = static_cast<int>(decimals);
    const auto format = [&](char* buffer, std::size_t size) {
        return std::snprintf(buffer, size, FORMAT, digits, ms(logicTime), digits, ms(physicsTime), digits,
                             ms(soundTime), digits, ms(renderTime), digits, ms(displayTime), digits, ms(totalTime),
                             static_cast<unsigned>(fps));
    };
    const int length = format(nullptr, 0);
    if (length < 0) return reportText;
    reportText.resize(static_cast<std::size_t>(length));
    // The terminating zero lands on the string's own terminator.
    format(reportText.data(), reportText.size() + 1);
    return reportText;
}

} // namespace Engine::epriv
