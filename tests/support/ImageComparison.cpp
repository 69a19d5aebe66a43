/*
 * Measures how far two pictures agree, and how much of one stands out from a flat background. Both
 * go pixel by pixel through the same largest-channel distance and return a fraction of the
 * picture's area.
 */
#include "support/ImageComparison.h"

#include <algorithm>
#include <cstdlib>

namespace Engine::test {

namespace {
// Alpha is left out, so pixels that differ only in transparency have distance 0.
int channelDistance(const sf::Color& a, const sf::Color& b) {
    return std::max({std::abs(int(a.r) - int(b.r)), std::abs(int(a.g) - int(b.g)), std::abs(int(a.b) - int(b.b))});
}
} // namespace

ImageComparison compareImages(const sf::Image& actual, const sf::Image& expected, int tolerance) {
    ImageComparison result;
    const sf::Vector2u size = actual.getSize();
    // Unequal or empty sizes return a fraction of 0 with no difference image, which also keeps the
    // division below from a zero area.
    if (size != expected.getSize() || size.x == 0 || size.y == 0) return result;
    result.difference.create(size.x, size.y, sf::Color::Black);
    std::size_t matching = 0;
    for (unsigned y = 0; y < size.y; ++y)
        for (unsigned x = 0; x < size.x; ++x) {
            const sf::Color a = actual.getPixel(x, y);
            const sf::Color e = expected.getPixel(x, y);
            if (channelDistance(a, e) <= tolerance) {
                ++matching;
                continue;
            }
            // A difference of 10 shows as 40, and from 64 up it saturates at 255.
            const auto scaled = [](int d) { return static_cast<sf::Uint8>(std::min(255, std::abs(d) * 4)); };
            result.difference.setPixel(x, y, sf::Color(scaled(a.r - e.r), scaled(a.g - e.g), scaled(a.b - e.b)));
        }
    result.matchingFraction = static_cast<double>(matching) / (static_cast<double>(size.x) * size.y);
    return result;
}

double ImageComparison::differentFromBackgroundFraction(const sf::Image& picture, const sf::Color& background) {
    const sf::Vector2u size = picture.getSize();
    if (size.x == 0 || size.y == 0) return 0.0;
    std::size_t different = 0;
    for (unsigned y = 0; y < size.y; ++y)
        for (unsigned x = 0; x < size.x; ++x)
            if (channelDistance(picture.getPixel(x, y), background) > 8) ++different;
    return static_cast<double>(different) / (static_cast<double>(size.x) * size.y);
}

} // namespace Engine::test
