/*
 * Turns the bytes of a DDS file into an Image whose levels own copies of their blocks. readFile
 * loads the file and hands it to parse, which reads the header, maps its FourCC or DXGI number to
 * a block size and GL format, works out how many bytes the faces may use, then walks face by face
 * and level by level with one running offset. Each step relies on the checks before it, so their
 * order matters. Failures leave through fail, which returns an Image without faces.
 */
#include "resources/DDS.h"

#include "core/platform/RegularFile.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace Engine::epriv::dds {

namespace {

constexpr std::uint32_t MAGIC = fourCC('D', 'D', 'S', ' ');
constexpr std::uint32_t FLAG_FOURCC_EXTENSION = 0x4;
constexpr std::uint32_t CAPS_COMPLEX = 0x8;
constexpr std::uint32_t CAPS2_CUBEMAP = 0x200;
constexpr std::uint32_t CAPS2_ALL_FACES = 0x400 | 0x800 | 0x1000 | 0x2000 | 0x4000 | 0x8000;
constexpr std::uint32_t MIN_KEPT_MIPMAP_SIDE = 64;

// Builds the value byte by byte, so neither the host's byte order nor the alignment of `data`
// matters. It checks no bounds: the caller must already know that offset + 4 bytes exist.
std::uint32_t readU32(const std::uint8_t* data, std::size_t offset) {
    return static_cast<std::uint32_t>(data[offset]) | (static_cast<std::uint32_t>(data[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(data[offset + 2]) << 16) |
           (static_cast<std::uint32_t>(data[offset + 3]) << 24);
}

struct BlockFormat {
    std::uint32_t blockBytes = 0;
    std::int32_t internalFormat = 0;
};

/// Block size and GL format of a DXGI format of the DX10 header (block-compressed ones only).
BlockFormat fromDXGI(std::uint32_t dxgi) {
    // Several DXGI numbers share one result, and BC1 to BC3 come out as sRGB whichever number was
    // stored. A caller that wants linear sampling converts the result with inColourSpace. A block
    // size of 0 marks an unsupported number, which parse tests for.
    switch (dxgi) {
    case 70: case 71: case 72: return {8, COMPRESSED_SRGB_ALPHA_S3TC_DXT1};  // BC1
    case 73: case 74: case 75: return {16, COMPRESSED_SRGB_ALPHA_S3TC_DXT3}; // BC2
    case 76: case 77: case 78: return {16, COMPRESSED_SRGB_ALPHA_S3TC_DXT5}; // BC3
    case 79: case 80: return {8, COMPRESSED_RED_RGTC1};                      // BC4 unsigned
    case 81: return {8, COMPRESSED_SIGNED_RED_RGTC1};                        // BC4 signed
    case 82: case 83: return {16, COMPRESSED_RG_RGTC2};                      // BC5 unsigned
    case 84: return {16, COMPRESSED_SIGNED_RG_RGTC2};                        // BC5 signed
    default: return {};
    }
}

/// Block size and GL format of a FourCC; zeros for codes this reader does not handle.
BlockFormat fromFourCC(std::uint32_t code, std::uint32_t dxgi) {
    switch (code) {
    case fourCC('D', 'X', 'T', '1'): return {8, COMPRESSED_SRGB_ALPHA_S3TC_DXT1};
    // Premultiplied-alpha DXT2 and DXT4 hold DXT3 and DXT5 blocks; uploading them as anything
    // but compressed data would read past the blocks.
    case fourCC('D', 'X', 'T', '2'):
    case fourCC('D', 'X', 'T', '3'): return {16, COMPRESSED_SRGB_ALPHA_S3TC_DXT3};
    case fourCC('D', 'X', 'T', '4'):
    case fourCC('D', 'X', 'T', '5'): return {16, COMPRESSED_SRGB_ALPHA_S3TC_DXT5};
    // Unlike the DXT codes around it, this one selects a linear format.
    case fourCC('R', 'X', 'G', 'B'): return {16, COMPRESSED_RGBA_S3TC_DXT5};
    case fourCC('A', 'T', 'I', '1'):
    case fourCC('B', 'C', '4', 'U'): return {8, COMPRESSED_RED_RGTC1};
    case fourCC('B', 'C', '4', 'S'): return {8, COMPRESSED_SIGNED_RED_RGTC1};
    case fourCC('A', 'T', 'I', '2'):
    case fourCC('B', 'C', '5', 'U'): return {16, COMPRESSED_RG_RGTC2};
    case fourCC('B', 'C', '5', 'S'): return {16, COMPRESSED_SIGNED_RG_RGTC2};
    case fourCC('D', 'X', '1', '0'): return fromDXGI(dxgi);
    default: return {};
    }
}

std::string fourCCText(std::uint32_t code) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((code >> (8 * i)) & 0xFF);
        text += (c >= 32 && c < 127) ? c : '?';
    }
    return text + " (0x" + [code] {
        static constexpr char digits[] = "0123456789ABCDEF";
        std::string hex;
        for (int i = 7; i >= 0; --i) hex += digits[(code >> (4 * i)) & 0xF];
        return hex;
    }() + ")";
}

// Sides round up to whole blocks: 100 x 50 texels with 8-byte blocks take 25 * 13 * 8 = 2600
// bytes, and 1 x 1 still takes a full block. With sides limited to 2^31 - 1, as parse ensures, the
// result is at most 2^62 and cannot overflow.
std::uint64_t levelBytes(std::uint64_t width, std::uint64_t height, std::uint32_t blockBytes) {
    return ((width + 3) / 4) * ((height + 3) / 4) * blockBytes;
}

/// Sums of level sizes of absurd headers can pass 2^64; they only need to compare as "too big".
std::uint64_t addSaturated(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// Keeps the header and other fields read so far, but drops the levels already copied from earlier
// faces, so a failed image never exposes part of its data.
Image fail(Image image, std::string why) {
    image.ok = false;
    image.error = std::move(why);
    image.faces.clear();
    return image;
}

} // namespace

std::int32_t inColourSpace(std::int32_t internalFormat, bool srgb) {
    static constexpr std::int32_t pairs[3][2] = {
        {COMPRESSED_RGBA_S3TC_DXT1, COMPRESSED_SRGB_ALPHA_S3TC_DXT1},
        {COMPRESSED_RGBA_S3TC_DXT3, COMPRESSED_SRGB_ALPHA_S3TC_DXT3},
        {COMPRESSED_RGBA_S3TC_DXT5, COMPRESSED_SRGB_ALPHA_S3TC_DXT5},
    };
    for (const auto& pair : pairs)
        if (internalFormat == pair[0] || internalFormat == pair[1]) return pair[srgb ? 1 : 0];
    return internalFormat;
}

Image parse(const std::uint8_t* data, std::size_t size) {
    Image image;
    // This check covers every fixed header read below, the last of which ends at byte 116.
    if (data == nullptr || size < HEADER_SIZE)
        return fail(std::move(image), "shorter than the " + std::to_string(HEADER_SIZE) + "-byte DDS header");
    if (readU32(data, 0) != MAGIC) return fail(std::move(image), "not a DDS file (wrong magic)");

    Header& h = image.header;
    h.flags = readU32(data, 8);
    h.height = readU32(data, 12);
    h.width = readU32(data, 16);
    h.linearSize = readU32(data, 20);
    h.mipmapCount = readU32(data, 28);
    h.fourCC = readU32(data, 84);
    h.caps = readU32(data, 108);
    h.caps2 = readU32(data, 112);

    std::size_t dataStart = HEADER_SIZE;
    // Without the flag, dxgiFormat stays 0 even if the code says DX10; fromDXGI then returns zeros
    // and the file is refused as an unsupported FourCC.
    if ((h.flags & FLAG_FOURCC_EXTENSION) && h.fourCC == fourCC('D', 'X', '1', '0')) {
        if (size < HEADER_SIZE + DX10_HEADER_SIZE) return fail(std::move(image), "truncated DX10 header");
        h.dxgiFormat = readU32(data, HEADER_SIZE);
        dataStart += DX10_HEADER_SIZE;
    }

    const BlockFormat format = fromFourCC(h.fourCC, h.dxgiFormat);
    if (format.blockBytes == 0) return fail(std::move(image), "unsupported FourCC " + fourCCText(h.fourCC));
    image.blockBytes = format.blockBytes;
    image.internalFormat = format.internalFormat;
    image.readFactor = format.blockBytes == 8 ? 2 : 4;

    // Levels store their sides as signed 32-bit values, so larger ones must be refused before the
    // casts in the level loop.
    if (h.width > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()) ||
        h.height > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        return fail(std::move(image), "image size " + std::to_string(h.width) + " x " + std::to_string(h.height) +
                                          " out of range");

    std::uint32_t faceCount = 1;
    if ((h.caps & CAPS_COMPLEX) && (h.caps2 & CAPS2_CUBEMAP)) {
        image.cubeMap = true;
        // One bit per stored face: a file with only two face bits set gives two entries in
        // `faces`. Their position then no longer tells the direction; header.caps2 does.
        faceCount = static_cast<std::uint32_t>(std::popcount(h.caps2 & CAPS2_ALL_FACES));
        if (faceCount == 0) return fail(std::move(image), "cube map without faces");
    }

    // Widened before multiplying, since a 32-bit product could wrap. A 256 x 256 DXT1 face has a
    // linear size of 32768, so with mipmaps it may use up to 65536 bytes.
    const std::uint64_t faceSize =
        static_cast<std::uint64_t>(h.linearSize) * (h.mipmapCount > 1 ? image.readFactor : 1);
    image.requestedBytes = faceSize * faceCount;
    // The subtraction cannot wrap, because `size` was checked against each header counted in
    // dataStart.
    image.readBytes = std::min<std::uint64_t>(image.requestedBytes, size - dataStart);
    const std::uint8_t* bytes = data + dataStart;

    image.faces.resize(faceCount);
    // Offsets count from the end of the headers. Nine levels of 256 x 256 DXT1 add up to 43704
    // bytes, so the second face starts there although only the 256, 128 and 64 pixel levels are
    // kept.
    std::uint64_t faceStart = 0;
    for (std::uint32_t f = 0; f < faceCount; ++f) {
        std::uint64_t width = h.width;
        std::uint64_t height = h.height;
        std::uint64_t offset = faceStart;
        bool keeping = true;
        for (std::uint32_t n = 0; n < h.mipmapCount; ++n) {
            // The test on n lets a 1 x 1 top level through to be kept like any other.
            if (n > 0 && width == 1 && height == 1) {
                // Every remaining level is one block (and too small to keep); no need to walk
                // up to 2^32 of them.
                offset = addSaturated(offset, static_cast<std::uint64_t>(h.mipmapCount - n) * image.blockBytes);
                break;
            }
            const std::uint64_t size_n = levelBytes(width, height, image.blockBytes);
            // Once false, `keeping` stays false for the face, so the kept levels are consecutive
            // from level 0. For 512 x 128, level 1 (256 x 64) is kept and level 2 (128 x 32) ends
            // the run.
            keeping = keeping && (width != 0 || height != 0) &&
                      (n == 0 || (width >= MIN_KEPT_MIPMAP_SIDE && height >= MIN_KEPT_MIPMAP_SIDE));
            if (keeping) {
                // Must precede the copy and the narrowing of size_n below. A saturated sum always
                // fails here, since readBytes is bounded by the file's size.
                if (addSaturated(offset, size_n) > image.readBytes || size_n > std::numeric_limits<std::uint32_t>::max())
                    return fail(std::move(image), "level " + std::to_string(n) + " of face " + std::to_string(f) +
                                                      " needs bytes up to " + std::to_string(offset + size_n) +
                                                      " but only " + std::to_string(image.readBytes) +
                                                      " are present");
                Level level;
                level.width = static_cast<std::int32_t>(width);
                level.height = static_cast<std::int32_t>(height);
                level.compressedSize = static_cast<std::uint32_t>(size_n);
                level.level = static_cast<std::int32_t>(n);
                level.bytes.assign(bytes + offset, bytes + offset + size_n);
                image.faces[f].levels.push_back(std::move(level));
            }
            // Runs for skipped levels too, because their blocks still occupy space before the next
            // face.
            offset = addSaturated(offset, size_n);
            width = std::max<std::uint64_t>(1, width / 2);
            height = std::max<std::uint64_t>(1, height / 2);
        }
        faceStart = offset;
    }
    image.ok = true;
    return image;
}

Image readFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!platform::readRegularFile(path, MAX_FILE_BYTES, bytes, error)) return fail(Image{}, error);
    return parse(bytes);
}

} // namespace Engine::epriv::dds
