// libFuzzer target: the BMFont text description reader. Any bytes must be read without going
// outside them; the only errors are the two of the stoi-like conversion, and every glyph sits
// under the key its id gives, with the quad of its own width and height. The reporting reader
// never throws, and agrees with it whenever it finds no fault.
#include "resources/FontDescription.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // libFuzzer's buffer holds exactly `size` bytes, so the sanitizer sees any read past it.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Engine::epriv::FontDescription described = Engine::epriv::readFontDescription(text, 256.0f, 128.0f);
    Engine::FontGlyphMap glyphs;
    try {
        glyphs = Engine::epriv::parseFontDescription(text, 256.0f, 128.0f);
    } catch (const std::invalid_argument&) {
        if (described.fault.empty()) __builtin_trap();
        return 0;
    } catch (const std::out_of_range&) {
        if (described.fault.empty()) __builtin_trap();
        return 0;
    }
    if (described.fault.empty() && described.glyphs.size() != glyphs.size()) __builtin_trap();
    for (const auto& [code, glyph] : glyphs) {
        if (code != static_cast<unsigned char>(glyph.id)) __builtin_trap();
        if (glyph.pts[1].x != static_cast<float>(glyph.width) || glyph.pts[1].y != static_cast<float>(glyph.height))
            __builtin_trap();
    }
    return 0;
}
