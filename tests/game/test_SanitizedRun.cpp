// Plays the sanitizer-built game for 600 frames with a script that presses every game key, F6
// twice included, and checks that it ends cleanly: exit code 0 and no report from the address,
// undefined-behaviour, leak or thread sanitizer. Built only into the sanitizer builds.

#include "GameRunSupport.h"

#include <sstream>
#include <string>

namespace {

using namespace Game::test;

/// Every game key, each pressed and released two frames later, spread over `frames` frames:
/// pause and resume, the camera modes with mouse and wheel input while orbiting, the physics
/// wireframes, fullscreen and back, the three anti-aliasing choices, SSAO off and on and the
/// timing report off and on.
std::string everyKeyScript(unsigned frames) {
    struct Press {
        unsigned frame;
        const char* key;
    };
    const Press presses[] = {
        {20, "Space"}, {40, "Space"}, {60, "F2"},  {110, "F3"},  {150, "F1"},  {170, "F5"},
        {200, "F5"},   {230, "F6"},   {280, "F6"}, {320, "F8"},  {350, "F9"},  {380, "F7"},
        {410, "F10"},  {440, "F10"},  {470, "F2"}, {520, "F1"},
    };
    std::ostringstream script;
    for (const Press& press : presses) {
        if (press.frame + 2 >= frames) continue;
        script << press.frame << " press " << press.key << '\n' << press.frame + 2 << " release " << press.key << '\n';
    }
    // Orbiting: drag and zoom while F2's mode is on.
    script << "70 button press Left\n";
    for (unsigned frame = 71; frame < 100; frame += 3) script << frame << " move 12 -5\n";
    script << "100 button release Left\n80 wheel 2\n90 wheel -3\n480 wheel 1\n";
    // The timing report: Alt+X off and on again.
    script << "540 press LAlt\n540 press X\n542 release X\n542 release LAlt\n";
    script << "560 press LAlt\n560 press X\n562 release X\n562 release LAlt\n";
    return script.str();
}

TEST(SanitizedRun, SixHundredFramesWithEveryKeyEndCleanly) {
    constexpr unsigned frames = 600;
    // A small window: the sanitizers check the code's paths, and software rendering of large
    // frames would only make the instrumented run slower.
    const GameRun run = playGame(frames, everyKeyScript(frames), "sanitized_run", "--window-size=400x300");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                               "WARNING: ThreadSanitizer", "ERROR: ThreadSanitizer"})
        EXPECT_FALSE(contains(run.output, report)) << report << "\n" << run.output;
    EXPECT_GT(run.picture.getSize().x, 0u) << "the last frame is written";
}

} // namespace
