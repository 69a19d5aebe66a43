#pragma once
// ViewerOptions: what the viewer itself reads from its command line. The engine's run flags
// (--frames, --fixed-dt, --screenshot, --input-script, --timing-summary, ...) are read by the
// engine from the same arguments and are left alone here.

#include <stdexcept>
#include <string>

namespace Viewer {

/// A command line the viewer cannot use; the process ends with exit code 2 and one line.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ViewerOptions {
    std::string model;     ///< MODEL: the one argument that is not an option (nor "console")
    std::string animation; ///< --animation=NAME: played from the start
    bool help = false;     ///< --help or -h

    /**
     * @brief Reads the viewer's options; arguments starting with "--" that are not the viewer's
     * belong to the engine and are skipped.
     * @throws UsageError naming the argument: no model (unless --help), a second model, an empty
     * --animation.
     */
    static ViewerOptions parse(int argc, const char* const* argv);

    /// The usage text printed by --help.
    static const char* usage();
};

} // namespace Viewer
