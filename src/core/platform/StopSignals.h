#pragma once
// StopSignals: SIGINT and SIGTERM ask the game to stop the way closing its window does, so that a
// terminal's Ctrl+C or a script's kill ends the frame in progress and shuts down cleanly
// (resources freed, exit code 0) instead of killing the process mid-frame.

namespace Engine::epriv::platform {

class StopSignals {
public:
    /// Installs the handlers; a second signal of the same kind ends the process at once.
    static void install();
    /// True once a stop signal arrived since `install`.
    [[nodiscard]] static bool received();
};

} // namespace Engine::epriv::platform
