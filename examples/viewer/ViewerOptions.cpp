/*
 * Turns the command line into a ViewerOptions value, or throws UsageError with the line to show
 * the user. Parsing makes two passes over the arguments: the first picks out the viewer's own
 * options and the model and checks their values, the second checks option names against the
 * engine's table and the viewer's together. The viewer's table also supplies its part of the help
 * text. A new option therefore needs a branch in the parser as well as a table entry.
 */
#include "ViewerOptions.h"

#include "ViewerEnvironment.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>

namespace Viewer {

namespace {

bool isConsoleFlag(std::string_view arg) {
    // Only the argument's characters are lowered, so the literal has to stay in lower case. The
    // cast keeps tolower defined for bytes above 127.
    return std::equal(arg.begin(), arg.end(), "console", "console" + 7,
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// Names are matched exactly, including case. A name added here must also go into the error text
// below and into the option table's value list, which are written out by hand.
constexpr std::array<std::pair<std::string_view, ToneMapping>, 6> TONE_MAPPINGS{{
    {"neutral", ToneMapping::Neutral},
    {"reinhard", ToneMapping::Reinhard},
    {"filmic", ToneMapping::Filmic},
    {"uncharted", ToneMapping::Uncharted},
    {"none", ToneMapping::None},
    {"designed", ToneMapping::Designed},
}};

ToneMapping parseToneMapping(std::string_view value) {
    for (const auto& [name, mapping] : TONE_MAPPINGS)
        if (name == value) return mapping;
    throw UsageError("'--tone-mapping=' takes neutral, reinhard, filmic, uncharted, none or designed, not '" +
                     std::string(value) + "'");
}

// The whole value must be a number: "+1.5" gives 1.5, while "2x" is refused because reading stops
// at the x.
float parseExposure(std::string_view value) {
    // from_chars reads no plus sign; "+1" is as good a number of stops as "1".
    const std::string_view number = value.starts_with('+') ? value.substr(1) : value;
    float ev = 0.0f;
    const char* end = number.data() + number.size();
    const auto [stop, error] = std::from_chars(number.data(), end, ev);
    // from_chars also accepts "inf" and "nan". NaN would slip through the range test, since
    // comparing it with 20 is false, so isfinite is needed. The message quotes the value as typed,
    // plus sign included.
    if (number.empty() || error != std::errc() || stop != end || !std::isfinite(ev) || std::abs(ev) > 20.0f)
        throw UsageError("'--exposure=' takes a number of stops from -20 to 20, not '" + std::string(value) + "'");
    return ev;
}

} // namespace

ViewerOptions ViewerOptions::parse(int argc, const char* const* argv) {
    ViewerOptions options;
    // Starts after the program name. An option given twice keeps its last value, whereas a second
    // model is an error.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg.starts_with("--animation=")) {
            // The number passed to substr in each of these branches is the length of the prefix
            // just matched, equals sign included: "--animation=" has 12 characters. Change the two
            // together.
            options.animation = std::string(arg.substr(12));
            if (options.animation.empty()) throw UsageError("'--animation=' needs the name of an animation");
        } else if (arg.starts_with("--import-materials=")) {
            const std::string_view value = arg.substr(19);
            if (value != "on" && value != "off")
                throw UsageError("'--import-materials=' takes on or off, not '" + std::string(value) + "'");
            options.importMaterials = value == "on";
        } else if (arg.starts_with("--environment=")) {
            options.environment = std::string(arg.substr(14));
            // Emptiness is tested separately because validSpec accepts an empty spec as the
            // studio. Leaving the option out is how the studio is chosen.
            if (options.environment.empty() || !ViewerEnvironment::validSpec(options.environment))
                throw UsageError("'--environment=' takes none, a .dds cube map or six images '+X,-X,+Y,-Y,+Z,-Z', not '" +
                                 options.environment + "'");
        } else if (arg.starts_with("--tone-mapping=")) {
            options.toneMapping = parseToneMapping(arg.substr(15));
        } else if (arg.starts_with("--exposure=")) {
            options.exposure = parseExposure(arg.substr(11));
        } else if (arg.starts_with("--background=")) {
            const std::string_view value = arg.substr(13);
            if (value != "plain" && value != "environment")
                throw UsageError("'--background=' takes plain or environment, not '" + std::string(value) + "'");
            // Automatic cannot be asked for by name; it remains only when the option is absent.
            options.background = value == "plain" ? Background::Plain : Background::Environment;
        } else if (arg.starts_with("--") || isConsoleFlag(arg)) {
            // The engine's.
        } else if (options.model.empty()) {
            // Anything that does not start with two dashes gets here, so an unknown single-dash
            // argument such as "-x" is taken as the model.
            options.model = std::string(arg);
        } else {
            throw UsageError("one model at a time: '" + options.model + "' and '" + std::string(arg) + "'");
        }
    }
    // With --help the name check is skipped, so an unknown option does not stop the help from
    // being shown. A bad value for one of the viewer's options still throws, from the loop above.
    if (!options.help) {
        std::vector<Engine::OptionSpec> known = Engine::epriv::engineOptions();
        const std::vector<Engine::OptionSpec> own = ViewerOptions::options();
        // Both tables are needed in one list: against the engine's alone, the viewer's own options
        // would count as unknown.
        known.insert(known.end(), own.begin(), own.end());
        try {
            Engine::epriv::checkOptions(argc, argv, known);
        } catch (const std::exception& e) {
            // Rethrown as UsageError, so that a caller handles a single type for every command
            // line mistake.
            throw UsageError(e.what());
        }
    }
    // Checked last, so a misspelt option is reported before a missing model.
    if (options.model.empty() && !options.help) throw UsageError("no model given (quorvo-viewer MODEL [options])");
    return options;
}

// Names stand here without the equals sign that the parser's prefixes include. A bare
// "--animation" matches no prefix there and is left to the table check.
std::vector<Engine::OptionSpec> ViewerOptions::options() {
    return {{"--animation", "NAME", "play the model's animation NAME from the start"},
            {"--import-materials", "on|off", "draw the model with its own materials and textures (on by default)"},
            {"--environment", "FILE", "light the model from FILE (a .dds cube map, six images +X,-X,+Y,-Y,+Z,-Z, or none)"},
            {"--tone-mapping", "neutral|reinhard|filmic|uncharted|none|designed",
             "the curve from light to screen (neutral by default; designed: the game's colours)"},
            {"--exposure", "EV", "stops brighter than the light (0 by default; below 0 darker)"},
            {"--background", "plain|environment",
             "behind the model: the plain colour, or the environment (a user's by default)"}};
}

// The option lists come from the same tables as the name check, but the key list is plain text and
// must be kept in step with the key handling by hand.
std::string ViewerOptions::usage() {
    return "usage: quorvo-viewer MODEL [options]\n"
           "Shows a model file (.objcc, OBJ, FBX, Collada, glTF, X, ...) lit and framed.\n"
           "\n" +
           Engine::epriv::optionsHelp(options()) + Engine::epriv::optionsHelp(Engine::epriv::engineOptions()) +
           "\n"
           "Mouse: drag with the left button to orbit, wheel to zoom. Keys: N next animation,\n"
           "R reset the view, F5 physics lines, F7/F8/F9 no anti-aliasing/SMAA/FXAA, F10 SSAO,\n"
           "F6 fullscreen, Escape quit.\n";
}

} // namespace Viewer
