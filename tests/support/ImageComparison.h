#pragma once
// Comparing a rendered picture with a committed reference picture, per channel with a tolerance,
// and the difference image that shows where they part.

#include <SFML/Graphics/Image.hpp>

namespace Engine::test {

struct ImageComparison {
    /// Fraction of pixels whose every channel lies within the tolerance.
    double matchingFraction = 0.0;
    /// Black where the pictures agree, the absolute difference (times 4) where they do not.
    sf::Image difference;

    /// Fraction of the pixels of `picture` further than 8/255 from `background` in a channel.
    [[nodiscard]] static double differentFromBackgroundFraction(const sf::Image& picture, const sf::Color& background);
};

/// Compares two pictures of one size; `tolerance` is per channel, in 8-bit steps.
[[nodiscard]] ImageComparison compareImages(const sf::Image& actual, const sf::Image& expected, int tolerance);

} // namespace Engine::test
