#include "resources/FontDescription.h"

#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <stdexcept>

namespace Engine::epriv {

namespace {

// White space as std::isspace sees it in the "C" locale, which std::stoi skips.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

/// The glyph field a key names; null for every other key.
std::uint32_t* fieldOf(FontGlyph& glyph, std::string_view key) {
    if (key == "id") return &glyph.id;
    if (key == "x") return &glyph.x;
    if (key == "y") return &glyph.y;
    if (key == "width") return &glyph.width;
    if (key == "height") return &glyph.height;
    if (key == "xoffset") return &glyph.xoffset;
    if (key == "yoffset") return &glyph.yoffset;
    if (key == "xadvance") return &glyph.xadvance;
    return nullptr;
}

/// Calls `visit(piece)` for every piece of a line split at blanks (empty pieces included) until
/// it returns false.
template <class Visit> void forEachPiece(std::string_view line, Visit&& visit) {
    std::size_t start = 0;
    while (start <= line.size()) {
        std::size_t end = line.find(' ', start);
        if (end == std::string_view::npos) end = line.size();
        const std::string_view piece = line.substr(start, end - start);
        start = end + 1;
        if (!visit(piece)) return;
    }
}

/// Reads the key=value pieces of one "char " line into `glyph`.
void readGlyphLine(std::string_view line, FontGlyph& glyph) {
    forEachPiece(line, [&](std::string_view piece) {
        if (piece.empty()) return true;
        const std::size_t equals = piece.find('=');
        std::uint32_t* field = fieldOf(glyph, piece.substr(0, equals));
        if (field == nullptr) return true;
        // A piece without "=" has an empty value, which the conversion rejects.
        const std::string_view value = equals == std::string_view::npos ? std::string_view{} : piece.substr(equals + 1);
        *field = static_cast<std::uint32_t>(parseFontInt(value));
        return true;
    });
}

/// Calls `visit(line, number)` for every line (numbers from 1) until it returns false.
template <class Visit> void forEachLine(std::string_view text, Visit&& visit) {
    std::size_t start = 0;
    for (std::size_t number = 1; start < text.size(); ++number) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!visit(line, number)) return;
    }
}

/// The value of the first piece `key`=value of a line, split at blanks; nothing when absent.
std::optional<std::string_view> valueOf(std::string_view line, std::string_view key) {
    std::optional<std::string_view> value;
    forEachPiece(line, [&](std::string_view piece) {
        const std::size_t equals = piece.find('=');
        if (equals != std::string_view::npos && piece.substr(0, equals) == key) value = piece.substr(equals + 1);
        return !value;
    });
    return value;
}

} // namespace

int parseFontInt(std::string_view value) {
    std::size_t i = 0;
    while (i < value.size() && isBlank(value[i])) ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
        negative = value[i] == '-';
        ++i;
    }
    if (i >= value.size() || !isDigit(value[i])) throw std::invalid_argument("invalid stoi argument");

    // The magnitude stops growing once no int can hold it: the number is out of range however
    // many digits follow, and the accumulator cannot overflow.
    constexpr std::int64_t limit = static_cast<std::int64_t>(std::numeric_limits<int>::max()) + 1;
    std::int64_t magnitude = 0;
    bool tooLarge = false;
    for (; i < value.size() && isDigit(value[i]); ++i) {
        magnitude = magnitude * 10 + (value[i] - '0');
        if (magnitude > limit) {
            tooLarge = true;
            magnitude = limit + 1;
        }
    }
    const std::int64_t result = negative ? -magnitude : magnitude;
    if (tooLarge || result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min())
        throw std::out_of_range("stoi argument out of range");
    return static_cast<int>(result);
}

FontGlyphMap parseFontDescription(std::string_view text, float pageWidth, float pageHeight) {
    FontGlyphMap glyphs;
    forEachLine(text, [&](std::string_view line, std::size_t) {
        if (line.substr(0, 5) != "char ") return true;
        FontGlyph glyph;
        readGlyphLine(line, glyph);
        glyph.buildQuad(pageWidth, pageHeight);
        glyphs.emplace(static_cast<unsigned char>(glyph.id), glyph); // a repeated id keeps the first
        return true;
    });
    return glyphs;
}

FontDescription readFontDescription(std::string_view text, float pageWidth, float pageHeight) {
    FontDescription description;
    if (text.empty()) {
        description.fault = "the description is empty";
        return description;
    }
    forEachLine(text, [&](std::string_view line, std::size_t number) {
        try {
            if (line.substr(0, 6) == "chars ") {
                if (const auto count = valueOf(line, "count")) {
                    const int n = parseFontInt(*count);
                    if (n < 0) throw std::out_of_range("stoi argument out of range");
                    description.announcedGlyphs = static_cast<std::uint32_t>(n);
                }
                return true;
            }
            if (line.substr(0, 5) != "char ") return true;
            FontGlyph glyph;
            readGlyphLine(line, glyph);
            glyph.buildQuad(pageWidth, pageHeight);
            description.glyphs.emplace(static_cast<unsigned char>(glyph.id), glyph);
            ++description.glyphLines;
            return true;
        } catch (const std::exception& e) {
            description.fault = "line " + std::to_string(number) + " holds a value that is not a number (" +
                                e.what() + ")";
            return false;
        }
    });
    if (!description.fault.empty()) return description;
    if (description.glyphLines == 0) {
        description.fault = "the description holds no glyph line";
    } else if (description.announcedGlyphs && description.glyphLines < *description.announcedGlyphs) {
        description.fault = "the description holds " + std::to_string(description.glyphLines) + " glyph lines of the " +
                            std::to_string(*description.announcedGlyphs) + " its chars line announces";
    }
    return description;
}

} // namespace Engine::epriv
