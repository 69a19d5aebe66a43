#pragma once
// TextLayout: turns a line of bytes into the triangles of the overlay's text mesh, from a font's
// precomputed glyph quads. No GL: the overlay pass uploads what this builds.
//
// A pen starts at (0, 0). A line break (byte 10) moves it back to x = 0 and one line height
// down; byte 0 does nothing; any other byte with a glyph appends the glyph's quad at the pen
// (moved right by its xoffset and down by its yoffset and height) and advances the pen by its
// xadvance. Coordinates are font pixels, y up, so lines run downwards from the start.
//
// The line height is the height of the font's 'X' plus 7 pixels. A byte the font has no glyph
// for is skipped (no quad, no advance), and a font without 'X' uses FALLBACK_LINE_HEIGHT. A text
// is cut after MAX_TEXT_GLYPHS glyphs, the most whose 4 corners each 16-bit indices can address.

#include "resources/FontGlyph.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Engine::epriv {

/// Glyphs of one text mesh: 4 vertices each, so the last index is 65535.
inline constexpr std::size_t MAX_TEXT_GLYPHS = 16384;
/// Pixels between the bottom of one line's 'X' and the top of the next line's.
inline constexpr float TEXT_LINE_GAP = 7.0f;
/// Line height of a font without 'X': that of a 16-pixel 'X'.
inline constexpr float FALLBACK_LINE_HEIGHT = 16.0f + TEXT_LINE_GAP;

/// Line height of a font: the height of its 'X' plus TEXT_LINE_GAP, or FALLBACK_LINE_HEIGHT.
[[nodiscard]] float textLineHeight(const FontGlyphMap& glyphs);

/// What one text laid out: the scratch vectors hold `glyphs` quads.
struct TextLayoutResult {
    std::size_t glyphs = 0;
    /// Bytes that had a glyph but were left out because the text reached MAX_TEXT_GLYPHS.
    std::size_t cutGlyphs = 0;
    /// Bytes other than line break and 0 that the font has no glyph for.
    std::size_t missingGlyphs = 0;
};

/**
 * @brief Empties the three vectors and lays `text` out into them: per glyph 4 positions (z on
 * every corner), 4 uvs and the 6 indices n, n+1, n+2, n+3, n+1, n of its two triangles.
 * The vectors keep their capacity: a text that fits what was reserved allocates nothing.
 */
TextLayoutResult layOutText(const FontGlyphMap& glyphs, std::string_view text, float z,
                            std::vector<glm::vec3>& points, std::vector<glm::vec2>& uvs,
                            std::vector<std::uint16_t>& indices);

} // namespace Engine::epriv
