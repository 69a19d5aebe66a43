#pragma once
// Whether a window can be opened at all: on X11 systems a reachable X display.

namespace Engine::epriv::platform {

class Display {
public:
    /// True when the windowing system can be reached.
    static bool available();
};

} // namespace Engine::epriv::platform
