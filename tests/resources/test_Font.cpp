// Font loading with a real page texture: the page file name, glyph coordinates against the
// page's size, the load line, registration of the page, a file with Windows line ends, a missing
// description (one line, no exception, an unloaded font), a missing page, and faulty descriptions
// (empty, cut short of their glyph count, a bad value): one line each, and the glyphs before it.

#include "core/EventManager.h"
#include "resources/Font.h"
#include "resources/FontTestSupport.h"
#include "resources/ResourceManager.h"
#include "resources/Texture.h"
#include "support/CaptureStdout.h"
#include "support/GLContext.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using Engine::Font;
using Engine::test::CaptureStdout;
using Engine::test::FontFolder;

namespace {

// Splits captured output so tests can count and compare printed lines. getline drops each "\n",
// and a newline at the very end adds no empty entry, so "a\nb\n" gives two strings and empty text
// gives none. A "\r" would stay in its string and make a comparison fail.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Leaves the page image as writePage made it: these tests look at the page's size, name and
// format, not at its pixels.
void noPaint(sf::Image&) {}

class FontTest : public Engine::test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // A fatal assertion inside the base SetUp returns from that function only, so its result
        // has to be asked for here before the set-up goes on.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(folder.ok());
    }

    // googletest builds a new fixture object for each test, so the pages and descriptions written
    // by one test belong to its own folder object.
    FontFolder folder;
};

} // namespace

TEST(FontPageFile, IsThePathWithPngForItsLastExtension) {
    struct Case {
        const char* file;
        const char* page;
    };
    const Case cases[] = {
        {"data/Fonts/consolas.fnt", "data/Fonts/consolas.png"},
        {"font.v2.fnt", "font.v2.png"},
        {"data.d/font", "data.png"}, // the last "." of the whole path
        {"font", "font"},
    };
    for (const Case& c : cases) EXPECT_EQ(Font::pageFileFor(c.file), c.page) << c.file;
}

TEST_F(FontTest, GlyphsAreMeasuredAgainstThePageAndTheFontIsLoaded) {
    const std::string page = folder.writePage("mono.png", 256, 128, noPaint);
    // The second glyph line has its keys in another order, extra spaces, and no page or offsets:
    // values must be found by key, not by position.
    const std::string file =
        folder.write("mono.fnt", "info face=\"Mono\"\r\nchars count=2\r\n"
                                 "char id=65 x=10 y=20 width=8 height=16 xoffset=0 yoffset=3 xadvance=9 page=0\r\n"
                                 "char id=66   xadvance=9 width=4 height=4 x=100 y=100\r\n");
    // Starts before the font is built, so the text compared at the end of the test holds the load
    // lines and nothing printed earlier.
    CaptureStdout out;
    const Font font(file);
    EXPECT_TRUE(font.isLoaded());
    EXPECT_EQ(font.name(), file);
    ASSERT_NE(font.pageTexture(), nullptr);
    EXPECT_EQ(font.pageTexture()->name(), page);
    EXPECT_EQ(font.pageTexture()->width(), 256);
    EXPECT_EQ(font.pageTexture()->height(), 128);
    EXPECT_EQ(font.pageTexture()->images().front().internalFormat, GL_SRGB8_ALPHA8);
    EXPECT_FALSE(font.pageTexture()->mipmapped());

    ASSERT_EQ(font.glyphs().size(), 2u);
    const Engine::FontGlyph* a = font.glyph('A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->yoffset, 3u);
    EXPECT_EQ(a->xadvance, 9u); // the "\r" of the line end does not reach the value
    // Corner 0 is the glyph's left edge and its lower edge in the page, where y grows downwards: x
    // = 10, y = 20 + 16 = 36. Corner 1 is the right and upper edge: x = 10 + 8 = 18, y = 20. Each
    // is then divided by the page's 256 or 128.
    EXPECT_FLOAT_EQ(a->uvs[0].x, 10.0f / 256);
    EXPECT_FLOAT_EQ(a->uvs[0].y, 36.0f / 128);
    EXPECT_FLOAT_EQ(a->uvs[1].x, 18.0f / 256);
    EXPECT_FLOAT_EQ(a->uvs[1].y, 20.0f / 128);
    // The same corner as uvs[1], as a position: width and height in pixels, without the yoffset of
    // 3.
    EXPECT_EQ(a->pts[1], glm::vec3(8, 16, 0));
    EXPECT_EQ(font.glyph('B')->x, 100u);
    EXPECT_EQ(font.glyph('C'), nullptr);

    // The page is loaded while the font is being built, so its line comes first. The font's own
    // line has nothing before the colon.
    const std::vector<std::string> expected = {"(Texture) : " + page + " - loaded.", ": " + file + " - loaded."};
    EXPECT_EQ(lines(out.text()), expected);
}

TEST_F(FontTest, ThePageIsRegisteredAsATextureWhenAResourceManagerExists) {
    CaptureStdout quiet; // outlives the manager, whose end unloads the page
    Engine::epriv::EventManager events;
    Engine::ResourceManager resources;
    const std::string page = folder.writePage("reg.png", 16, 16, noPaint);
    const Font font(folder.write("reg.fnt", "char id=65 width=1\n"));
    // Comparing pointers shows that the font uses the registered texture itself, found under the
    // page's file name, and not a second copy of it.
    EXPECT_EQ(resources.getTexture(page), font.pageTexture());
}

TEST_F(FontTest, AMissingDescriptionPrintsOneLineAndLeavesTheFontUnloaded) {
    const std::string file = folder.file("absent.fnt");
    folder.writePage("absent.png", 16, 16, noPaint); // even with its page present
    CaptureStdout out;
    // Held by pointer so that the construction can stand inside ASSERT_NO_THROW and the font still
    // be examined after it.
    std::unique_ptr<Font> font;
    ASSERT_NO_THROW(font = std::make_unique<Font>(file));
    EXPECT_FALSE(font->isLoaded());
    EXPECT_TRUE(font->glyphs().empty());
    EXPECT_EQ(font->pageTexture(), nullptr);
    const std::vector<std::string> printed = lines(out.text());
    ASSERT_EQ(printed.size(), 1u) << out.text();
    // rfind with position 0 tests for a prefix. The reason that follows the last colon is left
    // open.
    EXPECT_EQ(printed[0].rfind("(Font) " + file + ": the font description cannot be read: ", 0), 0u) << printed[0];
}

TEST_F(FontTest, AMissingPageLeavesAnEmptyTextureAndZeroCoordinates) {
    CaptureStdout out;
    const Font font(folder.write("nopage.fnt", "char id=65 x=4 y=4 width=8 height=8\n"));
    EXPECT_TRUE(font.isLoaded());
    ASSERT_NE(font.pageTexture(), nullptr);
    EXPECT_EQ(font.pageTexture()->width(), 0);
    ASSERT_NE(font.glyph('A'), nullptr);
    // The missing page has width 0, so a plain 4 / 0 would give infinity; the coordinates are
    // expected to be exactly zero instead.
    for (const glm::vec2& uv : font.glyph('A')->uvs) EXPECT_EQ(uv, glm::vec2(0.0f));
    EXPECT_NE(out.text().find(Font::pageFileFor(folder.file("nopage.fnt"))), std::string::npos) << out.text();
}

TEST_F(FontTest, AFaultyDescriptionPrintsOneLineAndKeepsTheGlyphsBeforeTheFault) {
    // In "bad" the first glyph is complete before "left" fails to convert, so one glyph stays. In
    // "big" the width is 2^32, one more than 32 bits hold, and its glyph is not kept. In "cut"
    // each line is good, but 2 glyphs stand against the 3 announced.
    const struct {
        const char* name;
        std::string text;
        std::string line; ///< the fault and the glyph count, after "(Font) <file>: "
        std::size_t glyphs;
    } cases[] = {
        {"empty", "", "the description is empty; the font has 0 glyphs.", 0},
        {"bad", "char id=65 x=0\nchar id=66 x=left\n",
         "line 2 holds a value that is not a number (invalid stoi argument); the font has 1 glyph.", 1},
        {"big", "char id=65 width=4294967296\n",
         "line 1 holds a value that is not a number (stoi argument out of range); the font has 0 glyphs.", 0},
        {"cut", "chars count=3\nchar id=65\nchar id=66\n",
         "the description holds 2 glyph lines of the 3 its chars line announces; the font has 2 glyphs.", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With the page present its load line is printed as usual, which keeps the expected output
        // at three lines for each case.
        folder.writePage(std::string(c.name) + ".png", 16, 16, noPaint);
        const std::string file = folder.write(std::string(c.name) + ".fnt", c.text);
        CaptureStdout out;
        std::unique_ptr<Font> font;
        ASSERT_NO_THROW(font = std::make_unique<Font>(file));
        // Unlike a missing description, a faulty one still counts as loaded, even with 0 glyphs.
        EXPECT_TRUE(font->isLoaded());
        EXPECT_EQ(font->glyphs().size(), c.glyphs);
        const std::vector<std::string> printed = lines(out.text());
        // The page's load line, the fault, and the font's load line.
        ASSERT_EQ(printed.size(), 3u) << out.text();
        EXPECT_EQ(printed[1], "(Font) " + file + ": " + c.line);
        EXPECT_EQ(printed[2], ": " + file + " - loaded.");
    }
}
