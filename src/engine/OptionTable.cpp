/*
 * Holds the engine's option table, checks a command line against such a table and formats one as
 * help text. checkOptions tests each argument that starts with "--" against the entries it is
 * given; when none accepts it, nearestOption picks the closest name by edit distance for the
 * UsageError. Only the form of an argument is judged here, not whether its value makes sense. The
 * engine's table is built once and never changes, and the other functions work on the list passed
 * in.
 */
#include "engine/OptionTable.h"

#include "engine/RunOptions.h"

#include <algorithm>
#include <numeric>

namespace Engine::epriv {

const std::vector<OptionSpec>& engineOptions() {
    // Built on the first call and kept until exit, so the returned reference stays valid. The
    // order also settles ties in nearestOption.
    static const std::vector<OptionSpec> options = {
        {"--frames", "N", "stop after N frames"},
        {"--duration", "S", "stop after S seconds of frame time"},
        {"--fixed-dt", "S", "advance every frame by S seconds (repeatable runs)"},
        {"--seed", "N", "seed of the random numbers"},
        {"--window-size", "WxH", "open the window W by H pixels (default 1024x768)"},
        {"--screenshot", "PATH", "write the last frame to PATH as PNG"},
        {"--input-script", "PATH", "play the window events listed in PATH instead of the window's own"},
        {"--record-input", "PATH", "write the window events of the run to PATH as an input script"},
        {"--screenshot-frames", "F,...", "also write the frames F, as PATH-F.png beside --screenshot's PATH"},
        {"--shader-dir", "DIR", "take built-in shader sources from DIR where it has a file of that name"},
        {"--watch", "", "reload textures (so materials), models, fonts and sounds when their files change"},
        {"--volume", "N", "master volume, 0 to 100 (default 100)"},
        {"--no-sound", "", "play without sound (the audio device is not opened)"},
        {"--sound-log", "PATH", "write one line per sound started and ended to PATH, timed from the device's start"},
        {"--timing-summary", "", "print the time of each frame phase at exit"},
        {"--physics-debug", "", "draw the physics wireframes from the start"},
        {"--profile", "", "print the GPU time of each pass, the CPU phases and start-up"},
        {"--no-instancing", "", "draw every instance with a call of its own (for comparison)"},
        {"--gl-census", "F,...", "count live GL objects at exit (and after frames F)", true},
        {"--quality", "low|medium|high", "a preset of render settings (high, the default, is the full picture)"},
        {"--render-scale", "S", "draw the 3D frame at S (0.5 to 1) of the window, upscaled under the overlay"},
        {"--target-fps", "N", "adjust the render scale (0.5 to 1) to hold N frames a second"},
        {"--help", "", "list the options and exit"},
    };
    return options;
}

namespace {

// Levenshtein distance kept in a single row: before pass i, row[j] is the cost of turning the
// first i - 1 characters of a into the first j of b. "--sed" against "--seed" gives 1, one
// insertion.
std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    std::iota(row.begin(), row.end(), std::size_t(0));
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // The old row[j] is the diagonal neighbour of the next column, so it is saved before
            // being overwritten.
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

bool accepts(const OptionSpec& option, std::string_view arg) {
    if (arg.substr(0, option.name.size()) != option.name) return false;
    // "--screenshot-frames=3" also starts with "--screenshot", but the rest, "-frames=3", does not
    // begin with "=", so that entry refuses it. "--watch=1" is refused because a flag has an empty
    // value.
    const std::string_view rest = arg.substr(option.name.size());
    if (rest.empty()) return true; // a bare flag, or a bare option whose parser names its value
    return rest.front() == '=' && !option.value.empty();
}

// How far `name` is from `option`: the edit distance, but a start of the option's name (or the
// option's name with more after it) counts as one edit, as "--physics" means "--physics-debug".
std::size_t distanceTo(std::string_view name, std::string_view option) {
    const std::size_t shorter = std::min(name.size(), option.size());
    // Taking the minimum keeps an exact match at 0, while "--physics", six edits short of
    // "--physics-debug", counts as 1.
    if (name.substr(0, shorter) == option.substr(0, shorter)) return std::min<std::size_t>(1, editDistance(name, option));
    return editDistance(name, option);
}

} // namespace

const OptionSpec& nearestOption(std::string_view name, const std::vector<OptionSpec>& known) {
    // The list must not be empty, which checkOptions tests before calling. The result refers into
    // known and must not outlive it.
    const OptionSpec* best = &known.front();
    std::size_t bestDistance = distanceTo(name, best->name);
    for (const OptionSpec& option : known) {
        const std::size_t distance = distanceTo(name, option.name);
        if (distance < bestDistance) {
            best = &option;
            bestDistance = distance;
        }
    }
    return *best;
}

void checkOptions(int argc, const char* const* argv, const std::vector<OptionSpec>& known) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg.substr(0, 2) != "--") continue;
        if (std::any_of(known.begin(), known.end(), [arg](const OptionSpec& o) { return accepts(o, arg); })) continue;
        std::string message = "unknown option '" + std::string(arg) + "'";
        if (!known.empty()) {
            const OptionSpec& nearest = nearestOption(arg.substr(0, arg.find('=')), known);
            message += " (did you mean " + nearest.name + (nearest.value.empty() ? "" : "=" + nearest.value) + "?)";
        }
        throw UsageError(message);
    }
}

std::string optionsHelp(const std::vector<OptionSpec>& options) {
    std::string text;
    for (const OptionSpec& option : options) {
        std::string left = "  " + option.name;
        if (!option.value.empty()) left += (option.valueOptional ? "[=" : "=") + option.value + (option.valueOptional ? "]" : "");
        // Pads to column 26, but leaves at least two spaces: "  --frames=N" grows from 12 to 26
        // characters, "  --quality=low|medium|high" from 27 to 29.
        left.resize(std::max<std::size_t>(left.size() + 2, 26), ' ');
        text += left + option.help + "\n";
    }
    return text;
}

} // namespace Engine::epriv
