/*
 * Runs the real window and whole engine runs inside the test process, on a display that must grant
 * an OpenGL 4.5 context. The window tests build an event manager and a render manager by hand
 * before the window. The loop tests go through runEngine instead: hooks record what they see into
 * local variables while init and run do their work, and the checks follow once the run has ended.
 * Whatever lives in the engine has to be read inside a hook, since the published pointers are null
 * afterwards.
 */
#include "engine/EngineCore.h"
#include "core/EngineGlobals.h"
#include "core/EngineWindow.h"
#include "ecs/Scene.h"
#include "ecs/SceneManager.h"
#include "resources/WindowIcon.h"
#include "gl/GLContextVersion.h"
#include "render/Skybox.h"
#include "support/CaptureStdout.h"
#include "X11WindowProbe.h"

#include <SFML/Graphics/Image.hpp>
#include <SFML/System/Sleep.hpp>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace Engine;

namespace {

// Runs a whole engine in this process: init with the hooks, then the loop until it stops.
std::string runEngine(const GameHooks& hooks, const epriv::RunOptions& options) {
    // Capturing starts before init so that start-up messages, such as the context line, are part
    // of the returned text.
    test::CaptureStdout capture;
    init(hooks, options);
    run();
    return capture.text();
}

// Limits a run to `n` frames with a fixed step of 1/30 s, so that the run ends by itself and dt
// does not depend on the machine's speed.
epriv::RunOptions frames(std::uint64_t n) {
    epriv::RunOptions options;
    options.frames = n;
    options.fixedDt = 1.0 / 30.0;
    return options;
}

} // namespace

TEST(EngineWindow, ReportsTheGrantedCoreContext) {
    test::CaptureStdout capture;
    // The window is given no size of its own; the 1024 x 768 expected below are the numbers passed
    // here.
    epriv::RenderManager renderManager(1024, 768);
    {
        EngineWindow window("Quorvo Space", false);
        const sf::ContextSettings& granted = window.getContextSettings();
        EXPECT_EQ(granted.majorVersion, 4u);
        EXPECT_EQ(granted.minorVersion, 5u);
        EXPECT_EQ(granted.depthBits, 24u);
        EXPECT_EQ(window.getSize(), sf::Vector2u(1024, 768));
        EXPECT_EQ(window.getWindowedSize(), sf::Vector2u(1024, 768));
        EXPECT_FALSE(window.isFullscreen());
    }
    // Major and minor version are joined into one number, 4 and 5 giving 45. The GLSL version is a
    // separate value and stays at 330 although the context is 4.5.
    EXPECT_EQ(epriv::openGLVersion, 45);
    EXPECT_EQ(epriv::glslVersion, 330);
    EXPECT_EQ(capture.text(), "Using OpenGL: 4.5, with depth bits: 24 and stencil bits: 0\n");
}

TEST(EngineWindow, FullscreenSwitchAnnouncesItselfAndRestoresTheWindowedSize) {
    // Declared before the event manager, so it is destroyed after it. It must therefore be
    // unregistered by hand at the end, while the manager still exists.
    struct Recorder : EventObserver {
        std::vector<bool> states;
        void onEvent(const Event& e) override { states.push_back(e.eventWindowFullscreenChanged.isFullscreen); }
    } recorder;
    test::CaptureStdout capture;
    epriv::EventManager events;
    epriv::RenderManager renderManager(1024, 768);
    EngineWindow window("Quorvo Space");
    recorder.registerEvent(EventType::WindowFullscreenChanged);
    window.setMouseCursorVisible(false);
    window.setMouseCursorGrabbed(true);
    ASSERT_TRUE(window.hasFocus()) << "the virtual display gives a new window the focus";

    window.setFullscreen(false); // already windowed: nothing
    EXPECT_TRUE(recorder.states.empty());

    // Changes the remembered size without resizing the window that is open. The 800 x 600 found
    // after leaving fullscreen can therefore only come from this stored value, not from the
    // initial 1024 x 768.
    window.setWindowedSize(800, 600); // as a resize would
    window.setFullscreen(true);
    EXPECT_TRUE(window.isFullscreen());
    window.setFullscreen(true); // already fullscreen: nothing
    window.setFullscreen(false);
    EXPECT_FALSE(window.isFullscreen());
    // Four calls to setFullscreen but two events: the calls that ask for the current state
    // announce nothing.
    EXPECT_EQ(recorder.states, (std::vector<bool>{true, false}));
    EXPECT_EQ(window.getSize(), sf::Vector2u(800, 600));
    // The options the game set survive the new window.
    EXPECT_FALSE(window.isMouseCursorVisible());
    EXPECT_TRUE(window.isMouseCursorGrabbed());
    recorder.unregisterEvent(EventType::WindowFullscreenChanged);
}

TEST(EngineWindow, FullscreenSwitchKeepsKeyRepeatOffAndTheIcon) {
    test::CaptureStdout capture;
    epriv::EventManager events;
    epriv::RenderManager renderManager(1024, 768);
    EngineWindow window("Quorvo Space");
    ASSERT_TRUE(window.hasFocus()) << "the virtual display gives a new window the focus";
    const std::string iconFile = ::testing::TempDir() + "quorvo_window_icon.png";
    sf::Image icon;
    // Width and height differ, so an icon with swapped dimensions would fail the checks below.
    icon.create(16, 8, sf::Color::Red);
    ASSERT_TRUE(icon.saveToFile(iconFile));
    setWindowIcon(window, iconFile);
    window.setKeyRepeatEnabled(false);

    // Going to fullscreen and back must carry the icon and the key repeat setting over to the
    // window that results; both were set before the switch.
    window.setFullscreen(true);
    window.setFullscreen(false);
    ASSERT_FALSE(window.isFullscreen());

    sf::Window& handle = window.getSFMLHandle();
    // The handle is fetched after the switches, because the system window may have been replaced
    // and an earlier handle would then name a dead one.
    const test::IconSize size = test::windowIcon(handle.getSystemHandle());
    EXPECT_EQ(size.width, 16u);
    EXPECT_EQ(size.height, 8u);

    // A held Space: one press, however long it is held.
    sf::Event event;
    // Empties the queue of events left by the switches, so that the counts below see the sent keys
    // alone.
    while (handle.pollEvent(event)) {}
    test::sendRepeatedSpace(handle.getSystemHandle());
    int presses = 0, releases = 0;
    // The events arrive through the X server, so this polls for up to 50 x 20 ms, one second in
    // all, and stops after the round that brings the first release. The press at 1000 and the
    // release at 1200 should remain; the pair at 1100 is the repeat, which would raise `presses`
    // to 2 if repeat were on.
    for (int attempt = 0; attempt < 50 && releases == 0; ++attempt) {
        sf::sleep(sf::milliseconds(20));
        while (handle.pollEvent(event)) {
            if (event.type == sf::Event::KeyPressed && event.key.code == sf::Keyboard::Space) ++presses;
            if (event.type == sf::Event::KeyReleased && event.key.code == sf::Keyboard::Space) ++releases;
        }
    }
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(presses, 1) << "the key repeats after the new window";
    std::remove(iconFile.c_str());
}

TEST(EngineMain, MessagesAndTheWindowTitleCarryTheProgramsName) {
    std::ostringstream errors;
    // The stream's own buffer is put back right after the call; otherwise std::cerr would keep
    // writing into `errors` after its destruction.
    std::streambuf* previous = std::cerr.rdbuf(errors.rdbuf());
    const char* const badRun[] = {"/opt/games/my-game", "--frames=many"};
    const int badCode = Engine::main(2, badRun, GameHooks{});
    std::cerr.rdbuf(previous);
    EXPECT_EQ(badCode, 2);
    // rfind with position 0 can match at the start only, so this is a starts-with test. The
    // expected prefix is the last part of the program path.
    EXPECT_EQ(errors.str().rfind("my-game: ", 0), 0u) << errors.str();

    const struct {
        const char* given;
        const char* shown;
    } cases[] = {{"", "my-game"}, {"My Game", "My Game"}};
    // An empty title falls back to the program's name, while a given one is shown unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        std::string title;
        GameHooks hooks;
        hooks.windowTitle = c.given;
        // Read from inside the run: the window exists by the time initLogic is called, and the
        // resource manager's pointer is cleared at shutdown.
        hooks.initLogic = [&title] { title = epriv::Core::resourceManager->getWindow()->getTitle(); };
        const char* const run[] = {"/opt/games/my-game", "--frames=1"};
        test::CaptureStdout quiet;
        EXPECT_EQ(Engine::main(2, run, hooks), 0);
        EXPECT_EQ(title, c.shown);
    }
}

TEST(EngineLoop, ShutdownGivesBackTheSkyboxTextures) {
    // Six small faces of a sky; the scene that owns it is deleted at shutdown.
    std::array<std::string, 6> faces;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        faces[i] = ::testing::TempDir() + "quorvo_sky_face_" + std::to_string(i) + ".png";
        sf::Image face;
        // The blue channel runs from 80 to 180 in steps of 20, so the six faces are six different
        // images.
        face.create(8, 8, sf::Color(40, 60, static_cast<sf::Uint8>(80 + 20 * i)));
        ASSERT_TRUE(face.saveToFile(faces[i]));
    }
    GameHooks hooks;
    hooks.initLogic = [&faces] {
        auto* scene = new Scene("Sky"); // the scene list owns it
        scene->setSkybox(std::make_unique<Skybox>(faces));
        epriv::Core::sceneManager->setCurrentScene(scene);
    };
    epriv::RunOptions options = frames(1);
    // Makes the engine print the count of GL objects left at exit, which is searched for below; a
    // skybox texture that outlived its scene would make the total non-zero.
    options.glCensus = true;
    const std::string out = runEngine(hooks, options);
    EXPECT_NE(out.find("GL objects left at exit: total=0"), std::string::npos) << out;
    for (const std::string& face : faces) std::remove(face.c_str());
}

TEST(EngineLoop, StartUpRunsHooksInOrderWithEveryQueuedJobDone) {
    std::vector<std::string> calls;
    bool loaded = false;
    GameHooks hooks;
    hooks.initResources = [&] {
        calls.push_back("initResources");
        // The job itself does nothing; `loaded` is set by its post callback. Finding it true in
        // initLogic shows that start-up waited for the job and also ran its callback between the
        // two hooks.
        epriv::Core::threadManager->addJobWithPostCallback([] {}, [&] { loaded = true; });
    };
    hooks.initLogic = [&] { calls.push_back(loaded ? "initLogic after load" : "initLogic before load"); };
    int updates = 0, renders = 0;
    hooks.update = [&](const double&) { ++updates; };
    hooks.render = [&] { ++renders; };
    // Shutdown's first step, while the engine is still whole.
    hooks.shutdown = [&] {
        // The scene list is non-empty although no hook made a scene: the engine added its default
        // one.
        const bool whole = epriv::Core::renderer != nullptr && epriv::Core::threadManager != nullptr &&
                           epriv::Core::sceneManager != nullptr && !epriv::Core::sceneManager->scenes().empty();
        calls.push_back(whole ? "shutdown with the engine whole" : "shutdown too late");
    };

    const std::string out = runEngine(hooks, frames(5));
    EXPECT_EQ(calls, (std::vector<std::string>{"initResources", "initLogic after load", "shutdown with the engine whole"}));
    EXPECT_EQ(updates, 5);
    EXPECT_EQ(renders, 5);
    EXPECT_NE(out.find("Using OpenGL: 4.5, with depth bits: 24 and stencil bits: 0\n"), std::string::npos);
    EXPECT_NE(out.find("---- Initial scene set to: Default\n"), std::string::npos);
    // Shutdown clears every published pointer.
    EXPECT_EQ(epriv::Core::engine, nullptr);
    EXPECT_EQ(epriv::Core::eventManager, nullptr);
    EXPECT_EQ(epriv::Core::resourceManager, nullptr);
    EXPECT_EQ(epriv::Core::renderManager, nullptr);
    EXPECT_EQ(epriv::Core::threadManager, nullptr);
    EXPECT_EQ(epriv::Core::physicsManager, nullptr);
}

TEST(EngineLoop, AGameSceneWithoutACurrentOneGetsNoDefault) {
    GameHooks hooks;
    std::size_t sceneCount = 0;
    bool hadCurrent = true;
    // Constructing a scene is enough to put it in the manager's list, but it does not become the
    // current one. The list not being empty is what holds back the default scene.
    hooks.initLogic = [] { new Scene("Tunnel"); };
    hooks.update = [&](const double&) {
        sceneCount = epriv::Core::sceneManager->scenes().size();
        hadCurrent = epriv::Core::sceneManager->getCurrentScene() != nullptr;
    };
    const std::string out = runEngine(hooks, frames(2));
    EXPECT_EQ(sceneCount, 1u);
    EXPECT_FALSE(hadCurrent);
    EXPECT_EQ(out.find("Default"), std::string::npos);
}

TEST(EngineLoop, StopFinishesTheFrameInProgress) {
    GameHooks hooks;
    int updates = 0, renders = 0;
    hooks.update = [&](const double&) {
        // Stopping in the second update still lets that frame render, so both counters end at 2.
        // The limit of 100 frames is far enough away that it cannot be what ended the run.
        if (++updates == 2) stop();
    };
    hooks.render = [&] { ++renders; };
    runEngine(hooks, frames(100));
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(renders, 2);
}

TEST(EngineLoop, ClosingTheWindowEndsTheRunAfterThatFrame) {
    const std::string script = std::string(QUORVO_BINARY_DIR) + "/test_close_script.txt";
    // The stream is a temporary, destroyed at the end of this statement, so the file is written
    // and closed before the engine opens it. The number 3 is the frame in which the window closes,
    // matching the three updates expected out of 50.
    std::ofstream(script) << "# the player closes the window\n3 close\n";
    GameHooks hooks;
    int updates = 0;
    hooks.update = [&](const double&) { ++updates; };
    epriv::RunOptions options = frames(50);
    options.inputScript = script;
    runEngine(hooks, options);
    EXPECT_EQ(updates, 3);
    std::remove(script.c_str());
}

TEST(EngineLoop, DtIsTheFixedStepOrThePreviousFrameTime) {
    GameHooks hooks;
    std::vector<double> seen;
    hooks.update = [&](const double& dt) { seen.push_back(dt); };
    runEngine(hooks, frames(3));
    // Exact comparison is fine here: the step is handed through unchanged, not computed from a
    // clock.
    EXPECT_EQ(seen, (std::vector<double>{1.0 / 30.0, 1.0 / 30.0, 1.0 / 30.0}));

    seen.clear();
    // Without a fixed step, dt is the measured time of the frame before, so the first frame gets 0
    // and the second a positive value.
    epriv::RunOptions measured;
    measured.frames = 3;
    runEngine(hooks, measured);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], 0.0); // the first frame has no previous one
    EXPECT_GT(seen[1], 0.0);
}

TEST(EngineLoop, PauseStopsPhysicsAndResizeUpdatesTheWindow) {
    GameHooks hooks;
    bool physicsPaused = false, enginePaused = false;
    sf::Vector2u windowed;
    hooks.update = [&](const double&) {
        pause(true);
        physicsPaused = epriv::Core::physicsManager->isPaused();
        enginePaused = paused();
        // A resize event is fed to the event manager by hand, so the remembered windowed size must
        // follow from handling the event, without the real window changing.
        sf::Event resized{};
        resized.type = sf::Event::Resized;
        resized.size = {800, 600};
        epriv::Core::eventManager->handleEvent(resized);
        windowed = epriv::Core::resourceManager->getWindow()->getWindowedSize();
    };
    runEngine(hooks, frames(1));
    EXPECT_TRUE(physicsPaused);
    EXPECT_TRUE(enginePaused);
    EXPECT_EQ(windowed, sf::Vector2u(800, 600));
}

TEST(EngineLoop, ScreenshotHoldsTheLastFrameAtWindowSize) {
    const std::string path = std::string(QUORVO_BINARY_DIR) + "/test_engine_shot.png";
    // Removes a picture left by an earlier run, which would otherwise let the test pass when no
    // new one is written.
    std::remove(path.c_str());
    epriv::RunOptions options = frames(2);
    options.screenshot = path;
    const std::string out = runEngine({}, options);
    sf::Image image;
    ASSERT_TRUE(image.loadFromFile(path)) << out;
    EXPECT_EQ(image.getSize(), sf::Vector2u(1024, 768));
    // An empty scene is cleared to opaque black.
    const sf::Color centre = image.getPixel(512, 384);
    EXPECT_EQ(centre, sf::Color(0, 0, 0, 255));
    std::remove(path.c_str());
}
