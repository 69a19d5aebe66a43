/*
 * Writes images as block-compressed DDS files and reads such files back into float images.
 * encodeDds fills a 128-byte header and appends one run of 4 x 4 blocks per mip level, largest
 * first, with nothing in between. decodeDds walks the same layout, deriving each level's size from
 * its dimensions, so both directions rely on levelBytes and on the same halving rule. Within a
 * level the blocks run left to right, then top to bottom.
 */
#include "DdsWriter.h"

#include <algorithm>
#include <array>
#include <cstring>

#define STB_DXT_IMPLEMENTATION
#define STB_DXT_STATIC
#include <stb_dxt.h>

namespace Engine::tools {

// Each string must have four characters, since encodeDds copies exactly four bytes. decodeDds
// holds the reverse mapping, so a new format has to be added in both places.
const char* fourCC(BlockFormat format) {
    switch (format) {
    case BlockFormat::BC1: return "DXT1";
    case BlockFormat::BC3: return "DXT5";
    case BlockFormat::BC5: return "ATI2";
    }
    return "NONE";
}

std::uint32_t blockBytes(BlockFormat format) { return format == BlockFormat::BC1 ? 8u : 16u; }

// Rounds each side up to whole blocks: a 10 x 6 level needs 3 * 2 blocks, which is 48 bytes in
// BC1, and a 1 x 1 level still takes one full block.
std::uint32_t levelBytes(BlockFormat format, int width, int height) {
    return static_cast<std::uint32_t>((width + 3) / 4) * static_cast<std::uint32_t>((height + 3) / 4) *
           blockBytes(format);
}

namespace {

// DDS header constants (little-endian fields).
constexpr std::uint32_t DDSD_CAPS = 0x1, DDSD_HEIGHT = 0x2, DDSD_WIDTH = 0x4, DDSD_PIXELFORMAT = 0x1000,
                        DDSD_MIPMAPCOUNT = 0x20000, DDSD_LINEARSIZE = 0x80000;
constexpr std::uint32_t DDPF_FOURCC = 0x4;
constexpr std::uint32_t DDSCAPS_COMPLEX = 0x8, DDSCAPS_TEXTURE = 0x1000, DDSCAPS_MIPMAP = 0x400000;

// Overwrites four bytes, lowest first, without growing the vector, so offset + 4 must lie within
// it. The value 124 is stored as 7C 00 00 00.
void putLE(std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t getLE(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

// Appends the level's blocks to out. Each block is gathered twice, as RGBA for the DXT compressor
// and as red-green pairs for BC5, which takes two bytes per texel.
void encodeLevel(const Image& image, BlockFormat format, std::vector<std::uint8_t>& out) {
    const std::vector<std::uint8_t> rgba = image.toRGBA8();
    for (int by = 0; by < image.height; by += 4)
        for (int bx = 0; bx < image.width; bx += 4) {
            // Blocks hanging over the edge of small levels repeat the last row and column.
            std::array<std::uint8_t, 64> block{};
            std::array<std::uint8_t, 32> rg{};
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) {
                    // Clamping to the last column and row fills partial blocks: in a level two
                    // pixels wide, the four columns read 0, 1, 1, 1.
                    const int sx = std::min(bx + x, image.width - 1), sy = std::min(by + y, image.height - 1);
                    const std::size_t src = (static_cast<std::size_t>(sy) * image.width + sx) * 4;
                    const std::size_t dst = static_cast<std::size_t>(y * 4 + x);
                    std::memcpy(&block[dst * 4], &rgba[src], 4);
                    rg[dst * 2] = rgba[src];
                    rg[dst * 2 + 1] = rgba[src + 1];
                }
            std::array<std::uint8_t, 16> encoded{};
            switch (format) {
            case BlockFormat::BC1:
                // The 0 asks for a colour block without alpha, so only the first 8 bytes of
                // encoded are written; the 1 in the BC3 case puts an alpha block in front and
                // fills all 16.
                stb_compress_dxt_block(encoded.data(), block.data(), 0, STB_DXT_HIGHQUAL);
                // Equal end points select the three-colour mode, where index 3 means transparent
                // black to the sRGB-alpha DXT1 format the engine uploads: keep such blocks solid.
                if (encoded[0] == encoded[2] && encoded[1] == encoded[3]) std::fill(encoded.begin() + 4, encoded.begin() + 8, 0);
                break;
            case BlockFormat::BC3: stb_compress_dxt_block(encoded.data(), block.data(), 1, STB_DXT_HIGHQUAL); break;
            case BlockFormat::BC5: stb_compress_bc5_block(encoded.data(), rg.data()); break;
            }
            // Copies 8 or 16 bytes as the format requires. Appending all 16 for BC1 would shift
            // every later block.
            out.insert(out.end(), encoded.begin(), encoded.begin() + blockBytes(format));
        }
}

} // namespace

std::vector<std::uint8_t> encodeDds(const Image& image, BlockFormat format, bool mipmaps) {
    std::uint32_t levels = 1;
    // Counts levels until both sides reach 1, the shorter side staying at 1 meanwhile: 256 x 64
    // gives 9 levels and 1024 x 1024 gives 11. The count has to agree with the sizes that
    // downsampled() produces below.
    if (mipmaps)
        for (int w = image.width, h = image.height; w > 1 || h > 1; w = std::max(1, w / 2), h = std::max(1, h / 2))
            ++levels;
    // The 128 bytes are the 4-byte magic and a 124-byte header. Offsets below count from the start
    // of the file, and fields not set stay zero.
    std::vector<std::uint8_t> out(128, 0);
    std::memcpy(out.data(), "DDS ", 4);
    putLE(out, 4, 124);
    putLE(out, 8, DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_LINEARSIZE |
                      (mipmaps ? DDSD_MIPMAPCOUNT : 0u));
    putLE(out, 12, static_cast<std::uint32_t>(image.height));
    putLE(out, 16, static_cast<std::uint32_t>(image.width));
    // Covers the top level only, not the whole chain.
    putLE(out, 20, levelBytes(format, image.width, image.height));
    putLE(out, 28, levels);
    putLE(out, 76, 32);
    putLE(out, 80, DDPF_FOURCC);
    std::memcpy(out.data() + 84, fourCC(format), 4);
    putLE(out, 108, DDSCAPS_TEXTURE | (mipmaps ? DDSCAPS_COMPLEX | DDSCAPS_MIPMAP : 0u));
    Image level = image;
    for (std::uint32_t n = 0; n < levels; ++n) {
        encodeLevel(level, format, out);
        // Each level is made from the one before it; the test avoids reducing the last level for
        // nothing.
        if (n + 1 < levels) level = level.downsampled();
    }
    return out;
}

namespace {

// Builds the four-entry palette of a colour block from two 5:6:5 end points. The raw 16-bit values
// choose the mode: c0 > c1 gives two blends at thirds, otherwise there is one midpoint and a
// transparent black. BC3 passes fourColours because its colour blocks always use thirds. With
// white first and black second, entries 2 and 3 are 2/3 and 1/3 grey.
void decodeColours(const std::uint8_t* b, bool fourColours, std::array<glm::vec4, 4>& c) {
    const std::uint16_t c0 = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    const std::uint16_t c1 = static_cast<std::uint16_t>(b[2] | (b[3] << 8));
    auto expand = [](std::uint16_t v) {
        return glm::vec4(((v >> 11) & 31) / 31.0f, ((v >> 5) & 63) / 63.0f, (v & 31) / 31.0f, 1.0f);
    };
    c[0] = expand(c0);
    c[1] = expand(c1);
    if (c0 > c1 || fourColours) {
        c[2] = (2.0f * c[0] + c[1]) / 3.0f;
        c[3] = (c[0] + 2.0f * c[1]) / 3.0f;
    } else {
        c[2] = (c[0] + c[1]) * 0.5f;
        c[3] = glm::vec4(0.0f);
    }
}

// Decodes an 8-byte single-channel block, used for BC3 alpha and for each channel of BC5. If the
// first end point is larger, six blends lie between them: 255 and 0 give 6/7 at entry 2 down to
// 1/7 at entry 7. Otherwise there are four blends, and entries 6 and 7 are exactly 0 and 1.
void decodeAlpha(const std::uint8_t* b, std::array<float, 16>& out) {
    const float a0 = b[0] / 255.0f, a1 = b[1] / 255.0f;
    std::array<float, 8> table{a0, a1};
    if (b[0] > b[1])
        for (int i = 1; i < 7; ++i) table[static_cast<std::size_t>(i + 1)] = ((7 - i) * a0 + i * a1) / 7.0f;
    else {
        for (int i = 1; i < 5; ++i) table[static_cast<std::size_t>(i + 1)] = ((5 - i) * a0 + i * a1) / 5.0f;
        table[6] = 0.0f;
        table[7] = 1.0f;
    }
    // Joins the six bytes after the end points into 48 bits, 3 per texel, so texel i reads its
    // table index from bit 3 * i.
    std::uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= std::uint64_t{b[2 + i]} << (8 * i);
    for (int i = 0; i < 16; ++i) out[static_cast<std::size_t>(i)] = table[(bits >> (3 * i)) & 7];
}

} // namespace

// Clears out first and fills it as it goes, so after a failure it may hold header fields and the
// levels decoded so far. Callers should use it only when the result is true.
bool decodeDds(const std::vector<std::uint8_t>& bytes, DdsContents& out, std::string& error) {
    out = DdsContents{};
    if (bytes.size() < 128 || std::memcmp(bytes.data(), "DDS ", 4) != 0) {
        error = "not a DDS file";
        return false;
    }
    out.height = static_cast<int>(getLE(&bytes[12]));
    out.width = static_cast<int>(getLE(&bytes[16]));
    out.linearSize = getLE(&bytes[20]);
    out.mipmapCount = getLE(&bytes[28]);
    out.fourCC.assign(reinterpret_cast<const char*>(&bytes[84]), 4);
    BlockFormat format{};
    if (out.fourCC == "DXT1") format = BlockFormat::BC1;
    else if (out.fourCC == "DXT5") format = BlockFormat::BC3;
    else if (out.fourCC == "ATI2") format = BlockFormat::BC5;
    else {
        error = "unsupported FourCC " + out.fourCC;
        return false;
    }
    // A stored size above the int range turns negative in the cast and is caught by the first two
    // tests. The upper limit also keeps levelBytes within 32 bits: 16384 x 16384 at 16 bytes per
    // block is 268435456.
    if (out.width <= 0 || out.height <= 0 || out.width > 16384 || out.height > 16384) {
        error = "implausible size";
        return false;
    }
    std::size_t offset = 128;
    int w = out.width, h = out.height;
    // A count of 0 is read as one level. The cap of 16 leaves room for the largest accepted size,
    // whose full chain has 15 levels, and bounds the loop whatever the header says.
    const std::uint32_t count = std::max<std::uint32_t>(1, std::min<std::uint32_t>(out.mipmapCount, 16));
    for (std::uint32_t n = 0; n < count; ++n) {
        const std::size_t size = levelBytes(format, w, h);
        // Must come before the block pointer is taken, because the loops below read exactly size
        // bytes without further checks.
        if (offset + size > bytes.size()) {
            error = "level " + std::to_string(n) + " runs past the end of the file";
            return false;
        }
        DdsLevel level{w, h, Image(w, h)};
        const std::uint8_t* block = &bytes[offset];
        for (int by = 0; by < h; by += 4)
            for (int bx = 0; bx < w; bx += 4, block += blockBytes(format)) {
                std::array<glm::vec4, 16> texels{};
                if (format == BlockFormat::BC5) {
                    std::array<float, 16> r{}, g{};
                    decodeAlpha(block, r);
                    decodeAlpha(block + 8, g);
                    for (std::size_t i = 0; i < 16; ++i) texels[i] = glm::vec4(r[i], g[i], 0.0f, 1.0f);
                } else {
                    // A BC3 block keeps its alpha in the first 8 bytes and its colours in the last
                    // 8; a BC1 block is the colour part alone.
                    const std::uint8_t* colour = format == BlockFormat::BC3 ? block + 8 : block;
                    std::array<glm::vec4, 4> palette{};
                    decodeColours(colour, format == BlockFormat::BC3, palette);
                    const std::uint32_t indices = getLE(colour + 4);
                    // Two bits per texel, starting from the lowest bits with the top-left texel.
                    for (std::size_t i = 0; i < 16; ++i) texels[i] = palette[(indices >> (2 * i)) & 3];
                    if (format == BlockFormat::BC3) {
                        std::array<float, 16> a{};
                        decodeAlpha(block, a);
                        for (std::size_t i = 0; i < 16; ++i) texels[i].a = a[i];
                    }
                }
                // Drops the texels that the encoder repeated beyond the edge: a 2 x 2 level keeps
                // four of the sixteen.
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 4; ++x)
                        if (bx + x < w && by + y < h)
                            level.image.at(bx + x, by + y) = texels[static_cast<std::size_t>(y * 4 + x)];
            }
        out.levels.push_back(std::move(level));
        offset += size;
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
    return true;
}

} // namespace Engine::tools
