#include "core/platform/Console.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdio>

namespace Engine::epriv::platform {

bool Console::acquire() { return GetConsoleWindow() != nullptr || AllocConsole() != 0; }

void Console::reopenStandardStreams() {
    FILE* stream = nullptr;
    freopen_s(&stream, "CONIN$", "r", stdin);
    freopen_s(&stream, "CONOUT$", "w", stdout);
    freopen_s(&stream, "CONOUT$", "w", stderr);
}

void Console::hide() {
    if (HWND window = GetConsoleWindow()) ShowWindow(window, SW_HIDE);
}

} // namespace Engine::epriv::platform

#else

namespace Engine::epriv::platform {

// A terminal process already has its standard streams and no console window to manage.
bool Console::acquire() { return true; }
void Console::reopenStandardStreams() {}
void Console::hide() {}

} // namespace Engine::epriv::platform

#endif
