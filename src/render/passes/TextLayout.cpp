/*
 * Walks the text once, moving a pen and appending one quad per drawn glyph to the caller's
 * vectors.
 */
#include "render/passes/TextLayout.h"

namespace Engine::epriv {

float textLineHeight(const FontGlyphMap& glyphs) {
    const auto x = glyphs.find(static_cast<unsigned char>('X'));
    if (x == glyphs.end()) return FALLBACK_LINE_HEIGHT;
    return static_cast<float>(x->second.height) + TEXT_LINE_GAP;
}

TextLayoutResult layOutText(const FontGlyphMap& glyphs, std::string_view text, float z,
                            std::vector<glm::vec3>& points, std::vector<glm::vec2>& uvs,
                            std::vector<std::uint16_t>& indices) {
    points.clear();
    uvs.clear();
    indices.clear();

    TextLayoutResult result;
    const float lineHeight = textLineHeight(glyphs);
    float penX = 0.0f;
    float penY = 0.0f;
    std::uint32_t n = 0;
    for (const char byte : text) {
        // Plain char may be signed; without this cast byte 0xE9 would be looked up as a negative
        // number instead of 233.
        const auto c = static_cast<unsigned char>(byte);
        if (c == '\n') {
            penX = 0.0f;
            penY += lineHeight;
            continue;
        }
        if (c == 0) continue;
        const auto found = glyphs.find(c);
        if (found == glyphs.end()) {
            ++result.missingGlyphs;
            continue;
        }
        // Tested after the lookup, so cutGlyphs leaves out bytes without a glyph; the loop runs on
        // to count the rest.
        if (result.glyphs == MAX_TEXT_GLYPHS) {
            ++result.cutGlyphs;
            continue;
        }
        const FontGlyph& g = found->second;
        // The last glyph allowed starts at n = 65532, so n + 3 = 65535 still fits 16 bits.
        for (const std::uint32_t index : {n, n + 1, n + 2, n + 3, n + 1, n})
            indices.push_back(static_cast<std::uint16_t>(index));
        const float left = penX + g.signedXOffset();
        // Counts downwards, hence the subtraction below: yoffset 2, height 10 and penY 17 put a
        // corner at y 0 to -29.
        const float down = g.signedYOffset() + static_cast<float>(g.height) + penY;
        for (const glm::vec3& corner : g.pts) points.emplace_back(corner.x + left, corner.y - down, z);
        for (const glm::vec2& uv : g.uvs) uvs.push_back(uv);
        n += 4;
        penX += static_cast<float>(g.xadvance);
        ++result.glyphs;
    }
    return result;
}

} // namespace Engine::epriv
