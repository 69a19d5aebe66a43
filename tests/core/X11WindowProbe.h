#pragma once
// What the X server holds for a window, and key events sent to it as the server sends them, kept
// apart from the tests so that the X headers' macros stay out of them.

#include <cstdint>

namespace Engine::test {

/// Width and height of the window's _NET_WM_ICON, {0, 0} when it has none.
struct IconSize {
    unsigned width = 0;
    unsigned height = 0;
};
[[nodiscard]] IconSize windowIcon(unsigned long window);

/// Sends Space to the window as a held key repeats: press, then a release and a press with one
/// time stamp (the repeat), then the final release.
void sendRepeatedSpace(unsigned long window);

} // namespace Engine::test
