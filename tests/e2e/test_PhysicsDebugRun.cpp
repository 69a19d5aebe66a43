// The built game with its physics wireframes: switched on by --physics-debug or by F5, drawn
// over the picture, and still drawn after F6 has switched to fullscreen and back (two new
// contexts). The ship's body has the empty collision shape, so what the world draws of it is
// its frame: a green axis and a red axis, 0.3 long, meeting at the ship's centre. The game is
// slow on a software rasteriser, so each run is a handful of frames.
#include "support/ProcessRun.h"

#include <SFML/Graphics/Image.hpp>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

int runGame(const std::string& arguments, std::string& output) {
    const Engine::test::ProcessRun run = Engine::test::runInFolder(
        QUORVO_BINARY_DIR, "'" QUORVO_GAME_BINARY "' --fixed-dt=0.0166 --seed=7 " + arguments);
    output += run.output;
    return run.exitCode;
}

/// Runs the game for `frames` frames and loads its last picture.
bool screenshot(const std::string& name, const std::string& arguments, int frames, sf::Image& image) {
    const std::string path = std::string(QUORVO_BINARY_DIR) + "/" + name + ".png";
    std::remove(path.c_str());
    std::string output;
    const int code = runGame("--frames=" + std::to_string(frames) + " --screenshot=" + path + " " + arguments, output);
    EXPECT_EQ(code, 0) << output;
    const bool loaded = image.loadFromFile(path);
    EXPECT_TRUE(loaded) << output;
    std::remove(path.c_str());
    return loaded;
}

std::string writeScript(const std::string& name, const std::string& text) {
    const std::string path = std::string(QUORVO_BINARY_DIR) + "/" + name;
    std::ofstream(path) << text;
    return path;
}

/// The longest straight run of pixels that one axis colour dominates, and where it lies.
struct Run {
    unsigned length = 0;
    unsigned x0 = 0, y0 = 0, x1 = 0, y1 = 0; ///< first and last pixel
};

/// A pixel the line colour (0.3, 1, 0.3) or (1, 0.3, 0.3) was added onto: that channel near
/// full and well above the other two.
bool dominated(const sf::Color& c, int channel) {
    const int v[3] = {c.r, c.g, c.b};
    return v[channel] >= 200 && v[channel] - v[(channel + 1) % 3] >= 70 && v[channel] - v[(channel + 2) % 3] >= 70;
}

/// The longest vertical (or horizontal) run of pixels dominated by `channel`, away from the
/// timing report in the top left corner.
Run longestRun(const sf::Image& image, int channel, bool vertical) {
    const sf::Vector2u size = image.getSize();
    Run best;
    const unsigned lines = vertical ? size.x : size.y;
    const unsigned along = vertical ? size.y : size.x;
    for (unsigned l = 0; l < lines; ++l) {
        unsigned length = 0;
        for (unsigned a = 0; a <= along; ++a) {
            const unsigned x = vertical ? l : a, y = vertical ? a : l;
            const bool report = x < 500 && y < 240; // the timing report with its frame-time bars
            if (a < along && !report && dominated(image.getPixel(x, y), channel)) {
                ++length;
                continue;
            }
            if (length > best.length) {
                best.length = length;
                best.x0 = vertical ? l : a - length;
                best.y0 = vertical ? a - length : l;
                best.x1 = vertical ? l : a - 1;
                best.y1 = vertical ? a - 1 : l;
            }
            length = 0;
        }
    }
    return best;
}

/// A green vertical and a red horizontal run, each at least 25 pixels, with ends at most 12
/// pixels apart (where the axes start, the ship's bright top may outshine the red): the ship's
/// frame axes as the camera behind it sees them.
::testing::AssertionResult showsFrameAxes(const sf::Image& image) {
    const Run green = longestRun(image, 1, true);
    const Run red = longestRun(image, 0, false);
    const auto near = [](unsigned ax, unsigned ay, unsigned bx, unsigned by) {
        return std::abs(static_cast<int>(ax) - static_cast<int>(bx)) <= 12 &&
               std::abs(static_cast<int>(ay) - static_cast<int>(by)) <= 12;
    };
    const bool meet = near(green.x0, green.y0, red.x0, red.y0) || near(green.x1, green.y1, red.x0, red.y0) ||
                      near(green.x0, green.y0, red.x1, red.y1) || near(green.x1, green.y1, red.x1, red.y1);
    if (green.length >= 25 && red.length >= 25 && meet) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "green run " << green.length << " px at (" << green.x0 << ", " << green.y0
                                         << ")-(" << green.x1 << ", " << green.y1 << "), red run " << red.length
                                         << " px at (" << red.x0 << ", " << red.y0 << ")-(" << red.x1 << ", "
                                         << red.y1 << ")";
}

} // namespace

TEST(PhysicsDebugRun, TheFlagAndF5DrawTheShipsFrameWhichSurvivesAFullscreenRoundTrip) {
    sf::Image plain, flag, key;
    ASSERT_TRUE(screenshot("e2e_physics_plain", "", 3, plain));
    EXPECT_FALSE(showsFrameAxes(plain));

    // --physics-debug, with F6 pressed twice on the way: fullscreen and back.
    const std::string f6 = writeScript("e2e_physics_f6.txt", "1 press F6\n2 release F6\n3 press F6\n4 release F6\n");
    ASSERT_TRUE(screenshot("e2e_physics_flag", "--physics-debug --input-script=" + f6, 5, flag));
    EXPECT_EQ(flag.getSize(), plain.getSize());
    EXPECT_TRUE(showsFrameAxes(flag));

    // F5 switches the same drawing on.
    const std::string f5 = writeScript("e2e_physics_f5.txt", "1 press F5\n2 release F5\n");
    ASSERT_TRUE(screenshot("e2e_physics_key", "--input-script=" + f5, 3, key));
    EXPECT_TRUE(showsFrameAxes(key));
    std::remove(f6.c_str());
    std::remove(f5.c_str());
}
