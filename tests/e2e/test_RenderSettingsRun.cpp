// The render-setting keys and the timing report on the real game: short scripted runs with a
// fixed frame time and seed (so that two runs draw the same scene, up to a few hundred pixels at the
// far end of the tunnel), each ending in a screenshot. A frame takes a few hundred milliseconds or
// more on llvmpipe, so every run is three or four frames long.
#include "support/ProcessRun.h"

#include <SFML/Graphics/Image.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr unsigned WIDTH = 1024;
constexpr unsigned HEIGHT = 768;

struct Played {
    int exitCode = -1;
    std::string output;
    sf::Image picture;
};

/// Runs the game for `frames` frames with the input script `script` (one event a line) and
/// returns the last frame's picture.
Played runGame(const std::string& name, int frames, const std::string& script, const std::string& options = "") {
    const std::string dir = QUORVO_BINARY_DIR;
    const std::string scriptPath = dir + "/e2e_" + name + ".txt";
    const std::string shot = dir + "/e2e_" + name + ".png";
    std::ofstream(scriptPath) << script;
    std::remove(shot.c_str());
    const Engine::test::ProcessRun process = Engine::test::runInFolder(
        dir, "'" QUORVO_GAME_BINARY "' --frames=" + std::to_string(frames) + " --fixed-dt=0.0166 --seed=7 --input-script=" +
                 scriptPath + " --screenshot=" + shot + (options.empty() ? "" : " " + options));
    Played run;
    run.exitCode = process.exitCode;
    run.output = process.output;
    if (!run.picture.loadFromFile(shot)) run.picture.create(1, 1);
    if (std::getenv("QUORVO_KEEP_E2E_PICTURES") == nullptr) std::remove(shot.c_str());
    std::remove(scriptPath.c_str());
    return run;
}

int channelDifference(const sf::Color& a, const sf::Color& b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

/// Pixels of `a` and `b` that differ by more than `tolerance` in some channel.
int differingPixels(const sf::Image& a, const sf::Image& b, int tolerance = 0) {
    int count = 0;
    for (unsigned y = 0; y < HEIGHT; ++y)
        for (unsigned x = 0; x < WIDTH; ++x)
            if (channelDifference(a.getPixel(x, y), b.getPixel(x, y)) > tolerance) ++count;
    return count;
}

/// Whether every pixel within 2 of (x, y) has the colour of (x, y), within 1 per channel.
bool flatAround(const sf::Image& image, unsigned x, unsigned y) {
    const sf::Color centre = image.getPixel(x, y);
    for (unsigned ny = y - 2; ny <= y + 2; ++ny)
        for (unsigned nx = x - 2; nx <= x + 2; ++nx)
            if (channelDifference(image.getPixel(nx, ny), centre) > 1) return false;
    return true;
}

/// The report's yellow: strong red and green, little blue.
bool yellow(const sf::Color& c) { return c.r > 200 && c.g > 200 && c.b < 120; }

/// The frame bars' green (on the report's dark panel).
bool green(const sf::Color& c) { return c.g > 180 && c.r < 150 && c.b < 150; }
/// The scale's cyan (on the panel).
bool cyan(const sf::Color& c) { return c.g > 180 && c.b > 200 && c.r < 120; }

/// Pixels of `image` in columns [x0, x1) and rows [y0, y1) (from the top) that `is` accepts.
template <class Is> int pixelsIn(const sf::Image& image, unsigned x0, unsigned x1, unsigned y0, unsigned y1, Is is) {
    int count = 0;
    for (unsigned y = y0; y < y1; ++y)
        for (unsigned x = x0; x < x1; ++x)
            if (is(image.getPixel(x, y))) ++count;
    return count;
}

/// The top-left corner where the report stands: 400 x 200 pixels (rows from the top).
int yellowPixelsTopLeft(const sf::Image& image) {
    int count = 0;
    for (unsigned y = 0; y < 200; ++y)
        for (unsigned x = 0; x < 400; ++x)
            if (yellow(image.getPixel(x, y))) ++count;
    return count;
}

/// Runs of rows of the top-left corner that hold yellow pixels: one per line of text.
std::vector<std::pair<unsigned, unsigned>> yellowBands(const sf::Image& image) {
    std::vector<std::pair<unsigned, unsigned>> bands;
    bool inBand = false;
    for (unsigned y = 0; y < 200; ++y) {
        bool any = false;
        for (unsigned x = 0; x < 400 && !any; ++x) any = yellow(image.getPixel(x, y));
        if (any && !inBand) bands.emplace_back(y, y);
        if (any) bands.back().second = y;
        inBand = any;
    }
    return bands;
}

std::string press(int frame, const std::string& key) {
    return std::to_string(frame) + " press " + key + "\n" + std::to_string(frame + 1) + " release " + key + "\n";
}

} // namespace

TEST(RenderSettingsRun, F7F8F9SwitchTheAntiAliasingAndF8TwiceKeepsSMAA) {
    const Played none = runGame("aa_none", 3, press(1, "F7"));
    const Played smaa = runGame("aa_smaa", 3, press(1, "F8"));
    const Played fxaa = runGame("aa_fxaa", 3, press(1, "F9"));
    const Played smaaTwice = runGame("aa_smaa_twice", 3, press(1, "F8") + press(2, "F8"));
    for (const Played* run : {&none, &smaa, &fxaa, &smaaTwice}) {
        ASSERT_EQ(run->exitCode, 0) << run->output;
        ASSERT_EQ(run->picture.getSize(), sf::Vector2u(WIDTH, HEIGHT)) << run->output;
    }

    // Each filter changes the picture along its edges, and differently from the other.
    const int smaaChanged = differingPixels(none.picture, smaa.picture, 2);
    const int fxaaChanged = differingPixels(none.picture, fxaa.picture, 2);
    EXPECT_GT(smaaChanged, 5000);
    EXPECT_GT(fxaaChanged, 5000);
    EXPECT_GT(differingPixels(smaa.picture, fxaa.picture, 2), 5000);
    // Where the picture is flat neither changes anything (one step of 8-bit rounding allowed).
    int flat = 0, smaaFlatChanged = 0, fxaaFlatChanged = 0;
    for (unsigned y = 2; y < HEIGHT - 2; ++y)
        for (unsigned x = 2; x < WIDTH - 2; ++x) {
            if (!flatAround(none.picture, x, y)) continue;
            ++flat;
            if (channelDifference(none.picture.getPixel(x, y), smaa.picture.getPixel(x, y)) > 1) ++smaaFlatChanged;
            if (channelDifference(none.picture.getPixel(x, y), fxaa.picture.getPixel(x, y)) > 1) ++fxaaFlatChanged;
        }
    EXPECT_GT(flat, static_cast<int>(WIDTH * HEIGHT) / 10);
    EXPECT_LT(smaaFlatChanged, flat / 200) << "of " << flat << " flat pixels";
    EXPECT_LT(fxaaFlatChanged, flat / 200) << "of " << flat << " flat pixels";

    // F8 a second time leaves SMAA on: the same picture, but for the far end of the tunnel, which
    // is not drawn exactly alike from run to run (a few hundred pixels).
    EXPECT_LT(differingPixels(smaa.picture, smaaTwice.picture, 2), smaaChanged / 20);
}

TEST(RenderSettingsRun, F10SwitchesSSAOOff) {
    const Played with = runGame("ssao_on", 3, "");
    const Played without = runGame("ssao_off", 3, press(1, "F10"));
    ASSERT_EQ(with.exitCode, 0) << with.output;
    ASSERT_EQ(without.exitCode, 0) << without.output;
    // Occlusion only darkens ambient light where surfaces meet: a small part of the picture.
    const int changed = differingPixels(with.picture, without.picture, 2);
    EXPECT_GT(changed, 200);
    EXPECT_LT(changed, static_cast<int>(WIDTH * HEIGHT) / 20);
    int darkerWithSSAO = 0;
    for (unsigned y = 0; y < HEIGHT; ++y)
        for (unsigned x = 0; x < WIDTH; ++x) {
            const sf::Color a = with.picture.getPixel(x, y);
            const sf::Color b = without.picture.getPixel(x, y);
            if (channelDifference(a, b) > 2 && a.r + a.g + a.b < b.r + b.g + b.b) ++darkerWithSSAO;
        }
    // Most of them darker with it (FXAA follows the changed contrast either way).
    EXPECT_GT(darkerWithSSAO, changed * 3 / 4);
}

TEST(RenderSettingsRun, AltXHidesAndShowsTheTimingReportBuiltEveryFourthFrame) {
    const Played third = runGame("report_frame3", 3, "");
    const Played fourth = runGame("report_frame4", 4, "");
    const std::string altX = "1 press LAlt\n2 press X\n3 release X\n";
    const Played hidden = runGame("report_hidden", 4, altX + "4 release LAlt\n");
    const Played shownAgain = runGame("report_shown_again", 4, altX + "3 press X\n4 release X\n4 release LAlt\n");
    for (const Played* run : {&third, &fourth, &hidden, &shownAgain}) ASSERT_EQ(run->exitCode, 0) << run->output;

    // The report is first built on the fourth frame: before it the corner shows no text.
    EXPECT_LT(yellowPixelsTopLeft(third.picture), 100);
    const int text = yellowPixelsTopLeft(fourth.picture);
    EXPECT_GT(text, 2000);
    // Seven lines: update, physics, sounds, render, display and delta times, and the rate.
    const auto bands = yellowBands(fourth.picture);
    EXPECT_EQ(bands.size(), 7u);
    if (!bands.empty()) {
        EXPECT_LE(bands.front().first, 20u) << "the first line hangs from 10 below the top";
    }
    // Alt+X hides it; a second Alt+X shows it again.
    EXPECT_LT(yellowPixelsTopLeft(hidden.picture), 100);
    EXPECT_GT(yellowPixelsTopLeft(shownAgain.picture), 2000);
    EXPECT_EQ(yellowBands(shownAgain.picture).size(), 7u);
}

TEST(RenderSettingsRun, TheReportDrawsTheFrameTimesAsBarsUnderItWithTheRenderScale) {
    const Played full = runGame("report_bars", 4, "");
    const Played scaled = runGame("report_bars_scaled", 4, "", "--render-scale=0.75");
    for (const Played* run : {&full, &scaled}) ASSERT_EQ(run->exitCode, 0) << run->output;

    for (const Played* run : {&full, &scaled}) {
        const auto bands = yellowBands(run->picture);
        ASSERT_EQ(bands.size(), 7u);
        // Under the text: one bar for each of the three frames finished before the last, two
        // pixels wide, at the right end of the 360 pixels the last 120 frames take from x = 10.
        const unsigned below = bands.back().second + 1;
        std::vector<unsigned> columns;
        for (unsigned x = 0; x < 400; ++x)
            if (pixelsIn(run->picture, x, x + 1, below, below + 80, green) > 0) columns.push_back(x);
        EXPECT_EQ(columns.size(), 6u);
        for (const unsigned x : columns) {
            EXPECT_GE(x, 370u - 9u);
            EXPECT_LT(x, 370u);
        }
    }
    // The scale beside the bars when it is not 1.
    const unsigned below = yellowBands(full.picture).back().second + 1;
    EXPECT_LT(pixelsIn(full.picture, 372, 490, below, below + 80, cyan), 5);
    EXPECT_GT(pixelsIn(scaled.picture, 372, 490, below, below + 80, cyan), 100);
}

TEST(RenderSettingsRun, F11DrawsEachPassAsABarBesideItsTime) {
    const Played without = runGame("pass_bars_off", 12, "");
    const Played with = runGame("pass_bars", 12, press(1, "F11"));
    for (const Played* run : {&without, &with}) ASSERT_EQ(run->exitCode, 0) << run->output;
    // Runs of rows with green to the right of the pass table's text (which ends before x = 600
    // at this size): one bar per pass the profiler has timed, at least geometry, sky, stencil,
    // lighting, final, FXAA and the overlay.
    const auto barBands = [](const sf::Image& picture) {
        int bands = 0;
        bool inBand = false;
        for (unsigned y = 150; y < 420; ++y) {
            const bool any = pixelsIn(picture, 560, 800, y, y + 1, green) > 0;
            if (any && !inBand) ++bands;
            inBand = any;
        }
        return bands;
    };
    EXPECT_EQ(barBands(without.picture), 0);
    EXPECT_GE(barBands(with.picture), 7);
}
