#pragma once
// ViewerOptions: what the viewer itself reads from its command line. The engine's run flags
// (--frames, --fixed-dt, --screenshot, --input-script, --timing-summary, ...) are read by the
// engine from the same arguments and are left alone here.

#include "engine/OptionTable.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace Viewer {

/// A command line the viewer cannot use; the process ends with exit code 2 and one line.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// --tone-mapping: the linear colour pipeline with one of the renderer's curves (`None`: the light
/// clipped at white), or `Designed`, the engine's designed colour pipeline (the game's look).
enum class ToneMapping { Neutral, Reinhard, Filmic, Uncharted, None, Designed };

/// --background: behind the model, the plain colour or the environment; `Automatic` shows a
/// user's environment and the studio's plain colour.
enum class Background { Automatic, Plain, Environment };

struct ViewerOptions {
    std::string model;     ///< MODEL: the one argument that is not an option (nor "console")
    std::string animation; ///< --animation=NAME: played from the start
    bool importMaterials = true; ///< --import-materials=on|off: the file's own materials
    /// --environment=FILE: the light around the model (ViewerEnvironment); "" for the studio
    std::string environment;
    ToneMapping toneMapping = ToneMapping::Neutral; ///< --tone-mapping=neutral|reinhard|filmic|uncharted|none|designed
    float exposure = 0.0f; ///< --exposure=EV: stops brighter (or darker, below 0) than the light
    Background background = Background::Automatic; ///< --background=plain|environment
    bool help = false;     ///< --help or -h

    /**
     * @brief Reads the viewer's options; arguments starting with "--" that are not the viewer's
     * belong to the engine and are only checked to be known.
     * @throws UsageError naming the argument: an unknown option (with the nearest known one), no
     * model (unless --help), a second model, an empty --animation, an --import-materials
     * value other than on or off, an --environment that is neither "none", a .dds file nor six
     * comma-separated files, a --tone-mapping, --exposure or --background it does not know (an
     * exposure is a number of stops from -20 to 20).
     */
    static ViewerOptions parse(int argc, const char* const* argv);

    /// The viewer's own options, beside the engine's.
    static std::vector<Engine::OptionSpec> options();
    /// The usage text printed by --help: the viewer's options, then the engine's.
    static std::string usage();
};

} // namespace Viewer
