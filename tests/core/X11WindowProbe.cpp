/*
 * Opens a separate connection to the X server for each call, so the tests look at a window as
 * another client would: one function reads a property back, the other posts key events.
 */
#include "X11WindowProbe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace Engine::test {

IconSize windowIcon(unsigned long window) {
    IconSize size;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return size;
    const Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    // Asks for the first two 32-bit items, width and height, and not the pixels behind them. Xlib
    // returns format-32 data as an array of C longs, hence the cast to unsigned long even where a
    // long has 64 bits.
    if (XGetWindowProperty(display, window, icon, 0, 2, False, XA_CARDINAL, &type, &format, &count, &remaining,
                           &data) == Success &&
        data != nullptr && format == 32 && count == 2) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        size = {static_cast<unsigned>(values[0]), static_cast<unsigned>(values[1])};
    }
    if (data != nullptr) XFree(data);
    XCloseDisplay(display);
    return size;
}

void sendRepeatedSpace(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return;
    const auto send = [&](int type, Time time) {
        XEvent event{};
        event.xkey.type = type;
        event.xkey.display = display;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(display);
        event.xkey.time = time;
        event.xkey.same_screen = True;
        event.xkey.keycode = XKeysymToKeycode(display, XK_space);
        XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    };
    // The release and press at 1100 must share their time; with different times they would read as
    // two separate keystrokes.
    send(KeyPress, 1000);
    send(KeyRelease, 1100);
    send(KeyPress, 1100);
    send(KeyRelease, 1200);
    XFlush(display);
    // Waits until the server has processed the sends before the connection closes.
    XSync(display, False);
    XCloseDisplay(display);
}

} // namespace Engine::test
