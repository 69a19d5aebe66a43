#pragma once
// Shared helpers of the tests that run the built game: start it with arguments and an input
// script, collect its output and exit code, and measure the pictures it writes.

#include "support/ProcessRun.h"

#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/Rect.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace Game::test {

struct GameRun {
    int exitCode = -1;
    std::string output; ///< standard output and standard error, interleaved
    sf::Image picture;  ///< the screenshot, when one was asked for and written
};

inline std::string binaryDir() { return QUORVO_BINARY_DIR; }

/// Writes `text` as an input script in the build directory; returns its path.
inline std::string writeScript(const std::string& name, const std::string& text) {
    const std::string path = binaryDir() + "/" + name;
    std::ofstream(path) << text;
    return path;
}

/// Input script lines that hide the timing overlay in frame 1 (Alt+X), so that pictures do not
/// carry the measured times. Only the last key pressed in a frame counts as pressed once, so a
/// script's other keys go down from frame 2 on.
inline std::string hideOverlay() { return "1 press LAlt\n1 press X\n2 release X\n2 release LAlt\n"; }

/**
 * @brief Runs the game in `workingDirectory` (the build directory by default) with
 * --seed=1 --fixed-dt=0.0166 --frames=`frames`, the input script `script` (none when empty) and
 * `extra` arguments, and reads back its screenshot.
 */
inline GameRun playGame(unsigned frames, const std::string& script, const std::string& name,
                        const std::string& extra = "", const std::string& workingDirectory = binaryDir()) {
    std::string arguments = "console --seed=1 --fixed-dt=0.0166 --frames=" + std::to_string(frames);
    if (!script.empty()) arguments += " --input-script=" + writeScript(name + ".txt", script);
    const std::string shot = binaryDir() + "/" + name + ".png";
    std::remove(shot.c_str());
    arguments += " --screenshot=" + shot + " " + extra;

    const Engine::test::ProcessRun process =
        Engine::test::runInFolder(workingDirectory, "'" QUORVO_GAME_BINARY "' " + arguments);
    GameRun run;
    run.exitCode = process.exitCode;
    run.output = process.output;
    if (!run.picture.loadFromFile(shot)) run.picture = sf::Image();
    std::remove(shot.c_str());
    return run;
}

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

inline std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

/// The share of pixels of two equally sized pictures whose channels all differ by at most
/// `tolerance`; 0 when the sizes differ.
inline double matchingShare(const sf::Image& a, const sf::Image& b, int tolerance = 5) {
    if (a.getSize() != b.getSize() || a.getSize().x == 0) return 0.0;
    const std::uint8_t* pa = a.getPixelsPtr();
    const std::uint8_t* pb = b.getPixelsPtr();
    const std::size_t pixels = static_cast<std::size_t>(a.getSize().x) * a.getSize().y;
    std::size_t matching = 0;
    for (std::size_t i = 0; i < pixels; ++i) {
        bool same = true;
        for (int c = 0; c < 3; ++c) same = same && std::abs(int(pa[4 * i + c]) - int(pb[4 * i + c])) <= tolerance;
        matching += same ? 1 : 0;
    }
    return static_cast<double>(matching) / static_cast<double>(pixels);
}

/**
 * @brief The share of pixels in `area` that look like the ship's hull: grey (the channels within
 * 30 % of the brightest one) and neither black nor blown out (brightest channel 25 to 230). The
 * tunnel, ribbons and stars are strongly coloured or dark, so this share grows with the part of
 * the area the ship covers.
 */
inline double hullShare(const sf::Image& picture, const sf::IntRect& area) {
    std::size_t hull = 0;
    std::size_t total = 0;
    for (int y = area.top; y < area.top + area.height; ++y)
        for (int x = area.left; x < area.left + area.width; ++x) {
            const sf::Color c = picture.getPixel(static_cast<unsigned>(x), static_cast<unsigned>(y));
            const int high = std::max({c.r, c.g, c.b});
            const int low = std::min({c.r, c.g, c.b});
            hull += (high >= 25 && high <= 230 && 10 * (high - low) <= 3 * high) ? 1 : 0;
            ++total;
        }
    return total ? static_cast<double>(hull) / static_cast<double>(total) : 0.0;
}

/// The share of pixels whose brightest channel is above 40: 0 for a black frame.
inline double litShare(const sf::Image& picture) {
    const sf::Vector2u size = picture.getSize();
    if (size.x == 0) return 0.0;
    std::size_t lit = 0;
    for (unsigned y = 0; y < size.y; ++y)
        for (unsigned x = 0; x < size.x; ++x) {
            const sf::Color c = picture.getPixel(x, y);
            lit += std::max({c.r, c.g, c.b}) > 40 ? 1 : 0;
        }
    return static_cast<double>(lit) / (static_cast<double>(size.x) * size.y);
}

/// The lower half of a picture, where the followed ship sits.
inline sf::IntRect lowerHalf(const sf::Image& picture) {
    const sf::Vector2u s = picture.getSize();
    return {0, static_cast<int>(s.y / 2), static_cast<int>(s.x), static_cast<int>(s.y - s.y / 2)};
}

} // namespace Game::test
