#pragma once
// Options for headless, repeatable and measured runs. None is needed to play: without them the
// game runs as a player expects, until Escape.

#include "render/RenderQuality.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Engine::epriv {

/// A command line or input script that cannot be used; the process ends with exit code 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RunOptions {
    std::string program;                        ///< the program's file name (argument 0)
    std::optional<std::uint64_t> frames;        ///< --frames=N: stop after N frames
    std::optional<double> duration;             ///< --duration=S: stop after S seconds of frame time
    std::optional<double> fixedDt;              ///< --fixed-dt=S: every frame's dt
    std::optional<unsigned> seed;               ///< --seed=N: seed of the C random generator
    std::string screenshot;                     ///< --screenshot=PATH: PNG of the last frame
    std::string inputScript;                    ///< --input-script=PATH: synthetic events
    std::string recordInput;                    ///< --record-input=PATH: write the events received
    std::vector<std::uint64_t> screenshotFrames; ///< --screenshot-frames=F,...: PATH-F.png at frames F
    std::string shaderDir;                      ///< --shader-dir=DIR: shader sources that replace built-in ones
    bool watch = false;                         ///< --watch: reload changed asset files
    std::optional<unsigned> volume;             ///< --volume=N: master volume, 0 to 100
    bool noSound = false;                       ///< --no-sound: sound off
    std::string soundLog;                       ///< --sound-log=PATH: one line per play started and ended
    bool timingSummary = false;                 ///< --timing-summary: phase statistics at exit
    bool physicsDebug = false;                  ///< --physics-debug: draw the physics wireframes
    bool profile = false;                       ///< --profile: GPU time per pass, CPU phases, start-up
    bool noInstancing = false;                  ///< --no-instancing: one draw call per instance
    bool glCensus = false;                      ///< --gl-census[=F,...]: live GL objects at exit
    std::vector<std::uint64_t> glCensusFrames;  ///< ... and after each of the frames F
    std::optional<epriv::RenderQuality> quality; ///< --quality=low|medium|high: a preset of render settings
    std::optional<float> renderScale;           ///< --render-scale=S: the 3D frame at S (0.5 to 1) of the window
    std::optional<double> targetFps;            ///< --target-fps=N: the render scale holds N frames a second

    /// Reads the options from the arguments; others are left alone (OptionTable checks them).
    /// Throws UsageError naming the argument when a value is invalid.
    static RunOptions parse(int argc, const char* const* argv);
};

} // namespace Engine::epriv
