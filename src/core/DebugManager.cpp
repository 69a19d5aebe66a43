#include "core/DebugManager.h"

#include <iomanip>
#include <sstream>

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

    std::ostringstream out;
    out << std::fixed << std::setprecision(static_cast<int>(decimals));
    out << "Update Time:  " << ms(logicTime) << " ms"
        << "\nPhysics Time: " << ms(physicsTime) << " ms"
        << "\nSounds Time:  " << ms(soundTime) << " ms"
        << "\nRender Time:  " << ms(renderTime) << " ms"
        << "\nDisplay Time: " << ms(displayTime) << " ms"
        << "\nDelta Time:   " << ms(totalTime) << " ms"
        << "\nFPS: " << fps;
    reportText = out.str();
    return reportText;
}

} // namespace Engine::epriv
