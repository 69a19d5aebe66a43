// A run played live through the window system (xdotool presses keys, moves and clicks the mouse
// on the game's window) records its input; the recording, played with the same seed and fixed
// step, gives the same pictures and the same event lines.
#include "support/ImageComparison.h"
#include "support/ProcessRun.h"

#include <SFML/Graphics/Image.hpp>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string DIR = std::string(QUORVO_BINARY_DIR) + "/record_replay";
constexpr unsigned LAST_PICTURE = 1200;
constexpr unsigned PICTURE_EVERY = 4;
// Pixels within 5/255 per channel, as for the golden frames, but 99.5 % of them rather than
// 99.9 %: two runs of the same script already differ in about 0.1 % of a picture this small (a
// few dozen pixels along the top of the ship) in one run of three, recorded or not.
constexpr double SAME_PICTURE = 0.995;

std::string commonArguments() {
    std::string frames;
    for (unsigned f = PICTURE_EVERY; f <= LAST_PICTURE; f += PICTURE_EVERY) frames += (frames.empty() ? "" : ",") + std::to_string(f);
    // A small window keeps the run short; the frame limit ends it should the Escape not arrive.
    return "--seed=11 --fixed-dt=0.0166 --window-size=320x240 --frames=" + std::to_string(LAST_PICTURE) +
           " --screenshot-frames=" + frames;
}

/// The lines of a script that are not comments.
std::vector<std::string> eventLines(const std::string& path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        if (!line.empty() && line.front() != '#') lines.push_back(line);
    return lines;
}

/// The first frame of the first line containing `part`, 0 when none does.
unsigned frameOf(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos) return static_cast<unsigned>(std::stoul(line));
    return 0;
}

} // namespace

TEST(RecordReplay, ALiveRunPlayedAgainFromItsRecordingGivesTheSameFramesAndEvents) {
    std::filesystem::remove_all(DIR);
    std::filesystem::create_directories(DIR);
    const std::string game = "'" QUORVO_GAME_BINARY "' ";
    // Input starts once the game draws (its fourth picture exists): what arrives during start-up
    // all lands in frame 1. Keys are held for several frames, and Alt goes down a frame before
    // X: a key pressed and released within one frame, or not the last one pressed in it, does
    // not count as pressed once. Alt+X hides the timing report, whose measured times no replay
    // repeats.
    const std::string live =
        game + commonArguments() + " --record-input=" + DIR + "/live.txt --screenshot=" + DIR + "/live.png & game=$!; "
        "window=$(xdotool search --sync --name '^Quorvo Space$' | head -n 1); "
        "for i in $(seq 600); do [ -f " + DIR + "/live-4.png ] && break; kill -0 $game || break; sleep 0.1; done; "
        "xdotool mousemove --window $window 160 120; sleep 0.3; "
        "xdotool keydown alt; sleep 0.4; xdotool keydown x; sleep 0.5; xdotool keyup x; sleep 0.3; xdotool keyup alt; "
        "sleep 0.3; xdotool keydown F2; sleep 0.5; xdotool keyup F2; sleep 0.3; "
        "for step in 1 2 3; do xdotool mousemove_relative -- 25 4; sleep 0.3; done; "
        "xdotool click 5; sleep 0.3; xdotool click 4; sleep 0.3; xdotool click 4; sleep 0.5; "
        "xdotool keydown Escape; wait $game; code=$?; xdotool keyup Escape; exit $code";
    const Engine::test::ProcessRun recorded = Engine::test::runInFolder(QUORVO_BINARY_DIR, live);
    ASSERT_EQ(recorded.exitCode, 0) << recorded.output;
    const std::vector<std::string> liveLines = eventLines(DIR + "/live.txt");
    const unsigned overlayHidden = frameOf(liveLines, " press X");
    const unsigned escape = frameOf(liveLines, " press Escape");
    ASSERT_GT(overlayHidden, 0u) << recorded.output;
    ASSERT_GT(escape, overlayHidden) << recorded.output;
    EXPECT_GT(frameOf(liveLines, " press F2"), overlayHidden);
    EXPECT_GT(overlayHidden, frameOf(liveLines, " press LAlt")) << "Alt and X in one frame";
    EXPECT_GT(frameOf(liveLines, " move "), 0u);
    EXPECT_GT(frameOf(liveLines, " wheel -1"), 0u);
    EXPECT_GT(frameOf(liveLines, " wheel 1"), 0u);

    const Engine::test::ProcessRun replayed = Engine::test::runInFolder(
        QUORVO_BINARY_DIR, game + commonArguments() + " --input-script=" + DIR + "/live.txt --record-input=" + DIR +
                               "/replay.txt --screenshot=" + DIR + "/replay.png");
    ASSERT_EQ(replayed.exitCode, 0) << replayed.output;
    EXPECT_EQ(eventLines(DIR + "/replay.txt"), liveLines);

    // Every picture from the frame after the report was hidden to the last one.
    unsigned compared = 0;
    for (unsigned frame = PICTURE_EVERY; frame <= escape; frame += PICTURE_EVERY) {
        if (frame <= overlayHidden) continue;
        const std::string name = "-" + std::to_string(frame) + ".png";
        sf::Image a, b;
        ASSERT_TRUE(a.loadFromFile(DIR + "/live" + name)) << frame;
        ASSERT_TRUE(b.loadFromFile(DIR + "/replay" + name)) << frame;
        const Engine::test::ImageComparison result = Engine::test::compareImages(b, a, 5);
        EXPECT_GE(result.matchingFraction, SAME_PICTURE) << "frame " << frame;
        ++compared;
    }
    EXPECT_GE(compared, 3u) << "frames " << overlayHidden << " to " << escape;
    sf::Image a, b;
    ASSERT_TRUE(a.loadFromFile(DIR + "/live.png"));
    ASSERT_TRUE(b.loadFromFile(DIR + "/replay.png"));
    EXPECT_GE(Engine::test::compareImages(b, a, 5).matchingFraction, SAME_PICTURE) << "last frame";
    if (!HasFailure()) std::filesystem::remove_all(DIR); // else kept to look at
}
