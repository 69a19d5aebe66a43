/*
 * Converts input events between three forms: script text, steps grouped by frame, and platform
 * events. For a replay, load reads a file, parse turns it into steps, stepsAt hands out those of
 * one frame and toEvent makes each an event. For a recording, fromEvent and line go the other way.
 * Both directions share the name tables, where a name's position is its code, so a change to the
 * tables or to the wording of one direction must be matched in the other. Moves are relative, so
 * the two conversions need the caller's current cursor position.
 */
#include "engine/InputScript.h"

#include "core/platform/RegularFile.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace Engine::epriv {

namespace {

// Key names in the order of epriv::platform::Keyboard::Key, so that a name's position is its code.
constexpr std::array<std::string_view, 101> KEY_NAMES = {
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V",
    "W", "X", "Y", "Z", "Num0", "Num1", "Num2", "Num3", "Num4", "Num5", "Num6", "Num7", "Num8", "Num9", "Escape",
    "LControl", "LShift", "LAlt", "LSystem", "RControl", "RShift", "RAlt", "RSystem", "Menu", "LBracket",
    "RBracket", "Semicolon", "Comma", "Period", "Quote", "Slash", "Backslash", "Tilde", "Equal", "Hyphen", "Space",
    "Enter", "Backspace", "Tab", "PageUp", "PageDown", "End", "Home", "Insert", "Delete", "Add", "Subtract",
    "Multiply", "Divide", "Left", "Right", "Up", "Down", "Numpad0", "Numpad1", "Numpad2", "Numpad3", "Numpad4",
    "Numpad5", "Numpad6", "Numpad7", "Numpad8", "Numpad9", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9",
    "F10", "F11", "F12", "F13", "F14", "F15", "Pause"};

// Older SFML spellings that name the same keys.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> KEY_ALIASES = {{
    {"Return", "Enter"}, {"BackSpace", "Backspace"}, {"Dash", "Hyphen"},
    {"SemiColon", "Semicolon"}, {"BackSlash", "Backslash"}}};

// The position is the button's code here too, so the order matters: XButton1 is 3.
constexpr std::array<std::string_view, 5> BUTTON_NAMES = {"Left", "Right", "Middle", "XButton1", "XButton2"};

// The words are views into `line`, not copies, so they are valid only while the script text lives.
// A carriage return counts as a blank, which lets files with CRLF line ends parse: "1 press A\r"
// gives "1", "press" and "A".
std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        // Trailing blanks bring the loop here with nothing between `start` and `i`; without the
        // test an empty word would be added, and parse looks at the first character of a word.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Takes the word as a number only if all of it is one and it fits T: "12x", an empty word and an
// overflowing value give nothing. from_chars ignores the locale, skips no blanks and takes no
// leading plus, nor a minus when T is unsigned.
template <class T> std::optional<T> number(std::string_view word) {
    T value{};
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
    // from_chars reads "inf" and "nan" as floating-point values; neither can become a cursor
    // position.
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(value)) return std::nullopt;
    return value;
}

} // namespace

std::optional<int> InputScript::keyCode(std::string_view name) {
    // This name has no place in the table. It must be accepted because keyName writes it for codes
    // outside the table, and such a recorded line has to read back.
    if (name == "Unknown") return static_cast<int>(epriv::platform::Keyboard::Unknown);
    // An old spelling is swapped for the table's own before the lookup: "Return" becomes "Enter",
    // found at position 58. Matching is case-sensitive, so "enter" is not found.
    for (const auto& [alias, canonical] : KEY_ALIASES)
        if (name == alias) name = canonical;
    for (std::size_t i = 0; i < KEY_NAMES.size(); ++i)
        if (KEY_NAMES[i] == name) return static_cast<int>(i);
    return std::nullopt;
}

std::optional<int> InputScript::buttonCode(std::string_view name) {
    for (std::size_t i = 0; i < BUTTON_NAMES.size(); ++i)
        if (BUTTON_NAMES[i] == name) return static_cast<int>(i);
    return std::nullopt;
}

// Goes through the text line by line and stops at the first bad one by throwing, so no partly read
// script is returned. `source` serves only to start the error messages.
InputScript InputScript::parse(std::string_view text, const std::string& source) {
    InputScript script;
    std::size_t lineNumber = 0;
    std::size_t pos = 0;
    // A last line without a line break ends at the text's size, and setting `pos` one past that
    // ends the loop. Equality is let in so that the empty rest after a final line break is visited
    // too; it has no words and is skipped.
    while (pos <= text.size()) {
        const std::size_t eol = std::min(text.find('\n', pos), text.size());
        const std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        ++lineNumber;

        const auto words = splitWords(line);
        if (words.empty() || words[0].front() == '#') continue;
        // Builds the error instead of throwing it, so that each call site shows its own `throw`.
        const auto fail = [&](const std::string& reason) -> UsageError {
            return UsageError(source + ":" + std::to_string(lineNumber) + ": " + reason);
        };

        // Reading as unsigned already refuses "-1"; 0 is refused separately because frames count
        // from 1.
        const auto frame = number<std::uint64_t>(words[0]);
        if (!frame || *frame == 0) throw fail("expected a frame number of at least 1, got '" + std::string(words[0]) + "'");
        if (words.size() < 2) throw fail("missing event after the frame number");

        const std::string_view verb = words[1];
        // `count` includes the frame number and the verb, so "5 press A" has 3. Each branch calls
        // this before it reads words[2] or beyond, which keeps those accesses in range.
        const auto expectWords = [&](std::size_t count, const char* usage) {
            if (words.size() != count) throw fail(std::string("expected '") + usage + "'");
        };
        // The starting value is already the complete step for "close"; that branch only checks the
        // word count, while the other verbs replace the step.
        Step step{Kind::Close};
        if (verb == "press" || verb == "release") {
            expectWords(3, "FRAME press|release KEY");
            const auto code = keyCode(words[2]);
            if (!code) throw fail("unknown key '" + std::string(words[2]) + "'");
            step = Step{verb == "press" ? Kind::Press : Kind::Release, *code};
        } else if (verb == "wheel") {
            expectWords(3, "FRAME wheel DELTA");
            const auto delta = number<int>(words[2]);
            if (!delta) throw fail("wheel delta '" + std::string(words[2]) + "' is not a whole number");
            step = Step{Kind::Wheel, *delta};
        } else if (verb == "move") {
            expectWords(4, "FRAME move DX DY");
            const auto dx = number<float>(words[2]);
            const auto dy = number<float>(words[3]);
            if (!dx || !dy) throw fail("move needs two numbers");
            step = Step{Kind::Move, 0, *dx, *dy};
        } else if (verb == "button") {
            expectWords(4, "FRAME button press|release NAME");
            if (words[2] != "press" && words[2] != "release")
                throw fail("expected 'press' or 'release' after 'button'");
            const auto code = buttonCode(words[3]);
            if (!code) throw fail("unknown mouse button '" + std::string(words[3]) + "'");
            step = Step{words[2] == "press" ? Kind::ButtonPress : Kind::ButtonRelease, *code};
        } else if (verb == "resize") {
            expectWords(4, "FRAME resize WIDTH HEIGHT");
            // Any size a window reports: 0 x 0 when it is minimised, and more than the context can
            // render (the engine keeps its size for those) when the window system allows it.
            const auto width = number<unsigned>(words[2]);
            const auto height = number<unsigned>(words[3]);
            if (!width || !height)
                throw fail("resize needs a width and a height, each a whole number from 0 to " +
                           std::to_string(std::numeric_limits<unsigned>::max()));
            step = Step{Kind::Resize};
            step.width = *width;
            step.height = *height;
        } else if (verb == "text") {
            expectWords(3, "FRAME text CODEPOINT");
            // The window system's 32-bit value as it came, a valid code point (up to 0x10FFFF) or not.
            const auto code = number<std::uint32_t>(words[2]);
            if (!code) throw fail("text needs a character code, a whole number from 0 to 4294967295");
            // The step holds an int, so values above 2147483647 wrap to negative: 4294967295 is
            // kept as -1. toEvent and line cast back to 32 unsigned bits and get the original
            // value.
            step = Step{Kind::Text, static_cast<int>(*code)};
        } else if (verb == "focus") {
            expectWords(3, "FRAME focus gained|lost");
            if (words[2] != "gained" && words[2] != "lost") throw fail("expected 'gained' or 'lost' after 'focus'");
            step = Step{words[2] == "gained" ? Kind::FocusGained : Kind::FocusLost};
        } else if (verb == "mouse") {
            expectWords(3, "FRAME mouse entered|left");
            if (words[2] != "entered" && words[2] != "left") throw fail("expected 'entered' or 'left' after 'mouse'");
            step = Step{words[2] == "entered" ? Kind::MouseEntered : Kind::MouseLeft};
        } else if (verb == "close") {
            expectWords(2, "FRAME close");
        } else {
            throw fail("unknown event '" + std::string(verb) + "'");
        }
        // Reached only once the line has passed its checks. Lines need not be sorted by frame,
        // since the map gathers them; those of one frame keep their order in the text.
        script.frames[*frame].push_back(step);
    }
    return script;
}

InputScript InputScript::load(const std::string& path) {
    // Only a regular file of a bounded size: a FIFO would wait for a writer for ever, and
    // /dev/zero would fill memory.
    std::string text;
    std::string error;
    if (!platform::readRegularFile(path, MAX_FILE_BYTES, text, error))
        throw UsageError(path + ": cannot open the input script: " + error);
    // Passing the path as the source makes errors read "<path>:<line>: <reason>".
    return parse(text, path);
}

// Returns a reference to avoid a copy for each frame; a frame without steps shares one static
// empty vector. A reference to real steps lasts only as long as this script.
const std::vector<InputScript::Step>& InputScript::stepsAt(std::uint64_t frame) const {
    static const std::vector<Step> none;
    const auto it = frames.find(frame);
    return it == frames.end() ? none : it->second;
}

epriv::platform::Event InputScript::toEvent(const Step& step, float cursorX, float cursorY) {
    epriv::platform::Event e{};
    switch (step.kind) {
    case Kind::Press:
    case Kind::Release:
        e.type = step.kind == Kind::Press ? epriv::platform::Event::KeyPressed : epriv::platform::Event::KeyReleased;
        // The code is the table position found by keyCode, cast straight to the platform's
        // enumeration; this is why KEY_NAMES must follow that order.
        e.key.code = static_cast<epriv::platform::Keyboard::Key>(step.code);
        break;
    case Kind::Wheel:
        e.type = epriv::platform::Event::MouseWheelMoved;
        e.mouseWheel.delta = step.code;
        // Wheel and button lines carry no position, so the event gets the cursor's current one,
        // with its fraction cut off.
        e.mouseWheel.x = static_cast<int>(cursorX);
        e.mouseWheel.y = static_cast<int>(cursorY);
        break;
    case Kind::Move:
        e.type = epriv::platform::Event::MouseMoved;
        // Rounds to the nearest pixel rather than cutting off: from 100, a move of 2.6 gives 103,
        // not 102. This also keeps a small float error in a recorded difference from costing a
        // pixel.
        e.mouseMove.x = static_cast<int>(std::lround(cursorX + step.dx));
        e.mouseMove.y = static_cast<int>(std::lround(cursorY + step.dy));
        break;
    case Kind::ButtonPress:
    case Kind::ButtonRelease:
        e.type = step.kind == Kind::ButtonPress ? epriv::platform::Event::MouseButtonPressed : epriv::platform::Event::MouseButtonReleased;
        e.mouseButton.button = static_cast<epriv::platform::Mouse::Button>(step.code);
        e.mouseButton.x = static_cast<int>(cursorX);
        e.mouseButton.y = static_cast<int>(cursorY);
        break;
    case Kind::Resize:
        e.type = epriv::platform::Event::Resized;
        e.size.width = step.width;
        e.size.height = step.height;
        break;
    case Kind::Close:
        e.type = epriv::platform::Event::Closed;
        break;
    case Kind::Text:
        e.type = epriv::platform::Event::TextEntered;
        e.text.unicode = static_cast<std::uint32_t>(step.code);
        break;
    case Kind::FocusGained:
        e.type = epriv::platform::Event::GainedFocus;
        break;
    case Kind::FocusLost:
        e.type = epriv::platform::Event::LostFocus;
        break;
    case Kind::MouseEntered:
        e.type = epriv::platform::Event::MouseEntered;
        break;
    case Kind::MouseLeft:
        e.type = epriv::platform::Event::MouseLeft;
        break;
    }
    return e;
}

// The inverse of toEvent. Mouse positions in wheel and button events are dropped, because a replay
// takes them from the cursor that the recorded moves have built up.
std::optional<InputScript::Step> InputScript::fromEvent(const epriv::platform::Event& e, float cursorX, float cursorY) {
    switch (e.type) {
    case epriv::platform::Event::KeyPressed:
    case epriv::platform::Event::KeyReleased:
        return Step{e.type == epriv::platform::Event::KeyPressed ? Kind::Press : Kind::Release, static_cast<int>(e.key.code)};
    case epriv::platform::Event::MouseWheelMoved:
        return Step{Kind::Wheel, e.mouseWheel.delta};
    case epriv::platform::Event::MouseMoved:
        // With the cursor at 600, an event at 640 is stored as 40; toEvent adds it back to 600 and
        // returns 640. A different cursor at replay shifts the result by the same amount.
        return Step{Kind::Move, 0, static_cast<float>(e.mouseMove.x) - cursorX, static_cast<float>(e.mouseMove.y) - cursorY};
    case epriv::platform::Event::MouseButtonPressed:
    case epriv::platform::Event::MouseButtonReleased:
        return Step{e.type == epriv::platform::Event::MouseButtonPressed ? Kind::ButtonPress : Kind::ButtonRelease,
                    static_cast<int>(e.mouseButton.button)};
    case epriv::platform::Event::Resized: {
        Step step{Kind::Resize};
        step.width = e.size.width;
        step.height = e.size.height;
        return step;
    }
    case epriv::platform::Event::Closed:
        return Step{Kind::Close};
    case epriv::platform::Event::TextEntered:
        return Step{Kind::Text, static_cast<int>(e.text.unicode)};
    case epriv::platform::Event::GainedFocus:
        return Step{Kind::FocusGained};
    case epriv::platform::Event::LostFocus:
        return Step{Kind::FocusLost};
    case epriv::platform::Event::MouseEntered:
        return Step{Kind::MouseEntered};
    case epriv::platform::Event::MouseLeft:
        return Step{Kind::MouseLeft};
    // An event type with no script verb gives nothing, and the recorder then writes no line for
    // it.
    default:
        return std::nullopt;
    }
}

namespace {

// The inverse of keyCode. The range test comes first because a code may be negative or past the
// table; such a key still gets a name that parse accepts, though its exact code is lost.
std::string keyName(int code) {
    if (code >= 0 && static_cast<std::size_t>(code) < KEY_NAMES.size()) return std::string(KEY_NAMES[static_cast<std::size_t>(code)]);
    return "Unknown";
}

// The shortest text that reads back as the same float.
std::string shortest(float value) {
    // to_chars adds no terminating zero, so the string is built up to result.ptr. Without a
    // precision it gives the fewest digits that restore the float, such as "0.1", and 32
    // characters are enough for that.
    std::array<char, 32> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    return std::string(text.data(), result.ptr);
}

} // namespace

// Writes the words in the order and number that parse checks for each verb, so a new kind of step
// needs a case here, a branch there and one in each event conversion.
std::string InputScript::line(std::uint64_t frame, const Step& step) {
    std::string text = std::to_string(frame) + " ";
    switch (step.kind) {
    case Kind::Press: return text + "press " + keyName(step.code);
    case Kind::Release: return text + "release " + keyName(step.code);
    case Kind::Wheel: return text + "wheel " + std::to_string(step.code);
    case Kind::Move: return text + "move " + shortest(step.dx) + " " + shortest(step.dy);
    case Kind::ButtonPress:
    case Kind::ButtonRelease: {
        const bool known = step.code >= 0 && static_cast<std::size_t>(step.code) < BUTTON_NAMES.size();
        return text + "button " + (step.kind == Kind::ButtonPress ? "press " : "release ") +
               std::string(known ? BUTTON_NAMES[static_cast<std::size_t>(step.code)] : "Left");
    }
    case Kind::Resize: return text + "resize " + std::to_string(step.width) + " " + std::to_string(step.height);
    case Kind::Close: return text + "close";
    // Undoes the signed storage: a code of -1 is written as 4294967295, which parse accepts, while
    // "-1" would be refused.
    case Kind::Text: return text + "text " + std::to_string(static_cast<std::uint32_t>(step.code));
    case Kind::FocusGained: return text + "focus gained";
    case Kind::FocusLost: return text + "focus lost";
    case Kind::MouseEntered: return text + "mouse entered";
    case Kind::MouseLeft: return text + "mouse left";
    }
    // Each listed kind has returned by now; this covers a value outside the enumeration.
    return text + "close";
}

} // namespace Engine::epriv
