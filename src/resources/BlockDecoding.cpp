/*
 * Turns images stored as 4 x 4 texel blocks into rows of RGBA bytes, and decides when that is
 * wanted. The policy and renderer name settle whether to decode, and the format tests say whether
 * it can be done and which plain format fits the result. `decodeBlocks` then maps the GL format to
 * a block layout, checks that enough bytes are present, decodes each block into a 16-texel scratch
 * block and copies the part inside the image to its place. The layout mapping is shared by the
 * format test and the decoder, so the two accept the same formats.
 */
#include "resources/BlockDecoding.h"

#include "resources/DDS.h"

#include <array>

namespace Engine::epriv::dds {

namespace {

constexpr std::int32_t GL_RGBA8_FORMAT = 0x8058;
constexpr std::int32_t GL_SRGB8_ALPHA8_FORMAT = 0x8C43;

enum class Layout { Dxt1, Dxt3, Dxt5, Rgtc1, Rgtc2 };

// Leaves `layout` untouched when it returns false. Linear and sRGB twins share a layout because
// their bits are packed alike; the signed RGTC formats fall to the default and are refused.
bool layoutOf(std::int32_t internalFormat, Layout& layout) {
    switch (internalFormat) {
    case COMPRESSED_RGBA_S3TC_DXT1:
    case COMPRESSED_SRGB_ALPHA_S3TC_DXT1: layout = Layout::Dxt1; return true;
    case COMPRESSED_RGBA_S3TC_DXT3:
    case COMPRESSED_SRGB_ALPHA_S3TC_DXT3: layout = Layout::Dxt3; return true;
    case COMPRESSED_RGBA_S3TC_DXT5:
    case COMPRESSED_SRGB_ALPHA_S3TC_DXT5: layout = Layout::Dxt5; return true;
    case COMPRESSED_RED_RGTC1: layout = Layout::Rgtc1; return true;
    case COMPRESSED_RG_RGTC2: layout = Layout::Rgtc2; return true;
    default: return false;
    }
}

std::size_t blockBytesOf(Layout layout) { return layout == Layout::Dxt1 || layout == Layout::Rgtc1 ? 8 : 16; }

using Block = std::array<std::array<std::uint8_t, 4>, 16>; // 16 texels, row by row

// Repeats the top bits in the low ones so the full range is reached: 31 becomes 248 | 7 = 255,
// where a plain shift would stop at 248. 16 becomes 128 | 4 = 132.
std::uint32_t expand5(std::uint32_t v) { return (v << 3) | (v >> 2); }
std::uint32_t expand6(std::uint32_t v) { return (v << 2) | (v >> 4); }

// The colour half of a DXT block (8 bytes). `fourColours` forces the four-colour mode, as DXT3
// and DXT5 do; DXT1 takes the three-colour mode with transparent black when c0 <= c1.
void decodeColours(const std::uint8_t* b, bool fourColours, Block& out) {
    const std::uint32_t c0 = b[0] | (b[1] << 8);
    const std::uint32_t c1 = b[2] | (b[3] << 8);
    std::array<std::array<std::uint32_t, 4>, 4> palette{};
    // The 16-bit colours hold 5 bits of red at the top, 6 of green and 5 of blue: 0xF800 gives
    // (255, 0, 0, 255).
    palette[0] = {expand5(c0 >> 11), expand6((c0 >> 5) & 63u), expand5(c0 & 31u), 255};
    palette[1] = {expand5(c1 >> 11), expand6((c1 >> 5) & 63u), expand5(c1 & 31u), 255};
    // With c0 = 0xF800 (red) and c1 = 0x001F (blue), c0 is larger, so entries 2 and 3 become (170,
    // 0, 85) and (85, 0, 170). Swapped in DXT1, entry 2 is the average (127, 0, 127) and entry 3
    // is transparent.
    if (fourColours || c0 > c1) {
        for (int c = 0; c < 3; ++c) {
            palette[2][c] = (2 * palette[0][c] + palette[1][c]) / 3;
            palette[3][c] = (palette[0][c] + 2 * palette[1][c]) / 3;
        }
        palette[2][3] = palette[3][3] = 255;
    } else {
        for (int c = 0; c < 3; ++c) palette[2][c] = (palette[0][c] + palette[1][c]) / 2;
        palette[2][3] = 255;
        palette[3] = {0, 0, 0, 0};
    }
    // The last byte is widened before its shift, since moving a set top bit by 24 would reach the
    // sign bit of an int.
    const std::uint32_t indices = b[4] | (b[5] << 8) | (b[6] << 16) | (static_cast<std::uint32_t>(b[7]) << 24);
    for (int t = 0; t < 16; ++t) {
        const auto& colour = palette[(indices >> (2 * t)) & 3u];
        for (int c = 0; c < 4; ++c) out[t][c] = static_cast<std::uint8_t>(colour[c]);
    }
}

// An interpolated 8-bit channel of 8 bytes (DXT5 alpha, RGTC), into channel `channel` of `out`.
void decodeChannel(const std::uint8_t* b, int channel, Block& out) {
    const std::uint32_t a0 = b[0];
    const std::uint32_t a1 = b[1];
    std::array<std::uint32_t, 8> values{a0, a1};
    // The order of the end values picks the mode. 255 and 0 give six steps between them, from 218
    // down to 36; 0 and 255 give four (51, 102, 153, 204), with exact 0 and 255 added as the last
    // two entries.
    if (a0 > a1) {
        for (std::uint32_t i = 1; i < 7; ++i) values[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        for (std::uint32_t i = 1; i < 5; ++i) values[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        values[6] = 0;
        values[7] = 255;
    }
    // Sixteen 3-bit indices fill 48 bits and cross byte borders (texel 5 starts at bit 15), so the
    // six bytes are joined first.
    std::uint64_t indices = 0;
    for (int i = 0; i < 6; ++i) indices |= static_cast<std::uint64_t>(b[2 + i]) << (8 * i);
    for (int t = 0; t < 16; ++t) out[t][channel] = static_cast<std::uint8_t>(values[(indices >> (3 * t)) & 7u]);
}

// DXT3's explicit alpha: 4 bits per texel.
void decodeExplicitAlpha(const std::uint8_t* b, Block& out) {
    for (int t = 0; t < 16; ++t) {
        // Even texels take the low half of a byte and odd ones the high half. Multiplying by 17
        // spreads 0 to 15 over 0 to 255, so 8 gives 136.
        const std::uint32_t nibble = (b[t / 2] >> ((t % 2) * 4)) & 15u;
        out[t][3] = static_cast<std::uint8_t>(nibble * 17);
    }
}

void decodeBlock(Layout layout, const std::uint8_t* b, Block& out) {
    switch (layout) {
    case Layout::Dxt1: decodeColours(b, false, out); break;
    case Layout::Dxt3:
        // Colour sits in the second 8 bytes but is decoded first: `decodeColours` also writes
        // alpha 255, which would wipe out alpha decoded earlier.
        decodeColours(b + 8, true, out);
        decodeExplicitAlpha(b, out);
        break;
    case Layout::Dxt5:
        decodeColours(b + 8, true, out);
        decodeChannel(b, 3, out);
        break;
    case Layout::Rgtc1:
    case Layout::Rgtc2:
        // The scratch block is reused between blocks, so channels the format lacks are set here.
        for (auto& texel : out) texel = {0, 0, 0, 255};
        decodeChannel(b, 0, out);
        if (layout == Layout::Rgtc2) decodeChannel(b + 8, 1, out);
        break;
    }
}

} // namespace

bool isSoftwareRasteriser(std::string_view glRenderer) {
    // The names are searched for inside the string, case-sensitively, because a renderer string
    // usually carries more than the driver's name.
    for (std::string_view name : {"llvmpipe", "softpipe", "swrast"})
        if (glRenderer.find(name) != std::string_view::npos) return true;
    return false;
}

bool decodesBlockFormats(BlockFormatUpload policy, std::string_view glRenderer) {
    switch (policy) {
    case BlockFormatUpload::Compressed: return false;
    case BlockFormatUpload::Decoded: return true;
    case BlockFormatUpload::Automatic: break;
    }
    return isSoftwareRasteriser(glRenderer);
}

bool canDecodeBlocks(std::int32_t internalFormat) {
    Layout layout{};
    return layoutOf(internalFormat, layout);
}

std::int32_t decodedInternalFormat(std::int32_t internalFormat) {
    switch (internalFormat) {
    case COMPRESSED_SRGB_ALPHA_S3TC_DXT1:
    case COMPRESSED_SRGB_ALPHA_S3TC_DXT3:
    case COMPRESSED_SRGB_ALPHA_S3TC_DXT5: return GL_SRGB8_ALPHA8_FORMAT;
    // Also reached by formats that cannot be decoded, so the result does not show that a format is
    // supported.
    default: return GL_RGBA8_FORMAT;
    }
}

std::vector<std::uint8_t> decodeBlocks(std::int32_t internalFormat, std::int32_t width, std::int32_t height,
                                       const std::uint8_t* data, std::size_t size) {
    Layout layout{};
    if (!layoutOf(internalFormat, layout) || width <= 0 || height <= 0 || data == nullptr) return {};
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    const std::size_t blocksX = (w + 3) / 4;
    const std::size_t blocksY = (h + 3) / 4;
    const std::size_t blockBytes = blockBytesOf(layout);
    // Dividing `size` avoids a product that could overflow, and `blocksX` is at least 1 here. A 5
    // x 5 DXT1 image needs 2 x 2 blocks of 8 bytes: 32 bytes give 32 / 8 / 2 = 2 rows and pass, 31
    // give 1 and fail.
    if (blocksY > size / blockBytes / blocksX) return {};

    std::vector<std::uint8_t> texels(w * h * 4);
    Block block{};
    for (std::size_t by = 0; by < blocksY; ++by) {
        for (std::size_t bx = 0; bx < blocksX; ++bx) {
            decodeBlock(layout, data + (by * blocksX + bx) * blockBytes, block);
            for (std::size_t ty = 0; ty < 4 && by * 4 + ty < h; ++ty) {
                for (std::size_t tx = 0; tx < 4 && bx * 4 + tx < w; ++tx) {
                    // For a width of 5, the texel at column 4, row 1 lies in block 1 and lands at
                    // (1 * 5 + 4) * 4 = 36.
                    const std::size_t at = ((by * 4 + ty) * w + bx * 4 + tx) * 4;
                    for (std::size_t c = 0; c < 4; ++c) texels[at + c] = block[ty * 4 + tx][c];
                }
            }
        }
    }
    return texels;
}

} // namespace Engine::epriv::dds
