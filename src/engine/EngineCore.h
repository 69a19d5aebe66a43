#pragma once
// EngineCore: the one object that owns every engine manager. Members are declared in the order
// in which they are built; they die in reverse, which is the engine's shutdown order.

#include "core/DebugManager.h"
#include "core/EventManager.h"
#include "engine/GameHooks.h"
#include "engine/InputRecorder.h"
#include "engine/InputScript.h"
#include "engine/RunOptions.h"
#include "core/SoundManager.h"
#include "core/ThreadManager.h"
#include "ecs/SceneManager.h"
#include "engine/TimingSummary.h"
#include "physics/PhysicsManager.h"
#include "render/RenderManager.h"
#include "resources/ResourceManager.h"

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

namespace Engine {

/// Put in front of every asset path the engine and the game build. Empty: paths are relative
/// to the working directory.
inline std::string assetPathPrefix;

namespace epriv {

class EngineCore final {
public:
    EngineCore(GameHooks hooks, RunOptions options, unsigned width = 1024, unsigned height = 768);
    ~EngineCore();
    EngineCore(const EngineCore&) = delete;
    EngineCore& operator=(const EngineCore&) = delete;

    /// The logic update of one frame: game hotkeys, physics, scene, job callbacks, cursor.
    void update(const double& dt);
    /// Runs frames until a stop is requested.
    void runLoop();

    /// Window reactions to a resize: renderer targets, windowed size and every camera.
    /// `fromUser` is false when the size follows a fullscreen switch.
    void onWindowResized(unsigned width, unsigned height, bool fromUser = true);
    /// The user closed the window: the frame in progress finishes, then the engine shuts down.
    void onWindowClosed();

    EventManager eventManager;
    std::unique_ptr<PhysicsManager> physicsManager;
    ResourceManager resourceManager;
    DebugManager debugManager;
    std::unique_ptr<SoundManager> soundManager;
    RenderManager renderManager;
    /// Declared after the render manager: the scenes, and the GL names of their skyboxes, go
    /// while the renderer's state cache and the context are still there.
    SceneManager sceneManager;
    ThreadManager threadManager;
    bool paused = false;
    bool stopRequested = false;

    GameHooks hooks;
    RunOptions options;

private:
    void feedScriptedEvents(std::uint64_t frame);
    /// The listener goes where the current scene's active camera is, turned as it is.
    void placeListener();
    /// Input of a replay comes from its script only; a recording starts with the window's focus.
    void prepareInput();
    [[nodiscard]] bool isLastFrame(std::uint64_t frame) const;
    void writeScreenshot(const std::string& path);
    /// "shot-30.png" for "shot.png" and frame 30; "frame-30.png" when no path is given.
    static std::string framePicturePath(const std::string& path, std::uint64_t frame);
    /// --profile at exit: the GPU pass table, then the CPU phases with the start-up time.
    void printProfile(std::optional<double> startupMs) const;

    InputScript inputScript;
    std::unique_ptr<std::ofstream> soundLog; ///< --sound-log
    std::unique_ptr<InputRecorder> inputRecorder;
    TimingSummary timingSummary;
    /// The frame being run, from 1; events received are recorded under it.
    std::uint64_t currentFrame = 1;
    /// The size the engine was last told of (created, resized, switched). Frames are drawn at
    /// this size rather than at the window system's current one, which can change between the
    /// event that reports it and the frame that handles it.
    unsigned viewWidth;
    unsigned viewHeight;
};

} // namespace epriv

/// Builds the engine, opens the window and runs the game's start-up hooks.
void init(const GameHooks& hooks, const epriv::RunOptions& options = {});
/// The main loop; returns once the engine has been torn down.
void run();
/// Ends the loop after the frame in progress.
void stop();
/// Pauses or resumes the game logic and physics.
void pause(bool isPaused);
[[nodiscard]] bool paused();

/// The whole program: console, flags, options, init and run. Returns the process exit code:
/// 0 after a normal run, 2 for unusable arguments or input script, 1 for any other failure,
/// each failure reported as one line.
int main(int argc, const char* const* argv, const GameHooks& hooks);

} // namespace Engine
