/*
 * Tests for an X server by opening and closing a connection on Linux and FreeBSD; elsewhere the
 * answer is fixed.
 */
#include "core/platform/Display.h"

#if defined(__linux__) || defined(__FreeBSD__)
#include <X11/Xlib.h>

#include <cstdlib>

namespace Engine::epriv::platform {

bool Display::available() {
    const char* name = std::getenv("DISPLAY");
    // An unset or empty DISPLAY answers false without a connection attempt.
    if (name == nullptr || *name == '\0') return false;
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    XCloseDisplay(display);
    return true;
}

} // namespace Engine::epriv::platform

#else

namespace Engine::epriv::platform {

bool Display::available() { return true; }

} // namespace Engine::epriv::platform

#endif
