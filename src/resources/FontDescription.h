#pragma once
// FontDescription: the reader of BMFont text descriptions (.fnt), on a buffer in memory. No GL,
// no files, no engine state: the Font maps its file and hands the bytes here, and the fuzz target
// drives it directly. Nothing outside the given bytes is read; the buffer need not end in 0.
//
// Rules: lines are separated by "\n"; only lines whose first five characters are "char " are
// used. Such a line is split at single blanks (so several blanks make empty pieces, which are
// ignored); each piece is split at its first "=" into key and value. The values of "id", "x",
// "y", "width", "height", "xoffset", "yoffset" and "xadvance" are converted as decimal ints the
// way std::stoi converts (leading white space skipped, a sign, digits, anything after ignored, so
// a "\r" left by Windows line ends does no harm); all other keys are ignored. A repeated id keeps
// its first glyph.

#include "resources/FontGlyph.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Engine::epriv {

/**
 * @brief Converts the leading decimal int of `value` as std::stoi does.
 * @throws std::invalid_argument "invalid stoi argument" when no number starts the value
 * (after leading white space).
 * @throws std::out_of_range "stoi argument out of range" when the number does not fit an int.
 */
int parseFontInt(std::string_view value);

/**
 * @brief Reads the glyphs of a description and builds each glyph's quad against a page of
 * `pageWidth` x `pageHeight` pixels (FontGlyph::buildQuad).
 * @throws std::invalid_argument, std::out_of_range as parseFontInt, for a bad value of one of
 * the eight glyph keys; nothing is returned then.
 */
[[nodiscard]] FontGlyphMap parseFontDescription(std::string_view text, float pageWidth, float pageHeight);

/// A description read without throwing: the glyphs up to the first fault, and that fault.
struct FontDescription {
    FontGlyphMap glyphs;
    /// "char " lines read without fault (a repeated id counts, though it adds no glyph).
    std::size_t glyphLines = 0;
    /// N of the "chars count=N" line, when there is one.
    std::optional<std::uint32_t> announcedGlyphs;
    /// Empty, or one sentence naming the first fault: an empty description, a line with a value
    /// that is not a number (reading stops there; the glyphs before it are kept), no glyph line
    /// at all, or fewer glyph lines than the chars line announces (a cut file).
    std::string fault;
};

/**
 * @brief Reads a description as parseFontDescription does, but reports a bad value instead of
 * throwing, and checks the glyph lines against the count the "chars" line announces.
 */
[[nodiscard]] FontDescription readFontDescription(std::string_view text, float pageWidth, float pageHeight);

} // namespace Engine::epriv
