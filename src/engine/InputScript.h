#pragma once
// InputScript: synthetic window events replayed at given frames, one event a line:
//   FRAME press KEY | FRAME release KEY | FRAME wheel DELTA | FRAME move DX DY
//   FRAME button press|release NAME | FRAME resize WIDTH HEIGHT | FRAME close
//   FRAME text CODEPOINT | FRAME focus gained|lost | FRAME mouse entered|left
// KEY is an SFML key name (Space, Escape, F1, X, LAlt, ..., Unknown), NAME a mouse button name
// (Left, Right, Middle, XButton1, XButton2). A move is relative to the cursor position the engine
// holds when the line is played. Frames count from 1. Blank lines and lines starting with '#' are
// skipped. A resize sets the real window to that size and is handled at once, in the frame of its
// line: any size a window reports is read (0 x 0 for a minimised window; the engine keeps its
// size for that and for sizes the context cannot render), as is any 32-bit text code. What the
// recorder writes (`line`) reads back as the same event.

#include "engine/RunOptions.h"

#include "core/platform/WindowEvent.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::epriv {

class InputScript {
public:
    enum class Kind {
        Press, Release, Wheel, Move, ButtonPress, ButtonRelease, Resize, Close,
        Text, FocusGained, FocusLost, MouseEntered, MouseLeft
    };

    struct Step {
        Kind kind;
        int code = 0;   ///< key or button code, wheel delta or code point
        float dx = 0.0f;
        float dy = 0.0f;
        unsigned width = 0;  ///< resize only
        unsigned height = 0; ///< resize only
    };

    /// Parses script text; throws UsageError "<source>:<line>: <reason>" on the first bad line.
    static InputScript parse(std::string_view text, const std::string& source);
    /// Reads and parses a file; a missing or unreadable file, one that is not a regular file (a
    /// FIFO, a device) and one larger than MAX_FILE_BYTES (known before reading) are UsageErrors too.
    static InputScript load(const std::string& path);
    /// Largest script read: 256 MiB, hours of recorded input.
    static constexpr std::uint64_t MAX_FILE_BYTES = std::uint64_t{1} << 28;

    /// The steps of frame `frame`, in script order (empty when there are none).
    [[nodiscard]] const std::vector<Step>& stepsAt(std::uint64_t frame) const;
    /// The window event a step stands for; a move is relative to `cursor`, a resize gives the
    /// Resized event of the size asked for.
    static epriv::platform::Event toEvent(const Step& step, float cursorX, float cursorY);

    /// The step that plays `event` back, a move relative to `cursor`; nothing for an event the
    /// scripts do not carry (joysticks, touch, sensors, the newer wheel event).
    static std::optional<Step> fromEvent(const epriv::platform::Event& event, float cursorX, float cursorY);
    /// The script line of `step` at `frame`, without its line break; parse reads it back as `step`.
    static std::string line(std::uint64_t frame, const Step& step);

    [[nodiscard]] bool empty() const { return frames.empty(); }

    /// SFML's code for a key name, or nothing.
    static std::optional<int> keyCode(std::string_view name);
    /// SFML's code for a mouse button name, or nothing.
    static std::optional<int> buttonCode(std::string_view name);

private:
    std::map<std::uint64_t, std::vector<Step>> frames;
};

} // namespace Engine::epriv
