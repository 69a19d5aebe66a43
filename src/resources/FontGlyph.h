#pragma once
// FontGlyph: one glyph of a bitmap font as its description gives it (one "char" line), with the
// quad the text layout places: four corners in font pixels and their texture coordinates on the
// font's page. No GL; shared by the description parser, the Font and the overlay's text layout.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <unordered_map>

namespace Engine {

struct FontGlyph {
    // As read from the description (0 when its line lacks the key). The offsets keep the bit
    // pattern of the number read, so a negative offset reads back through `signedXOffset`.
    std::uint32_t id = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t xoffset = 0;
    std::uint32_t yoffset = 0;
    std::uint32_t xadvance = 0;

    /// Corners in font pixels: (0, 0), (width, height), (0, height), (width, 0).
    std::array<glm::vec3, 4> pts{};
    /// Page coordinates of the corners, in the same order: (uLeft, vBottom), (uRight, vTop),
    /// (uLeft, vTop), (uRight, vBottom); v counts down from the top row of the page image.
    std::array<glm::vec2, 4> uvs{};

    /// The offsets as the signed numbers the description wrote (BMFont offsets may be negative).
    [[nodiscard]] float signedXOffset() const { return static_cast<float>(static_cast<std::int32_t>(xoffset)); }
    [[nodiscard]] float signedYOffset() const { return static_cast<float>(static_cast<std::int32_t>(yoffset)); }

    /**
     * @brief Fills `pts` and `uvs` from the glyph's rectangle on a page of the given size.
     * uLeft = x / pageWidth, uRight = uLeft + width / pageWidth, vTop = y / pageHeight,
     * vBottom = vTop + height / pageHeight. A page side of 0 (a page that could not be read)
     * gives coordinates of 0 along that side instead of infinities.
     */
    void buildQuad(float pageWidth, float pageHeight) {
        const auto w = static_cast<float>(width);
        const auto h = static_cast<float>(height);
        pts = {glm::vec3(0.0f, 0.0f, 0.0f), glm::vec3(w, h, 0.0f), glm::vec3(0.0f, h, 0.0f), glm::vec3(w, 0.0f, 0.0f)};
        const float uLeft = pageWidth > 0.0f ? static_cast<float>(x) / pageWidth : 0.0f;
        const float uRight = pageWidth > 0.0f ? uLeft + w / pageWidth : 0.0f;
        const float vTop = pageHeight > 0.0f ? static_cast<float>(y) / pageHeight : 0.0f;
        const float vBottom = pageHeight > 0.0f ? vTop + h / pageHeight : 0.0f;
        uvs = {glm::vec2(uLeft, vBottom), glm::vec2(uRight, vTop), glm::vec2(uLeft, vTop), glm::vec2(uRight, vBottom)};
    }
};

/// A font's glyphs by character code (the glyph id taken as an unsigned char).
using FontGlyphMap = std::unordered_map<unsigned char, FontGlyph>;

} // namespace Engine
