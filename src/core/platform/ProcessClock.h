#pragma once
// ProcessClock: how long the process has been running, measured from the kernel's record of its
// start (so the dynamic loader and static initialisation count too). Linux: /proc/self/stat and
// CLOCK_BOOTTIME, to the kernel's clock tick (10 ms on most systems).

#include <optional>

namespace Engine::epriv::platform {

class ProcessClock {
public:
    /// Milliseconds since the process started; empty where the system does not say.
    [[nodiscard]] static std::optional<double> millisecondsSinceStart();
};

} // namespace Engine::epriv::platform
