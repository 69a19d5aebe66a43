// The overlay's text layout without GL: pen movement over lines, glyph offsets, the indices of
// each quad, characters the font lacks, fonts without 'X', the 16-bit index limit, and the
// scratch keeping its reserve.

#include "render/passes/TextLayout.h"
#include "resources/FontDescription.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using Engine::FontGlyphMap;
using Engine::epriv::FALLBACK_LINE_HEIGHT;
using Engine::epriv::layOutText;
using Engine::epriv::MAX_TEXT_GLYPHS;
using Engine::epriv::TextLayoutResult;

namespace {

// 'X' is 10 high: lines are 17 apart. 'A' and 'B' are 6 x 8 and advance 7; 'C' hangs 2 below
// the line top and 1 right of the pen; 'N' reaches 1 left of the pen and 1 above the line top.
const char* const kFont = "char id=88 x=0 y=0 width=9 height=10 xoffset=0 yoffset=0 xadvance=10\n"
                          "char id=65 x=10 y=0 width=6 height=8 xoffset=0 yoffset=0 xadvance=7\n"
                          "char id=66 x=20 y=0 width=6 height=8 xoffset=0 yoffset=0 xadvance=7\n"
                          "char id=67 x=30 y=0 width=6 height=8 xoffset=1 yoffset=2 xadvance=7\n"
                          "char id=78 x=40 y=0 width=6 height=8 xoffset=-1 yoffset=-1 xadvance=7\n";

struct Scratch {
    std::vector<glm::vec3> points;
    std::vector<glm::vec2> uvs;
    std::vector<std::uint16_t> indices;

    TextLayoutResult layOut(const FontGlyphMap& glyphs, const std::string& text, float z = -0.5f) {
        return layOutText(glyphs, text, z, points, uvs, indices);
    }
    /// Bottom-left corner (corner 0) of quad q.
    [[nodiscard]] glm::vec3 corner(std::size_t q) const { return points.at(q * 4); }
};

FontGlyphMap font(const char* text = kFont) { return Engine::epriv::parseFontDescription(text, 64.0f, 16.0f); }

} // namespace

TEST(TextLayout, LineBreakStartsTheNextLineAtXZeroOneLineHeightDown) {
    const FontGlyphMap glyphs = font();
    Scratch s;
    const TextLayoutResult r = s.layOut(glyphs, "AB\nC");
    ASSERT_EQ(r.glyphs, 3u);
    ASSERT_EQ(s.points.size(), 12u);
    // A: pen (0, 0), its bottom at -(0 + 8); B: pen (7, 0); C: pen (0, 17), offset (1, 2).
    EXPECT_EQ(s.corner(0), glm::vec3(0, -8, -0.5f));
    EXPECT_EQ(s.points[1], glm::vec3(6, 0, -0.5f)); // A's top-right
    EXPECT_EQ(s.corner(1), glm::vec3(7, -8, -0.5f));
    EXPECT_EQ(s.corner(2), glm::vec3(1, -(2 + 8 + 17), -0.5f));
    EXPECT_EQ(s.points[9], glm::vec3(7, -(2 + 17), -0.5f)); // C's top-right
    // Its uvs are the glyph's own, corner for corner.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.uvs[8 + i], glyphs.at('C').uvs[i]);
}

TEST(TextLayout, EachQuadHasTheTwoTrianglesOfItsFourCorners) {
    Scratch s;
    s.layOut(font(), "ABA");
    const std::vector<std::uint16_t> expected = {0, 1, 2, 3, 1, 0, 4, 5, 6, 7, 5, 4, 8, 9, 10, 11, 9, 8};
    EXPECT_EQ(s.indices, expected);
}

TEST(TextLayout, NegativeOffsetsMoveTheGlyphLeftAndUp) {
    Scratch s;
    s.layOut(font(), "AN");
    // N at pen 7: one pixel left and one up of where a glyph without offsets would be.
    EXPECT_EQ(s.corner(1), glm::vec3(7 - 1, -(8 - 1), -0.5f));
}

TEST(TextLayout, CharactersWithoutAGlyphAreSkippedWithoutAdvancing) {
    Scratch s;
    const TextLayoutResult r = s.layOut(font(), std::string("A?\x01\xff") + '\0' + "B");
    EXPECT_EQ(r.glyphs, 2u);
    EXPECT_EQ(r.missingGlyphs, 3u); // '?', 1 and 255; byte 0 is not counted
    EXPECT_EQ(s.corner(1), glm::vec3(7, -8, -0.5f)); // B right after A
    EXPECT_EQ(s.indices.size(), 12u);
}

TEST(TextLayout, AFontWithoutXUsesTheFallbackLineHeight) {
    const FontGlyphMap glyphs = font("char id=65 width=6 height=8 xadvance=7\n");
    EXPECT_EQ(Engine::epriv::textLineHeight(glyphs), FALLBACK_LINE_HEIGHT);
    Scratch s;
    s.layOut(glyphs, "A\nA");
    EXPECT_EQ(s.corner(1), glm::vec3(0, -(8 + FALLBACK_LINE_HEIGHT), -0.5f));
}

TEST(TextLayout, AnEmptyTextOrAnEmptyFontGivesAnEmptyMesh) {
    Scratch s;
    s.layOut(font(), "AB"); // leftovers that must go
    EXPECT_EQ(s.layOut(font(), "").glyphs, 0u);
    EXPECT_TRUE(s.points.empty() && s.uvs.empty() && s.indices.empty());
    EXPECT_EQ(s.layOut(FontGlyphMap{}, "AB\nC").missingGlyphs, 3u);
    EXPECT_TRUE(s.points.empty() && s.uvs.empty() && s.indices.empty());
}

TEST(TextLayout, ALongTextIsCutAtTheGlyphsSixteenBitIndicesCanReach) {
    Scratch s;
    const std::string text = std::string(MAX_TEXT_GLYPHS - 1, 'A') + "\n" + "BAB";
    const TextLayoutResult r = s.layOut(font(), text);
    EXPECT_EQ(r.glyphs, MAX_TEXT_GLYPHS);
    EXPECT_EQ(r.cutGlyphs, 2u);
    ASSERT_EQ(s.points.size(), 4 * MAX_TEXT_GLYPHS);
    ASSERT_EQ(s.uvs.size(), 4 * MAX_TEXT_GLYPHS);
    ASSERT_EQ(s.indices.size(), 6 * MAX_TEXT_GLYPHS);
    // Every index names its own vertex: the last quad uses 65532..65535, nothing wraps to 0.
    EXPECT_EQ(*std::max_element(s.indices.begin(), s.indices.end()), 65535);
    const std::vector<std::uint16_t> lastQuad(s.indices.end() - 6, s.indices.end());
    EXPECT_EQ(lastQuad, (std::vector<std::uint16_t>{65532, 65533, 65534, 65535, 65533, 65532}));
    // The last glyph kept is the B that starts the second line.
    EXPECT_EQ(s.corner(MAX_TEXT_GLYPHS - 1), glm::vec3(0, -(8 + 17), -0.5f));
}

TEST(TextLayout, TheScratchKeepsItsReserve) {
    Scratch s;
    s.points.reserve(64);
    s.uvs.reserve(64);
    s.indices.reserve(96);
    const auto* points = s.points.data();
    const auto* uvs = s.uvs.data();
    const auto* indices = s.indices.data();
    for (const char* text : {"ABABABABABABABAB", "A", "", "AB\nAB"}) s.layOut(font(), text);
    EXPECT_EQ(s.points.data(), points);
    EXPECT_EQ(s.uvs.data(), uvs);
    EXPECT_EQ(s.indices.data(), indices);
}
