/*
 * Turns the command line into a ViewerOptions in two passes. The first walks the arguments,
 * keeping the viewer's own values and passing over whatever belongs to the engine. The second
 * hands the same arguments to the engine's check, with both option tables joined, so a misspelt
 * name is still refused. Every refusal leaves as a UsageError, and the viewer's table also feeds
 * the help text.
 */
#include "ViewerOptions.h"

#include "ViewerEnvironment.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace Viewer {

namespace {

// The cast matters: std::tolower is undefined for negative values other than EOF, and a plain char
// can be negative for non-ASCII bytes.
bool isConsoleFlag(std::string_view arg) {
    return std::equal(arg.begin(), arg.end(), "console", "console" + 7,
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

} // namespace

ViewerOptions ViewerOptions::parse(int argc, const char* const* argv) {
    ViewerOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "--help" || arg == "-h") {
            // The loop goes on after this, so a malformed viewer option or a second model still
            // throws even when help was asked for.
            options.help = true;
        } else if (arg.starts_with("--animation=")) {
            options.animation = std::string(arg.substr(12));
            if (options.animation.empty()) throw UsageError("'--animation=' needs the name of an animation");
        } else if (arg.starts_with("--import-materials=")) {
            const std::string_view value = arg.substr(19);
            if (value != "on" && value != "off")
                throw UsageError("'--import-materials=' takes on or off, not '" + std::string(value) + "'");
            options.importMaterials = value == "on";
        } else if (arg.starts_with("--environment=")) {
            options.environment = std::string(arg.substr(14));
            // An empty value is refused here because "" in this field already means the built-in
            // studio.
            if (options.environment.empty() || !ViewerEnvironment::validSpec(options.environment))
                throw UsageError("'--environment=' takes none, a .dds cube map or six images '+X,-X,+Y,-Y,+Z,-Z', not '" +
                                 options.environment + "'");
        } else if (arg.starts_with("--") || isConsoleFlag(arg)) {
            // The engine's.
        } else if (options.model.empty()) {
            options.model = std::string(arg);
        } else {
            throw UsageError("one model at a time: '" + options.model + "' and '" + std::string(arg) + "'");
        }
    }
    // Skipped for help, so the usage text can be had beside an unknown option.
    if (!options.help) {
        std::vector<Engine::OptionSpec> known = Engine::epriv::engineOptions();
        // Qualified because the local variable `options` hides the static function of that name.
        const std::vector<Engine::OptionSpec> own = ViewerOptions::options();
        known.insert(known.end(), own.begin(), own.end());
        try {
            Engine::epriv::checkOptions(argc, argv, known);
        } catch (const std::exception& e) {
            // Rethrown as UsageError, the one type main catches to end with code 2.
            throw UsageError(e.what());
        }
    }
    if (options.model.empty() && !options.help) throw UsageError("no model given (quorvo-viewer MODEL [options])");
    return options;
}

// An option read in parse needs a row here too, since this table is what the check knows of the
// viewer's names.
std::vector<Engine::OptionSpec> ViewerOptions::options() {
    return {{"--animation", "NAME", "play the model's animation NAME from the start"},
            {"--import-materials", "on|off", "draw the model with its own materials and textures (on by default)"},
            {"--environment", "FILE", "light the model from FILE (a .dds cube map, six images +X,-X,+Y,-Y,+Z,-Z, or none)"}};
}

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
