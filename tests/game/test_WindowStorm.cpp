// Switches the paused game between fullscreen and a window 50 times and resizes its window 50
// times, then checks that the context switches left no GL object behind and took none away, and
// that the picture after the storm is the picture before it.

#include "GameRunSupport.h"

#include <regex>
#include <sstream>
#include <string>

namespace {

using namespace Game::test;

/// The total of the census line "GL objects at frame FRAME: total=N ...", or -1.
long censusTotal(const std::string& output, unsigned frame) {
    const std::regex line("GL objects at frame " + std::to_string(frame) + ": total=([0-9]+)");
    std::smatch match;
    return std::regex_search(output, match, line) ? std::stol(match[1]) : -1;
}

TEST(WindowStorm, FiftyFullscreenSwitchesAndFiftyResizesLeaveTheGLObjectsAndThePicture) {
    constexpr unsigned before = 4;
    // Paused from frame 2 on, so that every later frame shows the same moment.
    const std::string pause = hideOverlay() + "2 press Space\n3 release Space\n";
    std::ostringstream storm;
    unsigned frame = before + 1;
    for (int toggle = 0; toggle < 50; ++toggle, frame += 2)
        storm << frame << " press F6\n" << frame + 1 << " release F6\n";
    const unsigned sizes[][2] = {{800, 600}, {640, 480}, {1280, 720}, {320, 240}, {1024, 768}};
    for (int resize = 0; resize < 50; ++resize, ++frame)
        storm << frame << " resize " << sizes[resize % 5][0] << ' ' << sizes[resize % 5][1] << '\n';
    const unsigned after = frame + 3;

    const std::string census = " --gl-census=" + std::to_string(before) + "," + std::to_string(after);
    const GameRun calm = playGame(before, pause, "storm_before", census);
    const GameRun stormy = playGame(after, pause + storm.str(), "storm_after", census);
    ASSERT_EQ(calm.exitCode, 0) << calm.output;
    ASSERT_EQ(stormy.exitCode, 0) << stormy.output;

    const long objectsBefore = censusTotal(stormy.output, before);
    ASSERT_GT(objectsBefore, 0) << stormy.output;
    EXPECT_EQ(censusTotal(stormy.output, after), objectsBefore) << stormy.output;
    EXPECT_EQ(censusTotal(calm.output, before), objectsBefore);

    ASSERT_EQ(stormy.picture.getSize(), sf::Vector2u(1024, 768));
    EXPECT_GE(matchingShare(calm.picture, stormy.picture), 0.999) << "the frame after the storm is the frame before it";
    EXPECT_GT(litShare(stormy.picture), 0.2);
}

} // namespace
