/*
 * Generates a bitmap font in memory and checks that its text description and its page image agree,
 * then applies the same reading to the font files baked by the build. The description goes through
 * parseGlyphs, which gives a map from character to Glyph, and the tests use those rectangles to
 * look up texels on the page. The last two tests give the generator options it cannot satisfy and
 * look for the cause in the error text.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "BitmapFont.h"
#include "ToolTestSupport.h"

using namespace Engine::tools;

namespace {

// The font description as the engine's Font reads it: only lines starting with "char ", split at
// single blanks into key=value pieces, the eight glyph keys converted with std::stoi; the first
// glyph of an id wins.
struct Glyph {
    // A key missing from the line leaves its field at zero, so a glyph without an advance fails
    // the xadvance check below.
    unsigned id = 0, x = 0, y = 0, width = 0, height = 0, xoffset = 0, yoffset = 0, xadvance = 0;
};

std::map<unsigned char, Glyph> parseGlyphs(const std::string& text) {
    std::map<unsigned char, Glyph> glyphs;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line, '\n')) {
        // The blank in the prefix matters: a "chars count=95" line differs at the fifth character
        // and is skipped.
        if (line.compare(0, 5, "char ") != 0) continue;
        Glyph g;
        std::size_t start = 0;
        // The last piece has no blank after it, so end becomes line.size() and start moves one
        // past it, which ends the loop. For "char id=88" the pieces are "char" (0 to 4, no equals
        // sign, skipped) and "id=88" (5 to 10), then start is 11.
        while (start <= line.size()) {
            const std::size_t end = std::min(line.find(' ', start), line.size());
            const std::string piece = line.substr(start, end - start);
            start = end + 1;
            const std::size_t eq = piece.find('=');
            if (eq == std::string::npos) continue;
            const std::string key = piece.substr(0, eq), value = piece.substr(eq + 1);
            const std::map<std::string, unsigned*> fields = {{"id", &g.id}, {"x", &g.x}, {"y", &g.y},
                {"width", &g.width}, {"height", &g.height}, {"xoffset", &g.xoffset}, {"yoffset", &g.yoffset},
                {"xadvance", &g.xadvance}};
            auto it = fields.find(key);
            // Only known keys reach std::stoi, which throws on text that is not a number. A
            // negative value would wrap to a huge unsigned one.
            if (it != fields.end()) *it->second = static_cast<unsigned>(std::stoi(value));
        }
        // emplace leaves an existing entry alone, which is what makes the first glyph of an id
        // win.
        glyphs.emplace(static_cast<unsigned char>(g.id), g);
    }
    return glyphs;
}

} // namespace

TEST(BitmapFont, GeneratedDescriptionParsesByTheFontRules) {
    BitmapFont font;
    std::string error;
    ASSERT_TRUE(generateBitmapFont(BitmapFontOptions{}, font, error)) << error;
    const auto glyphs = parseGlyphs(font.description);
    EXPECT_EQ(glyphs.size(), 95u); // printable ASCII
    ASSERT_TRUE(glyphs.count('X'));
    const Glyph x = glyphs.at('X');
    EXPECT_GT(x.width, 5u);
    EXPECT_GT(x.height, 10u);
    // Every glyph lies on the page and its pixels carry coverage.
    for (const auto& [c, g] : glyphs) {
        SCOPED_TRACE(static_cast<int>(c));
        // x + width is one past the last column, so a glyph may end exactly at the page border.
        EXPECT_LE(g.x + g.width, static_cast<unsigned>(font.page.width));
        EXPECT_LE(g.y + g.height, static_cast<unsigned>(font.page.height));
        EXPECT_GT(g.xadvance, 0u);
    }
    float coverage = 0.0f;
    for (unsigned yy = x.y; yy < x.y + x.height; ++yy)
        for (unsigned xx = x.x; xx < x.x + x.width; ++xx)
            coverage += font.page.at(static_cast<int>(xx), static_cast<int>(yy)).a;
    // The mean alpha over the rectangle of X must exceed 0.15: a 10 x 20 glyph needs a sum above
    // 30.
    EXPECT_GT(coverage, static_cast<float>(x.width * x.height) * 0.15f);
    // A monospaced font: every advance is the same.
    EXPECT_EQ(glyphs.at('i').xadvance, glyphs.at('W').xadvance);
    EXPECT_NE(font.description.find("page id=0 file=\"consolas.png\""), std::string::npos);
    EXPECT_EQ(font.description.find('\r'), std::string::npos);
    // The engine reads every value as an unsigned number.
    EXPECT_EQ(font.description.find("=-"), std::string::npos);
}

TEST(BitmapFont, BakedFontAndPageAgree) {
    const std::filesystem::path fonts = std::filesystem::path(QUORVO_BINARY_DIR) / "data/Fonts";
    const std::vector<std::uint8_t> bytes = Engine::test::readBytes(fonts / "consolas.fnt");
    ASSERT_FALSE(bytes.empty()) << "the build bakes data/Fonts/consolas.fnt";
    const auto glyphs = parseGlyphs(std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(glyphs.count('X'));
    Image page;
    std::string error;
    ASSERT_TRUE(readPng(fonts / "consolas.png", page, error)) << error;
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("scaleW=" + std::to_string(page.width)), std::string::npos);
    EXPECT_NE(text.find("scaleH=" + std::to_string(page.height)), std::string::npos);
    // White glyphs: colour is white everywhere, the shape is in alpha.
    EXPECT_EQ(page.at(0, 0), glm::vec4(1, 1, 1, 0));
}

TEST(BitmapFont, MissingFontFileIsReported) {
    BitmapFontOptions options;
    options.fontFile = "/nonexistent/font.ttf";
    BitmapFont font;
    std::string error;
    EXPECT_FALSE(generateBitmapFont(options, font, error));
    EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);
}

TEST(BitmapFont, TooSmallAPageIsReported) {
    BitmapFontOptions options;
    // 64 x 64 texels leave about 43 for each of the 95 glyphs, less than the X of the default size
    // takes.
    options.pageWidth = 64;
    options.pageHeight = 64;
    BitmapFont font;
    std::string error;
    EXPECT_FALSE(generateBitmapFont(options, font, error));
    EXPECT_NE(error.find("do not fit"), std::string::npos);
}
