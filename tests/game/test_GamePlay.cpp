// Plays the built game the way a player or a script does, on the test run's display, and checks
// what it prints, how it ends and properties of the pictures it leaves: the start-up loads, the
// pause, quitting with Escape, the camera keys and the wheel, fullscreen and back, and missing
// assets. Every run uses --seed=1 --fixed-dt=0.0166, so equal inputs give equal pictures.

#include "GameRunSupport.h"

#include <filesystem>
#include <string>

namespace {

using namespace Game::test;

TEST(GamePlay, StartUpLoadsTheMeshesTexturesAndMaterialsThenSetsTheScene) {
    const GameRun run = playGame(1, "", "play_startup");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The four meshes in the order they are requested, then the materials with their textures.
    const std::string lines[] = {
        "(Mesh) : data/Models/dreadnaught.objcc - loaded.\n",
        "(Mesh) : data/Models/quorvoTunnel.objcc - loaded.\n",
        "(Mesh) : data/Models/ribbon1.objcc - loaded.\n",
        "(Mesh) : data/Models/ribbon2.objcc - loaded.\n",
        "(Texture) : data/Textures/dreadnaught.dds - loaded.\n",
        "(Texture) : data/Textures/dreadnaught_Normal.dds - loaded.\n",
        "(Texture) : data/Textures/dreadnaught_Glow.dds - loaded.\n",
        "(Material) : Dreadnaught - loaded.\n",
        "(Texture) : data/Textures/HUD/Crosshair.dds - loaded.\n",
        "(Material) : Crosshair - loaded.\n",
        "(Texture) : data/Textures/HUD/CrosshairArrow.dds - loaded.\n",
        "(Material) : CrosshairArrow - loaded.\n",
        "(Texture) : data/Textures/Skyboxes/StarFlare.dds - loaded.\n",
        "(Material) : SunFlare - loaded.\n",
        "(Texture) : data/Textures/Effects/quorvo_a.dds - loaded.\n",
        "(Material) : Quorvo_A - loaded.\n",
        "(Texture) : data/Textures/Effects/quorvo_b.dds - loaded.\n",
        "(Material) : Quorvo_B - loaded.\n",
        "(Texture) : data/Textures/Effects/quorvo_c.dds - loaded.\n",
        "(Material) : Quorvo_C - loaded.\n",
        "(Texture) : data/Textures/Effects/quorvo_d.dds - loaded.\n",
        "(Material) : Quorvo_D - loaded.\n",
        "---- Initial scene set to: QuorvoSpace\n",
    };
    std::size_t at = 0;
    for (const std::string& line : lines) {
        const std::size_t found = run.output.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << run.output;
        EXPECT_EQ(occurrences(run.output, line), 1u) << line;
        at = found + line.size();
    }
    EXPECT_GT(litShare(run.picture), 0.2) << "the first frame is the lit scene";
}

TEST(GamePlay, EscapeHeldWhenTheFrameRunsEndsTheGameAfterThatFrame) {
    const GameRun held = playGame(10, "3 press Escape\n", "play_escape", "--timing-summary");
    EXPECT_EQ(held.exitCode, 0) << held.output;
    EXPECT_TRUE(contains(held.output, "Timing summary: frames=3 ")) << held.output;
    EXPECT_EQ(held.picture.getSize(), sf::Vector2u(1024, 768)) << "the last frame is still drawn";

    // Pressed and released within one frame: the key is up again when the hotkeys run.
    const GameRun tapped = playGame(4, "2 press Escape\n2 release Escape\n", "play_escape_tap", "--timing-summary");
    EXPECT_EQ(tapped.exitCode, 0) << tapped.output;
    EXPECT_TRUE(contains(tapped.output, "Timing summary: frames=4 ")) << tapped.output;
}

TEST(GamePlay, SpaceFreezesThePictureWhileTheRunningGameKeepsChangingIt) {
    const std::string pause = hideOverlay() + "2 press Space\n3 release Space\n";
    const GameRun pausedEarly = playGame(3, pause, "play_paused_3");
    const GameRun pausedLate = playGame(5, pause, "play_paused_5");
    const GameRun runningEarly = playGame(3, hideOverlay(), "play_running_3");
    const GameRun runningLate = playGame(5, hideOverlay(), "play_running_5");
    for (const GameRun* run : {&pausedEarly, &pausedLate, &runningEarly, &runningLate})
        ASSERT_EQ(run->exitCode, 0) << run->output;
    EXPECT_GE(matchingShare(pausedEarly.picture, pausedLate.picture), 0.999);
    EXPECT_LT(matchingShare(runningEarly.picture, runningLate.picture), 0.9);
    EXPECT_GT(litShare(pausedLate.picture), 0.2);
}

// Following, the ship fills the lower half of the picture. F2 orbits it from close by, the mouse
// turns the orbit, and F1 or F3 (there is no target) bring back exactly the following view.
TEST(GamePlay, CameraKeysSwitchBetweenFollowingAndOrbitingAndF3FallsBackToFollowing) {
    const GameRun follow = playGame(5, hideOverlay(), "play_follow");
    const GameRun orbit = playGame(5, hideOverlay() + "2 press F2\n3 release F2\n", "play_orbit");
    const GameRun turned =
        playGame(5, hideOverlay() + "2 press F2\n3 release F2\n3 move 60 0\n4 move 60 0\n", "play_orbit_turned");
    const GameRun fallback = playGame(5, hideOverlay() + "2 press F2\n3 release F2\n3 press F3\n4 release F3\n",
                                      "play_orbit_then_f3");
    const GameRun back = playGame(5, hideOverlay() + "2 press F2\n3 release F2\n3 press F1\n4 release F1\n",
                                  "play_orbit_then_f1");
    for (const GameRun* run : {&follow, &orbit, &turned, &fallback, &back}) ASSERT_EQ(run->exitCode, 0) << run->output;

    EXPECT_GT(hullShare(follow.picture, lowerHalf(follow.picture)), 0.05);
    // Orbiting puts the camera close behind the ship: a different picture.
    EXPECT_LT(matchingShare(follow.picture, orbit.picture), 0.9);
    // Mouse movement turns the orbiting view.
    EXPECT_LT(matchingShare(orbit.picture, turned.picture), 0.9);
    // F3 without a target, like F1, follows the ship again: the same picture as never orbiting.
    EXPECT_GE(matchingShare(follow.picture, fallback.picture), 0.999);
    EXPECT_GE(matchingShare(follow.picture, back.picture), 0.999);
}

TEST(GamePlay, TheWheelZoomsOutSoTheShipCoversLessOfThePicture) {
    const GameRun near = playGame(4, hideOverlay(), "play_zoom_near");
    const GameRun far = playGame(4, hideOverlay() + "2 wheel 3\n", "play_zoom_far");
    ASSERT_EQ(near.exitCode, 0) << near.output;
    ASSERT_EQ(far.exitCode, 0) << far.output;
    const double nearHull = hullShare(near.picture, lowerHalf(near.picture));
    const double farHull = hullShare(far.picture, lowerHalf(far.picture));
    EXPECT_GT(nearHull, 0.05);
    EXPECT_LT(farHull, 0.5 * nearHull) << "near " << nearHull << ", far " << farHull;
}

TEST(GamePlay, F6SwitchesToFullscreenAndBackWithTheLitSceneDrawnAfterEachSwitch) {
    const std::string toggles = hideOverlay() + "2 press F6\n3 release F6\n4 press F6\n5 release F6\n";
    const GameRun fullscreen = playGame(3, toggles, "play_fullscreen");
    const GameRun windowed = playGame(5, toggles, "play_windowed_again");
    const GameRun untouched = playGame(5, hideOverlay(), "play_never_fullscreen");
    for (const GameRun* run : {&fullscreen, &windowed, &untouched}) ASSERT_EQ(run->exitCode, 0) << run->output;

    // Fullscreen takes the display's size (larger than the window).
    EXPECT_GT(fullscreen.picture.getSize().x, 1024u);
    EXPECT_GT(fullscreen.picture.getSize().y, 768u);
    EXPECT_GT(litShare(fullscreen.picture), 0.2);
    EXPECT_GT(hullShare(fullscreen.picture, lowerHalf(fullscreen.picture)), 0.05);
    // Back in the window, the frame is the one the game draws without ever switching.
    EXPECT_EQ(windowed.picture.getSize(), sf::Vector2u(1024, 768));
    EXPECT_GE(matchingShare(windowed.picture, untouched.picture), 0.999);
}

// A data set without the ship and the first ribbon, without one texture and with a truncated one:
// one line names each file, and the game plays on without those objects.
TEST(GamePlay, MissingModelsAndTexturesAreReportedOnceAndTheGamePlaysOn) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(binaryDir()) / "play_missing_assets";
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy(fs::path(binaryDir()) / "data", folder / "data", fs::copy_options::recursive);
    fs::remove(folder / "data/Models/dreadnaught.objcc");
    fs::remove(folder / "data/Models/ribbon1.objcc");
    fs::remove(folder / "data/Textures/Effects/quorvo_c.dds");
    std::ofstream(folder / "data/Textures/Effects/quorvo_d.dds", std::ios::trunc) << "DDS ";

    const GameRun run = playGame(3, hideOverlay(), "play_missing", "", folder.string());
    fs::remove_all(folder);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const std::string file : {"data/Models/dreadnaught.objcc", "data/Models/ribbon1.objcc"}) {
        EXPECT_EQ(occurrences(run.output, "(Mesh) " + file + ": "), 1u) << file << "\n" << run.output;
        EXPECT_FALSE(contains(run.output, "(Mesh) : " + file + " - loaded.")) << file;
    }
    for (const std::string file : {"data/Textures/Effects/quorvo_c.dds", "data/Textures/Effects/quorvo_d.dds"})
        EXPECT_EQ(occurrences(run.output, "(Texture) " + file + ": "), 1u) << file << "\n" << run.output;
    EXPECT_TRUE(contains(run.output, "---- Initial scene set to: QuorvoSpace")) << run.output;
    // The tunnel is still drawn around the camera.
    EXPECT_GT(litShare(run.picture), 0.2);
}

} // namespace
