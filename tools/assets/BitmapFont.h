#pragma once
// Rasterises a TrueType font into one page image and a text description in the BMFont format
// (info, common, page, chars and one char line per glyph), which the engine's Font reads.

#include <filesystem>
#include <string>

#include "Image.h"

namespace Engine::tools {

struct BitmapFontOptions {
    std::filesystem::path fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    std::string pageFile = "consolas.png"; ///< page file name written into the description
    float pixelHeight = 30.0f;             ///< ascent to descent, in pixels
    int pageWidth = 512;
    int pageHeight = 128;
    int firstChar = 32; ///< printable ASCII by default
    int lastChar = 126;
};

struct BitmapFont {
    std::string description; ///< the .fnt text, lines ending in "\n"
    Image page;              ///< white glyphs, coverage in alpha
};

/**
 * @brief Builds the font. False with a one-line reason when the font file cannot be read or the
 * glyphs do not fit on the page.
 */
bool generateBitmapFont(const BitmapFontOptions& options, BitmapFont& font, std::string& error);

} // namespace Engine::tools
