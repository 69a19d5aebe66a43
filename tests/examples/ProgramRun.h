#pragma once
// Running a built program as a user or a script would: its exit code and everything it printed,
// and the reading of its screenshots: the background from the corners, and how much of the
// picture's middle differs from it.

#include "support/ProcessRun.h"

#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/Rect.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace Viewer::test {

using ProgramRun = Engine::test::ProcessRun;

/// Runs `command` (a shell command line) in `folder`.
inline ProgramRun runProgram(const std::string& folder, const std::string& command) {
    return Engine::test::runInFolder(folder, command);
}

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

inline std::size_t linesContaining(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

inline int channelDistance(const sf::Color& a, const sf::Color& b) {
    return std::max({std::abs(int(a.r) - int(b.r)), std::abs(int(a.g) - int(b.g)), std::abs(int(a.b) - int(b.b))});
}

/// The colour of the top-left corner pixel when the four corner pixels agree within `tolerance`
/// (an empty background there), else magenta, which no test picture shows.
inline sf::Color cornerBackground(const sf::Image& picture, int tolerance = 4) {
    const sf::Vector2u s = picture.getSize();
    const sf::Color corners[4] = {picture.getPixel(0, 0), picture.getPixel(s.x - 1, 0), picture.getPixel(0, s.y - 1),
                                  picture.getPixel(s.x - 1, s.y - 1)};
    for (const sf::Color& c : corners)
        if (channelDistance(c, corners[0]) > tolerance) return sf::Color::Magenta;
    return corners[0];
}

/// The fraction of the pixels of the middle ninth of the picture (the middle third in width and
/// in height) further than `tolerance` from `reference`'s pixel at the same place, or from
/// `background` when `reference` is null.
inline double middleDifference(const sf::Image& picture, const sf::Color& background, const sf::Image* reference = nullptr,
                               int tolerance = 12) {
    const sf::Vector2u s = picture.getSize();
    if (s.x < 3 || s.y < 3 || (reference != nullptr && reference->getSize() != s)) return 0.0;
    std::size_t different = 0, all = 0;
    for (unsigned y = s.y / 3; y < 2 * s.y / 3; ++y)
        for (unsigned x = s.x / 3; x < 2 * s.x / 3; ++x, ++all) {
            const sf::Color other = reference ? reference->getPixel(x, y) : background;
            if (channelDistance(picture.getPixel(x, y), other) > tolerance) ++different;
        }
    return static_cast<double>(different) / static_cast<double>(all);
}

/// The fraction of the pixels of `area` further than `tolerance` apart in the two pictures.
inline double regionDifference(const sf::Image& a, const sf::Image& b, const sf::IntRect& area, int tolerance) {
    const sf::Vector2u s = a.getSize();
    if (b.getSize() != s || area.width <= 0 || area.height <= 0) return 1.0;
    std::size_t different = 0;
    for (int y = area.top; y < area.top + area.height; ++y)
        for (int x = area.left; x < area.left + area.width; ++x) {
            const auto px = static_cast<unsigned>(x), py = static_cast<unsigned>(y);
            if (px >= s.x || py >= s.y) continue;
            if (channelDistance(a.getPixel(px, py), b.getPixel(px, py)) > tolerance) ++different;
        }
    return static_cast<double>(different) / (static_cast<double>(area.width) * area.height);
}

/// The fraction of all pixels further than `tolerance` from `background`.
inline double coverage(const sf::Image& picture, const sf::Color& background, int tolerance = 12) {
    const sf::Vector2u s = picture.getSize();
    std::size_t different = 0;
    for (unsigned y = 0; y < s.y; ++y)
        for (unsigned x = 0; x < s.x; ++x)
            if (channelDistance(picture.getPixel(x, y), background) > tolerance) ++different;
    return s.x * s.y == 0 ? 0.0 : static_cast<double>(different) / (static_cast<double>(s.x) * s.y);
}

} // namespace Viewer::test
