#pragma once
// WindowSize: the size the window and the renderer start with, 1024 by 768 unless the command
// line asks for another with --window-size=WIDTHxHEIGHT (small windows keep scripted runs on a
// software rasteriser short). Fullscreen switches and resizes change the size later as usual.

#include "engine/GameHooks.h"
#include "engine/RunOptions.h"

#include <charconv>
#include <string>
#include <string_view>

namespace Engine {

namespace epriv {

struct WindowSize {
    /// Sides accepted on the command line: the largest texture a 4.5 context must support.
    static constexpr unsigned MAX_SIDE = 16384;

    unsigned width = 1024;
    unsigned height = 768;

    /**
     * @brief Reads --window-size=WIDTHxHEIGHT from the arguments (the last one counts); the
     * default size when there is none.
     * @throws UsageError naming the argument when the value is not two whole numbers from 1 to
     * MAX_SIDE joined by "x", or when the option has no value.
     */
    static WindowSize parse(int argc, const char* const* argv) {
        static constexpr std::string_view prefix = "--window-size=";
        WindowSize size;
        for (int i = 1; i < argc; ++i) {
            const std::string_view arg(argv[i]);
            if (arg == "--window-size")
                throw UsageError("'--window-size' needs a value, written as --window-size=WIDTHxHEIGHT");
            if (arg.substr(0, prefix.size()) != prefix) continue;
            const std::string_view value = arg.substr(prefix.size());
            const std::size_t x = value.find('x');
            const auto side = [&](std::string_view text, unsigned& out) {
                const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
                return !text.empty() && error == std::errc() && end == text.data() + text.size() && out >= 1 &&
                       out <= MAX_SIDE;
            };
            if (x == std::string_view::npos || !side(value.substr(0, x), size.width) ||
                !side(value.substr(x + 1), size.height))
                throw UsageError("invalid value in '" + std::string(arg) +
                                 "': expected WIDTHxHEIGHT, each a whole number from 1 to " +
                                 std::to_string(MAX_SIDE));
        }
        return size;
    }
};

} // namespace epriv

/// Start-up as `init(hooks, options)`, with a window and renderer of `size`.
void init(const GameHooks& hooks, const epriv::RunOptions& options, const epriv::WindowSize& size);

} // namespace Engine
