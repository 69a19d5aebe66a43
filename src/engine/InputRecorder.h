#pragma once
// InputRecorder: writes the window events a run receives as an input script, each with the
// frame it arrived in, so that the run can be played again with --input-script. The header
// comment names what else a replay needs: the program, the seed, the fixed step and the window
// size. Lines are written as they come and flushed every frame, so a run that crashes leaves its
// script behind.

#include "engine/InputScript.h"

#include "core/platform/WindowEvent.h"

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

namespace Engine::epriv {

class InputRecorder {
public:
    struct Header {
        std::string program;
        std::optional<unsigned> seed;
        std::optional<double> fixedDt;
        unsigned width = 0;
        unsigned height = 0;
    };

    /// Creates (or empties) the file and writes the header.
    /// @throws UsageError "<path>: cannot write the input recording" when it cannot be opened.
    InputRecorder(const std::string& path, const Header& header);

    /// Records `event`, received in `frame` with the engine's cursor at (cursorX, cursorY)
    /// (moves are written relative to it); events scripts do not carry are left out.
    void record(std::uint64_t frame, const epriv::platform::Event& event, float cursorX, float cursorY);
    /// Writes a step that did not come as an event, such as the window's focus at start.
    void record(std::uint64_t frame, const InputScript::Step& step);
    /// Hands what was recorded so far to the operating system.
    void flush();

    /// The header comment lines, each ending in a line break.
    static std::string headerText(const Header& header);

private:
    std::string path;
    std::ofstream file;
    bool unwritten = false;
    bool failed = false; ///< said once
};

} // namespace Engine::epriv
