/*
 * Turns a range of characters from a TrueType file into a white-on-transparent page image and a
 * matching text description. The glyphs are placed left to right in rows as tall as their tallest
 * glyph, and each placement yields both the pixels and one char line. The char lines gather in
 * their own stream because the header lines before them need the final count. font.description is
 * set only on success, while font.page is replaced as soon as the font has been opened.
 */
#include "BitmapFont.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

namespace Engine::tools {

bool generateBitmapFont(const BitmapFontOptions& options, BitmapFont& font, std::string& error) {
    std::ifstream in(options.fontFile, std::ios::binary);
    if (!in) {
        error = "cannot read font " + options.fontFile.string();
        return false;
    }
    // info keeps a pointer into this buffer rather than a copy, so ttf must outlive every stbtt
    // call below.
    const std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    stbtt_fontinfo info;
    if (ttf.empty() || !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
        error = "not a TrueType font: " + options.fontFile.string();
        return false;
    }
    const float scale = stbtt_ScaleForPixelHeight(&info, options.pixelHeight);
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
    const int base = static_cast<int>(std::lround(static_cast<float>(ascent) * scale));
    // descent is negative in font units, so subtracting it adds the part below the baseline.
    const int lineHeight = static_cast<int>(std::lround(static_cast<float>(ascent - descent + lineGap) * scale));

    // Every pixel starts white with zero alpha and only alpha is written later, so filtering at
    // glyph edges blends no dark colour in.
    font.page = Image(options.pageWidth, options.pageHeight, glm::vec4(1.0f, 1.0f, 1.0f, 0.0f));
    std::ostringstream chars;
    const int padding = 2;
    int penX = padding, penY = padding, rowHeight = 0, count = 0;
    for (int c = options.firstChar; c <= options.lastChar; ++c) {
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&info, c, &advance, &bearing);
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetCodepointBitmapBox(&info, c, scale, scale, &x0, &y0, &x1, &y1);
        const int w = x1 - x0, h = y1 - y0;
        // Starts a new row when the glyph and its right margin would cross the edge. On a
        // 512-pixel page a 16-pixel glyph fits up to penX 494, since 494 + 16 + 2 = 512.
        if (penX + w + padding > options.pageWidth) {
            penX = padding;
            penY += rowHeight + padding;
            rowHeight = 0;
        }
        if (penY + h + padding > options.pageHeight) {
            error = "glyphs do not fit on a " + std::to_string(options.pageWidth) + "x" +
                    std::to_string(options.pageHeight) + " page";
            return false;
        }
        // A character without an outline, such as the space, has an empty box: nothing is drawn,
        // but its char line is still written because the text needs its advance.
        if (w > 0 && h > 0) {
            std::vector<unsigned char> coverage(static_cast<std::size_t>(w * h));
            // The stride equals w, so the rows are packed tightly and pixel (x, y) lies at y * w +
            // x.
            stbtt_MakeCodepointBitmap(&info, coverage.data(), w, h, w, scale, scale, c);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    font.page.at(penX + x, penY + y).a = coverage[static_cast<std::size_t>(y * w + x)] / 255.0f;
        }
        // The engine reads the offsets as unsigned numbers: a glyph reaching left of the pen or
        // above the line moves by that pixel or two instead of storing a negative offset.
        const int xoffset = std::max(0, x0), yoffset = std::max(0, base + y0);
        chars << "char id=" << c << " x=" << (w > 0 ? penX : 0) << " y=" << (h > 0 ? penY : 0) << " width=" << w
              << " height=" << h << " xoffset=" << xoffset << " yoffset=" << yoffset
              << " xadvance=" << std::lround(static_cast<float>(advance) * scale) << " page=0 chnl=15\n";
        ++count;
        if (w > 0) penX += w + padding;
        rowHeight = std::max(rowHeight, h);
    }
    std::ostringstream fnt;
    fnt << "info face=\"DejaVu Sans Mono\" size=" << std::lround(options.pixelHeight)
        << " bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing="
        << padding << "," << padding << " outline=0\n";
    fnt << "common lineHeight=" << lineHeight << " base=" << base << " scaleW=" << options.pageWidth
        << " scaleH=" << options.pageHeight << " pages=1 packed=0 alphaChnl=0 redChnl=4 greenChnl=4 blueChnl=4\n";
    fnt << "page id=0 file=\"" << options.pageFile << "\"\n";
    fnt << "chars count=" << count << "\n";
    fnt << chars.str();
    font.description = fnt.str();
    return true;
}

} // namespace Engine::tools
