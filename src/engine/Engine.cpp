/*
 * Holds the one engine core of the process and takes it through its life. main checks the command
 * line, then init builds the core, its window and the renderer and calls the game's loading hooks,
 * and run loops until a stop and destroys the core. run uses engineStorage unchecked, so init has
 * to come first. stop, pause and paused go through epriv::Core::engine instead, which is set at
 * the end of the core's constructor and cleared in its destructor; without it the first two do
 * nothing and paused gives false.
 */
#include "engine/EngineCore.h"
#include "core/EngineGlobals.h"
#include "core/EngineWindow.h"
#include "engine/Flags.h"
#include "engine/OptionTable.h"
#include "engine/WindowSize.h"
#include "core/platform/Console.h"
#include "ecs/Scene.h"
#include "resources/WindowIcon.h"
#include "render/GBuffer.h"
#include "render/Renderer.h"

#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

namespace {
// The one engine of the process, alive from init until the end of run.
std::unique_ptr<epriv::EngineCore> engineStorage;
} // namespace

void init(const GameHooks& hooks, const epriv::RunOptions& options) { init(hooks, options, epriv::WindowSize{}); }

void init(const GameHooks& hooks, const epriv::RunOptions& options, const epriv::WindowSize& size) {
    engineStorage = std::make_unique<epriv::EngineCore>(hooks, options, size.width, size.height);
    epriv::EngineCore& core = *engineStorage;

    WindowHooks windowHooks;
    // The window belongs to the core's resource manager, and the core stays at one heap address,
    // so both callbacks may hold it by reference.
    windowHooks.contextCreated = [&core](unsigned width, unsigned height) {
        // The command line's bound is the one every 4.5 context meets; this context's own
        // limits (and its memory for the renderer's targets) are known only now.
        if (const std::string why = epriv::GBuffer::sizeProblem(width, height); !why.empty())
            throw epriv::UsageError("a window of " + std::to_string(width) + " x " + std::to_string(height) +
                                    " pixels (--window-size): " + why);
        core.renderManager.onContextCreated(width, height);
    };
    // With false, onWindowResized resizes the renderer and the scenes but skips setWindowedSize.
    windowHooks.resizedBySwitch = [&core](unsigned width, unsigned height) {
        core.onWindowResized(width, height, false);
    };
    const std::string title = core.hooks.windowTitle.empty() ? std::string("Quorvo") : core.hooks.windowTitle;
    EngineWindow& window = core.resourceManager.createWindow(title, true, size.width, size.height, std::move(windowHooks));
    core.renderManager.renderer().init();
    core.physicsManager->setup();
    // The centre of the window: (512, 384) at the usual size.
    core.eventManager.setMousePosition(static_cast<float>(size.width / 2), static_cast<float>(size.height / 2));

    if (core.hooks.initResources) core.hooks.initResources();
    setWindowIcon(window, assetPathPrefix + "data/Textures/icon.png");
    // Jobs queued while loading end here, so that initLogic does not run beside them.
    core.threadManager.waitForAll();
    if (core.hooks.initLogic) core.hooks.initLogic();

    // Only an empty list gets a default scene. When the hooks made scenes but chose none, the
    // current scene stays null and the frame loop runs without one.
    if (core.sceneManager.scenes().empty()) {
        new Scene("Default"); // enters itself in the scene list, which owns it
        if (core.sceneManager.getCurrentScene() == nullptr) core.sceneManager.setCurrentScene("Default");
    }
}

void run() {
    // An exception from the loop skips the shutdown hook; main's handlers then destroy the core.
    engineStorage->runLoop();
    // The hook runs while the core still exists, so it can still reach scenes and resources.
    if (engineStorage->hooks.shutdown) engineStorage->hooks.shutdown();
    engineStorage.reset();
}

void stop() {
    // The loop tests this flag between frames, so the current frame is still finished.
    if (epriv::Core::engine) epriv::Core::engine->stopRequested = true;
}

void pause(bool isPaused) {
    if (!epriv::Core::engine) return;
    // The frame loop does not stop for this: the update and render hooks are still called each
    // frame.
    epriv::Core::engine->paused = isPaused;
    epriv::Core::engine->physicsManager->pause(isPaused);
    epriv::Core::engine->soundManager->setPaused(isPaused);
}

bool paused() { return epriv::Core::engine && epriv::Core::engine->paused; }

namespace {
// The program's own name, for its messages and its default window title.
std::string programName(int argc, const char* const* argv) {
    if (argc < 1 || argv == nullptr || argv[0] == nullptr || argv[0][0] == '\0') return "quorvo";
    const std::string name = std::filesystem::path(argv[0]).filename().string();
    // A path that ends in a separator has an empty filename and gets the default.
    return name.empty() ? std::string("quorvo") : name;
}
} // namespace

int main(int argc, const char* const* argv, const GameHooks& gameHooks) {
    const std::string program = programName(argc, argv);
    GameHooks hooks = gameHooks;
    if (hooks.windowTitle.empty()) hooks.windowTitle = program;
    try {
        std::vector<OptionSpec> known = epriv::engineOptions();
        known.insert(known.end(), hooks.options.begin(), hooks.options.end());
        // Help is looked for before the options are checked, so it is printed even beside an
        // unknown option.
        for (int i = 1; i < argc; ++i) {
            if (std::string_view(argv[i]) != "--help") continue;
            std::cout << "usage: " << program << " [console] [options]\n"
                      << epriv::optionsHelp(known);
            return 0;
        }
        epriv::checkOptions(argc, argv, known);
        const epriv::RunOptions options = epriv::RunOptions::parse(argc, argv);
        const epriv::WindowSize windowSize = epriv::WindowSize::parse(argc, argv);
        // A given seed counts even when it is 0; the clock is used only when there is none.
        std::srand(options.seed ? *options.seed : static_cast<unsigned>(std::time(nullptr)));

        if (epriv::platform::Console::acquire()) epriv::platform::Console::reopenStandardStreams();
        const epriv::FlagSet flags = epriv::buildFlagSet(argc, argv);
        if (flags.count("console") == 0) epriv::platform::Console::hide();

        init(hooks, options, windowSize);
        run();
        return 0;
    } catch (const epriv::UsageError& e) {
        engineStorage.reset();
        std::cerr << program << ": " << e.what() << std::endl;
        return 2;
    } catch (const std::exception& e) {
        engineStorage.reset();
        std::cerr << program << ": fatal error: " << e.what() << std::endl;
        return 1;
    }
}

} // namespace Engine
