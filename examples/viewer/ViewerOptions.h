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

struct ViewerOptions {
    std::string model;     ///< MODEL: the one argument that is not an option (nor "console")
    std::string animation; ///< --animation=NAME: played from the start
    bool importMaterials = true; ///< --import-materials=on|off: the file's own materials
    /// --environment=FILE: the light around the model (ViewerEnvironment); "" for the studio
    std::string environment;
    bool help = false;     ///< --help or -h

    /**
     * @brief Reads the viewer's options; arguments starting with "--" that are not the viewer's
     * belong to the engine and are only checked to be known.
     * @throws UsageError naming the argument: an unknown option (with the nearest known one), no
     * model (unless --help), a second model, an empty --animation, an --import-materials
     * value other than on or off, an --environment that is neither "none", a .dds file nor six
     * comma-separated files.
     */
    static ViewerOptions parse(int argc, const char* const* argv);

    /// The viewer's own options, beside the engine's.
    static std::vector<Engine::OptionSpec> options();
    /// The usage text printed by --help: the viewer's options, then the engine's.
    static std::string usage();
};

} // namespace Viewer
