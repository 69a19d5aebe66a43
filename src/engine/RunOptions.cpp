/*
 * Turns the command line into a RunOptions. RunOptions::parse walks the arguments once, matches
 * each against the option names and hands the text after "=" to a small parser for its kind: whole
 * number, seconds, path, frame list or bounded number. Those parsers either return a usable value
 * or throw a UsageError quoting the whole argument, so the first bad value ends parsing and no
 * partly filled result gets out. An argument that matches no branch is passed over without a word.
 */
#include "engine/RunOptions.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string_view>

namespace Engine::epriv {

namespace {

// from_chars skips no leading blanks and stops at the first character that does not fit, so the
// end must be compared too: "60x" would otherwise pass as 60. A number too large for T comes back
// as an error, not wrapped round.
template <class T> T parseInteger(std::string_view arg, std::string_view value, T minimum) {
    T result{};
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), result);
    if (value.empty() || error != std::errc() || end != value.data() + value.size() || result < minimum)
        throw UsageError("invalid value in '" + std::string(arg) + "': expected a whole number from " +
                         std::to_string(minimum) + " to " + std::to_string(std::numeric_limits<T>::max()));
    return result;
}

double parseSeconds(std::string_view arg, std::string_view value, bool allowZero) {
    double result = 0.0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), result);
    // from_chars also reads "inf" and "nan", hence the isfinite test; NaN would slip through the
    // comparisons with zero.
    const bool bad = value.empty() || error != std::errc() || end != value.data() + value.size() ||
                     !std::isfinite(result) || result < 0.0 || (!allowZero && result == 0.0);
    if (bad)
        throw UsageError("invalid value in '" + std::string(arg) + "': expected a finite number of seconds" +
                         (allowZero ? " (0 or more)" : " above 0"));
    return result;
}

// Only emptiness is tested, not whether the file exists. An empty path would look the same as the
// option not being given, because the path fields start out empty.
std::string parsePath(std::string_view arg, std::string_view value) {
    if (value.empty()) throw UsageError("invalid value in '" + std::string(arg) + "': expected a file path");
    return std::string(value);
}

// Splits at commas and keeps order and duplicates: "3,10" gives 3 and 10. An empty item, as in
// "3," or "3,,10", reaches parseInteger as empty text and throws.
std::vector<std::uint64_t> parseFrameList(std::string_view arg, std::string_view value) {
    std::vector<std::uint64_t> frames;
    for (std::string_view rest = value;;) {
        const std::size_t comma = rest.find(',');
        frames.push_back(parseInteger<std::uint64_t>(arg, rest.substr(0, comma), 1));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return frames;
}

// Both bounds are inclusive. The caller words the expectation in the error, so that text has to be
// kept in step with the bounds passed.
double parseNumber(std::string_view arg, std::string_view value, double minimum, double maximum,
                   const std::string& expected) {
    double result = 0.0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), result);
    if (value.empty() || error != std::errc() || end != value.data() + value.size() || !std::isfinite(result) ||
        result < minimum || result > maximum)
        throw UsageError("invalid value in '" + std::string(arg) + "': expected " + expected);
    return result;
}

} // namespace

RunOptions RunOptions::parse(int argc, const char* const* argv) {
    RunOptions options;
    // Without a usable argument 0 the program name stays empty. Otherwise directories are dropped:
    // "bin/game" becomes "game".
    if (argc > 0 && argv != nullptr && argv[0] != nullptr)
        options.program = std::filesystem::path(argv[0]).filename().string();
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        // Separates "another option" (nullopt) from "this option with nothing after =" (an empty
        // view), so "--frames=" reaches its parser and is refused there. The "=" in each prefix
        // keeps "--screenshot=" from matching "--screenshot-frames=2".
        const auto valueOf = [&](std::string_view prefix) -> std::optional<std::string_view> {
            if (arg.substr(0, prefix.size()) == prefix) return arg.substr(prefix.size());
            return std::nullopt;
        };
        if (auto v = valueOf("--frames=")) {
            options.frames = parseInteger<std::uint64_t>(arg, *v, 1);
        } else if (auto v = valueOf("--duration=")) {
            options.duration = parseSeconds(arg, *v, false);
        } else if (auto v = valueOf("--fixed-dt=")) {
            // Zero is allowed here but not for --duration.
            options.fixedDt = parseSeconds(arg, *v, true);
        } else if (auto v = valueOf("--seed=")) {
            options.seed = parseInteger<unsigned>(arg, *v, 0);
        } else if (auto v = valueOf("--screenshot=")) {
            options.screenshot = parsePath(arg, *v);
        } else if (auto v = valueOf("--input-script=")) {
            options.inputScript = parsePath(arg, *v);
        } else if (auto v = valueOf("--record-input=")) {
            options.recordInput = parsePath(arg, *v);
        } else if (auto v = valueOf("--screenshot-frames=")) {
            options.screenshotFrames = parseFrameList(arg, *v);
        } else if (auto v = valueOf("--shader-dir=")) {
            options.shaderDir = parsePath(arg, *v);
        } else if (auto v = valueOf("--volume=")) {
            options.volume = parseInteger<unsigned>(arg, *v, 0);
            // parseInteger checks only the lower bound, so 101 gets this far and is refused here.
            if (*options.volume > 100)
                throw UsageError("invalid value in '" + std::string(arg) + "': expected a whole number from 0 to 100");
        } else if (arg == "--no-sound") {
            options.noSound = true;
        } else if (auto v = valueOf("--sound-log=")) {
            options.soundLog = parsePath(arg, *v);
        } else if (arg == "--watch") {
            options.watch = true;
        } else if (arg == "--timing-summary") {
            options.timingSummary = true;
        } else if (arg == "--physics-debug") {
            options.physicsDebug = true;
        } else if (arg == "--profile") {
            options.profile = true;
        } else if (arg == "--no-instancing") {
            options.noInstancing = true;
        } else if (arg == "--gl-census") {
            options.glCensus = true;
        } else if (auto v = valueOf("--gl-census=")) {
            // The list form also sets the flag, so the census at exit happens with or without
            // frames.
            options.glCensus = true;
            options.glCensusFrames = parseFrameList(arg, *v);
        } else if (auto v = valueOf("--quality=")) {
            // An empty result marks a name that was not recognised.
            options.quality = parseRenderQuality(*v);
            if (!options.quality)
                throw UsageError("invalid value in '" + std::string(arg) + "': expected low, medium or high");
        } else if (auto v = valueOf("--render-scale=")) {
            options.renderScale =
                static_cast<float>(parseNumber(arg, *v, 0.5, 1.0, "a scale from 0.5 to 1"));
        } else if (auto v = valueOf("--target-fps=")) {
            // These names were written without "=". checkOptions lets them through, so this branch
            // is where the missing value is reported; a new option that needs a value belongs in
            // this list, or its bare form would be ignored silently.
            options.targetFps = parseNumber(arg, *v, 1.0, 1000.0, "frames a second from 1 to 1000");
        } else if (arg == "--frames" || arg == "--duration" || arg == "--fixed-dt" || arg == "--seed" ||
                   arg == "--screenshot" || arg == "--input-script" || arg == "--record-input" ||
                   arg == "--screenshot-frames" || arg == "--shader-dir" || arg == "--quality" ||
                   arg == "--render-scale" || arg == "--target-fps" || arg == "--volume" ||
                   arg == "--sound-log") {
            throw UsageError("'" + std::string(arg) + "' needs a value, written as " + std::string(arg) + "=VALUE");
        }
    }
    return options;
}

} // namespace Engine::epriv
