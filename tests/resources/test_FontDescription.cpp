// The BMFont description reader without GL: glyph fields and quads, the line and piece rules
// (key order, extra keys, several blanks, "\r" line ends, only "char " lines), the stoi-like
// conversion with its two errors, repeated ids, and reads that stay inside the given bytes.

#include "resources/FontDescription.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

using Engine::FontGlyph;
using Engine::FontGlyphMap;
using Engine::epriv::parseFontDescription;
using Engine::epriv::parseFontInt;

namespace {

// The glyph every spelling of the same line below must give.
constexpr std::string_view kCanonical =
    "char id=65 x=10 y=20 width=8 height=16 xoffset=1 yoffset=2 xadvance=9\n";

// Parses text that should hold one glyph, against a page of 256 x 128. The EXPECT does not stop
// the function, so an empty map gives a default glyph instead of reading through begin() of an
// empty map.
FontGlyph onlyGlyph(std::string_view text) {
    const FontGlyphMap glyphs = parseFontDescription(text, 256.0f, 128.0f);
    EXPECT_EQ(glyphs.size(), 1u) << text;
    return glyphs.empty() ? FontGlyph{} : glyphs.begin()->second;
}

// Compares the number fields, then position and page coordinates of the four corners. The floats
// are compared exactly, which works because equal input goes through the same arithmetic. The
// checks are not fatal, so one run shows every field that differs.
void expectSameFields(const FontGlyph& a, const FontGlyph& b) {
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.xoffset, b.xoffset);
    EXPECT_EQ(a.yoffset, b.yoffset);
    EXPECT_EQ(a.xadvance, b.xadvance);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(a.pts[i], b.pts[i]) << "corner " << i;
        EXPECT_EQ(a.uvs[i], b.uvs[i]) << "corner " << i;
    }
}

// One way to write the canonical line; `name` appears in the failure message through SCOPED_TRACE.
struct SpellingCase {
    const char* name;
    std::string text;
};

// Each text must give the glyph of kCanonical. Fields are split at blanks only, so the tab in
// "x=\t10" stays in the value and is skipped by the conversion. Conversion stops at the first
// character that is no digit, which turns "20px" into 20 and "9;" into 9.
const SpellingCase kSpellings[] = {
    {"keys in another order", "char xadvance=9 height=16 x=10 yoffset=2 id=65 width=8 y=20 xoffset=1\n"},
    {"the format's extra page and channel keys",
     "char id=65 x=10 y=20 width=8 height=16 xoffset=1 yoffset=2 xadvance=9 page=0 chnl=15\n"},
    {"unknown keys and bare words between the fields",
     "char id=65 letter=\"A\" x=10 y=20 width=8 kerning height=16 xoffset=1 yoffset=2 xadvance=9\n"},
    {"several blanks between keys", "char   id=65  x=10     y=20 width=8 height=16 xoffset=1 yoffset=2 xadvance=9   \n"},
    {"Windows line ends", "info face=\"x\"\r\nchar id=65 x=10 y=20 width=8 height=16 xoffset=1 yoffset=2 xadvance=9\r\n"},
    {"no line end after the last line", "char id=65 x=10 y=20 width=8 height=16 xoffset=1 yoffset=2 xadvance=9"},
    {"white space and trailing text inside a value",
     "char id=65 x=\t10 y=20px width=8 height=16 xoffset=+1 yoffset=2 xadvance=9;\n"},
    {"other lines around it", "info face=\"Mono\" size=30\ncommon lineHeight=35 base=27 scaleW=256 scaleH=128\n"
                              "page id=0 file=\"mono.png\"\nchars count=1\n"
                              "char id=65 x=10 y=20 width=8 height=16 xoffset=1 yoffset=2 xadvance=9\nkernings count=0\n"},
};

} // namespace

TEST(FontDescription, GlyphQuadAndPageCoordinatesOfTheDocumentedExample) {
    // The offsets and the advance are left out, since neither the quad nor the page coordinates
    // depend on them.
    const FontGlyph g = onlyGlyph("char id=65 x=10 y=20 width=8 height=16\n");
    EXPECT_EQ(g.id, 65u);
    // Positions (0,0), (w,h), (0,h), (w,0) with uvs (uLeft,vBottom), (uRight,vTop), (uLeft,vTop),
    // (uRight,vBottom): uLeft = 10/256, uRight = 18/256, vTop = 20/128, vBottom = 36/128.
    const glm::vec3 pts[4] = {{0, 0, 0}, {8, 16, 0}, {0, 16, 0}, {8, 0, 0}};
    const glm::vec2 uvs[4] = {{10.0f / 256, 36.0f / 128}, {18.0f / 256, 20.0f / 128},
                              {10.0f / 256, 20.0f / 128}, {18.0f / 256, 36.0f / 128}};
    // The quad's y grows upwards while the page's y grows downwards. That is why corner 1, at
    // height 16, takes the smaller v, 20 / 128.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g.pts[i], pts[i]);
        EXPECT_FLOAT_EQ(g.uvs[i].x, uvs[i].x);
        EXPECT_FLOAT_EQ(g.uvs[i].y, uvs[i].y);
    }
}

TEST(FontDescription, EverySpellingOfALineGivesTheSameGlyph) {
    const FontGlyph expected = onlyGlyph(kCanonical);
    // Guards the comparison itself: had the canonical line failed to parse, onlyGlyph would have
    // returned a default glyph to compare with. xadvance is the last key, so 9 shows that the line
    // was read to its end.
    ASSERT_EQ(expected.xadvance, 9u);
    for (const SpellingCase& c : kSpellings) {
        SCOPED_TRACE(c.name);
        expectSameFields(onlyGlyph(c.text), expected);
    }
}

TEST(FontDescription, KeysALineLacksAreZero) {
    const FontGlyph g = onlyGlyph("char id=66 width=4\n");
    EXPECT_EQ(g.id, 66u);
    EXPECT_EQ(g.width, 4u);
    // One sum covers the six keys the line does not have.
    EXPECT_EQ(g.x + g.y + g.height + g.xoffset + g.yoffset + g.xadvance, 0u);
}

// The near misses are "chars", a blank before the word, a tab after it and a capital C; only id
// 68, 'D', is left. The bad number in the "common" line raises nothing, and neither does the
// announced count of 3, which parseFontDescription does not hold against the glyphs found.
TEST(FontDescription, OnlyLinesStartingWithCharAndABlankMakeGlyphs) {
    const FontGlyphMap glyphs = parseFontDescription("chars count=3\n"
                                                     " char id=65 width=1\n"
                                                     "char\tid=66 width=1\n"
                                                     "Char id=67 width=1\n"
                                                     "char id=68 width=1\n"
                                                     "common lineHeight=notanumber\n",
                                                     16.0f, 16.0f);
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_EQ(glyphs.count('D'), 1u);
}

// Glyphs are keyed by character code, so 321 = 256 + 65 falls on the same entry as 65. The first
// line wins: the width stays 3 and becomes neither 5 nor 7.
TEST(FontDescription, ARepeatedCharacterKeepsItsFirstGlyph) {
    // 321 taken as an unsigned char is 65, the code of 'A'.
    const FontGlyphMap glyphs = parseFontDescription("char id=65 width=3\nchar id=65 width=5\nchar id=321 width=7\n",
                                                     16.0f, 16.0f);
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_EQ(glyphs.at('A').width, 3u);
}

// The offsets are read through signedXOffset() and signedYOffset(), which return them as signed
// floats.
TEST(FontDescription, NegativeOffsetsKeepTheirSign) {
    const FontGlyph g = onlyGlyph("char id=65 xoffset=-2 yoffset=-1\n");
    EXPECT_EQ(g.signedXOffset(), -2.0f);
    EXPECT_EQ(g.signedYOffset(), -1.0f);
}

TEST(FontDescription, APageWithoutPixelsGivesZeroCoordinatesNotInfinities) {
    const FontGlyphMap glyphs = parseFontDescription("char id=65 x=3 y=4 width=8 height=16\n", 0.0f, 0.0f);
    ASSERT_EQ(glyphs.size(), 1u);
    for (const glm::vec2& uv : glyphs.at('A').uvs) EXPECT_EQ(uv, glm::vec2(0.0f));
    // The quad is measured in the glyph's own pixels, so it keeps its size even when the page has
    // none.
    EXPECT_EQ(glyphs.at('A').pts[1], glm::vec3(8, 16, 0));
}

TEST(FontDescription, ReadsNothingPastTheGivenBytes) {
    // The view ends inside a number and inside a key; the bytes after it must not be read.
    const std::string buffer = "char id=65 x=12345\nchar id=66 width=9";
    // 15 bytes are "char id=65 x=12", so x has to be 12 although "345" follows in memory.
    const FontGlyphMap first = parseFontDescription(std::string_view(buffer).substr(0, 15), 16.0f, 16.0f);
    ASSERT_EQ(first.count('A'), 1u);
    EXPECT_EQ(first.at('A').x, 12u);
    // Ends the view after "wid". The cut piece is an unknown key and is ignored, whereas a full
    // glyph key without "=" would raise an error.
    const std::size_t insideKey = buffer.find("width") + 3;
    const FontGlyphMap second = parseFontDescription(std::string_view(buffer).substr(0, insideKey), 16.0f, 16.0f);
    ASSERT_EQ(second.count('B'), 1u);
    EXPECT_EQ(second.at('B').width, 0u); // "wid" is not a key
    // Four bytes are just "char", without the blank that makes a glyph line.
    EXPECT_TRUE(parseFontDescription(std::string_view(buffer).substr(0, 4), 16.0f, 16.0f).empty());
}

// ---------------------------------------------------------------------------------------------
// Value conversion
// ---------------------------------------------------------------------------------------------

namespace {

struct ValueCase {
    const char* text;
    int expected;
};

// White space and one sign may come before the digits, and reading stops at the first character
// that is no decimal digit: "0x1F" gives 0 and "007" gives 7, as there is no hexadecimal or octal.
// The two largest magnitudes are the limits of a 32-bit int. The lower one uses numeric_limits
// because 2147483648 by itself does not fit an int.
const ValueCase kValues[] = {
    {"42", 42},      {"-3", -3},          {"+7", 7},         {"16\r", 16},
    {" \t\v\f\r\n5", 5}, {"12abc", 12},   {"0x1F", 0},       {"007", 7},
    {"2147483647", 2147483647}, {"-2147483648", std::numeric_limits<int>::min()},
};

// Tells which of the two standard exceptions a bad line must raise: std::invalid_argument or
// std::out_of_range.
enum class Error { Invalid, OutOfRange };
struct BadCase {
    const char* line;
    Error error;
};

// The range cases lie one step outside the int limits on either side, and the 26-digit number
// would overflow a 64-bit integer too. "+-1" is invalid because only one sign is taken.
const BadCase kBadLines[] = {
    {"char id=A\n", Error::Invalid},
    {"char id=65 x=abc\n", Error::Invalid},
    {"char id=65 width=\n", Error::Invalid},
    {"char id=65 height\n", Error::Invalid},      // a glyph key without "=" has an empty value
    {"char id=65 xadvance= 5\n", Error::Invalid}, // the blank splits the value off
    {"char id=65 yoffset=-\n", Error::Invalid},
    {"char id=65 xoffset=+-1\n", Error::Invalid},
    {"char id=65 y=2147483648\n", Error::OutOfRange},
    {"char id=65 x=-2147483649\n", Error::OutOfRange},
    {"char id=65 x=99999999999999999999999999\r\n", Error::OutOfRange},
};

} // namespace

TEST(FontDescription, ValuesConvertLikeStoi) {
    for (const ValueCase& c : kValues) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseFontInt(c.text), c.expected);
    }
}

// Runs whole lines through parseFontDescription rather than single values through parseFontInt, so
// it also shows that the errors leave the reader unchanged.
TEST(FontDescription, ABadValueRaisesTheStoiErrors) {
    for (const BadCase& c : kBadLines) {
        SCOPED_TRACE(c.line);
        try {
            (void)parseFontDescription(c.line, 16.0f, 16.0f);
            // Reached only if the call above returned. An exception of some other type is not
            // caught here, and GoogleTest reports it as a failure.
            ADD_FAILURE() << "no error raised";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(c.error, Error::Invalid);
            // The message text matters too: readFontDescription puts it in brackets in the fault
            // it reports.
            EXPECT_STREQ(e.what(), "invalid stoi argument");
        } catch (const std::out_of_range& e) {
            EXPECT_EQ(c.error, Error::OutOfRange);
            EXPECT_STREQ(e.what(), "stoi argument out of range");
        }
    }
}

// Only values of glyph keys are converted, so `page` and `chnl` may hold anything. The x after
// them must still be read, which shows that the line was not given up.
TEST(FontDescription, BadValuesOfOtherKeysAndOtherLinesAreIgnored) {
    const FontGlyphMap glyphs =
        parseFontDescription("common lineHeight=x base=99999999999\nchar id=65 page=z chnl=99999999999 x=1\n", 16.0f, 16.0f);
    ASSERT_EQ(glyphs.count('A'), 1u);
    EXPECT_EQ(glyphs.at('A').x, 1u);
}

namespace {

// A description with the fault text and the number of glyphs that readFontDescription must return
// for it.
struct FaultCase {
    const char* name;
    std::string text;
    std::string fault; ///< empty: no fault
    std::size_t glyphs;
};

const std::string kHeader = "info face=\"x\" size=8\ncommon lineHeight=8 scaleW=16 scaleH=16 pages=1\n"
                            "page id=0 file=\"x.png\"\nchars count=2\n";

const FaultCase kFaults[] = {
    {"a whole description", kHeader + "char id=65 x=1\nchar id=66 x=2\n", "", 2},
    {"more glyph lines than announced", kHeader + "char id=65\nchar id=66\nchar id=67\n", "", 3},
    {"no chars line, so no count to meet", "char id=65 x=1\n", "", 1},
    {"an empty description", "", "the description is empty", 0},
    {"no glyph line at all", kHeader, "the description holds no glyph line", 0},
    {"bytes that are no description", std::string("\x8f\x01\n\xff\x00z", 6), "the description holds no glyph line", 0},
    {"cut after the first glyph line", kHeader + "char id=65 x=1\n",
     "the description holds 1 glyph lines of the 2 its chars line announces", 1},
    {"cut inside a value", kHeader + "char id=65 x=1\nchar id=66 x=",
     "line 6 holds a value that is not a number (invalid stoi argument)", 1},
    {"a value too large for an int", kHeader + "char id=65 x=99999999999\nchar id=66\n",
     "line 5 holds a value that is not a number (stoi argument out of range)", 0},
    {"a count that is not a number", "chars count=many\nchar id=65\n",
     "line 1 holds a value that is not a number (invalid stoi argument)", 0},
};

} // namespace

TEST(FontDescription, FaultsAreReportedOnceWithTheGlyphsReadBeforeThem) {
    for (const FaultCase& c : kFaults) {
        SCOPED_TRACE(c.name);
        // This reader does not throw for a bad value. It returns the fault as text together with
        // the glyphs read up to that point.
        const Engine::epriv::FontDescription description =
            Engine::epriv::readFontDescription(c.text, 16.0f, 16.0f);
        EXPECT_EQ(description.fault, c.fault);
        EXPECT_EQ(description.glyphs.size(), c.glyphs);
    }
}

TEST(FontDescription, TheReportingReaderGivesTheSameGlyphsAsTheThrowingOne) {
    const std::string text = kHeader + "char id=65 x=1 y=2 width=3 height=4\nchar id=66 x=5 y=6 width=7 height=8\n";
    const Engine::epriv::FontDescription description = Engine::epriv::readFontDescription(text, 16.0f, 16.0f);
    const FontGlyphMap glyphs = parseFontDescription(text, 16.0f, 16.0f);
    // With equal sizes, finding every code of one map in the other shows that both hold the same
    // characters. It is an ASSERT because the loop below relies on it.
    ASSERT_EQ(description.glyphs.size(), glyphs.size());
    // The announced count comes from the "chars" line in kHeader, the other from the glyph lines
    // actually met. The "holds 1 glyph lines of the 2" fault is about these two numbers.
    EXPECT_EQ(description.announcedGlyphs, 2u);
    EXPECT_EQ(description.glyphLines, 2u);
    // at() throws if a code is missing, so a lost glyph fails the test and is not compared as an
    // empty one.
    for (const auto& [code, glyph] : glyphs) expectSameFields(description.glyphs.at(code), glyph);
}
