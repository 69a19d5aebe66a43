#pragma once
// The console window that carries the engine's diagnostic lines. On Windows a GUI process may
// have none: it is found or allocated, the standard streams are reopened on it, and it can be
// hidden. Elsewhere the process inherits its terminal and these operations do nothing.

namespace Engine::epriv::platform {

class Console {
public:
    /// Finds the process's console window or allocates a new one; true when one exists after.
    static bool acquire();
    /// Reopens standard input, output and error on the console.
    static void reopenStandardStreams();
    /// Hides the console window; it keeps receiving output.
    static void hide();
};

} // namespace Engine::epriv::platform
