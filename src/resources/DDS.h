#pragma once
// DDS: a reader for DirectDraw Surface files holding block-compressed images (DXT1-5, RXGB,
// ATI1/ATI2 and the BC4/BC5 spellings, and the DX10 extension header for the same formats), as
// one 2D image or as the faces of a cube map, with their stored mipmap levels.
//
// Pure data parsing: no GL, no engine state. Every offset is checked against the bytes given;
// nothing is read outside them. GL enum values appear as plain integers.
//
// Level rules: level n is kept while n is below the header's mipmap count, the level is not
// 0 x 0, and (for n above 0) both sides are at least 64 pixels. Each face of a cube map starts
// after all mipmap-count levels of the face before it, kept or not.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Engine::epriv::dds {

/// GL internal formats a DDS file can select (values of the GL headers).
enum InternalFormat : std::int32_t {
    COMPRESSED_RGBA_S3TC_DXT1 = 0x83F1,
    COMPRESSED_RGBA_S3TC_DXT3 = 0x83F2,
    COMPRESSED_RGBA_S3TC_DXT5 = 0x83F3,
    COMPRESSED_SRGB_ALPHA_S3TC_DXT1 = 0x8C4D,
    COMPRESSED_SRGB_ALPHA_S3TC_DXT3 = 0x8C4E,
    COMPRESSED_SRGB_ALPHA_S3TC_DXT5 = 0x8C4F,
    COMPRESSED_RED_RGTC1 = 0x8DBB,
    COMPRESSED_SIGNED_RED_RGTC1 = 0x8DBC,
    COMPRESSED_RG_RGTC2 = 0x8DBD,
    COMPRESSED_SIGNED_RG_RGTC2 = 0x8DBE,
};

/// A DXT1/3/5 format in the colour space asked for: its sRGB twin when `srgb`, else its linear
/// one. Other formats (RGTC, which has no sRGB form) come back unchanged.
[[nodiscard]] std::int32_t inColourSpace(std::int32_t internalFormat, bool srgb);

/// Size of the fixed header, magic included.
inline constexpr std::size_t HEADER_SIZE = 128;
/// Size of the extension header that follows when the FourCC is "DX10".
inline constexpr std::size_t DX10_HEADER_SIZE = 20;

/// Header fields the reader uses (offsets from the start of the file, little-endian).
struct Header {
    std::uint32_t flags = 0;        ///< at 8
    std::uint32_t height = 0;       ///< at 12
    std::uint32_t width = 0;        ///< at 16
    std::uint32_t linearSize = 0;   ///< at 20: pitch or linear size of the top level
    std::uint32_t mipmapCount = 0;  ///< at 28
    std::uint32_t fourCC = 0;       ///< at 84
    std::uint32_t caps = 0;         ///< at 108
    std::uint32_t caps2 = 0;        ///< at 112
    std::uint32_t dxgiFormat = 0;   ///< first word of the DX10 header, when there is one
};

/// One kept level of one face.
struct Level {
    std::int32_t width = 0;
    std::int32_t height = 0;
    /// ((width + 3) / 4) * ((height + 3) / 4) * block bytes.
    std::uint32_t compressedSize = 0;
    std::int32_t level = 0;
    std::vector<std::uint8_t> bytes;
};

struct Face {
    std::vector<Level> levels;
};

/// The result of a parse.
struct Image {
    /// False when the file cannot be used; `error` then says why and `faces` is empty.
    bool ok = false;
    std::string error;
    Header header;
    bool cubeMap = false;
    /// GL internal format the blocks are in.
    std::int32_t internalFormat = 0;
    /// 8 or 16.
    std::uint32_t blockBytes = 0;
    /// 2 for 8-byte blocks, 4 for 16-byte blocks: the factor on the linear size that bounds one
    /// face's data when the file holds mipmaps.
    std::uint32_t readFactor = 0;
    /// Bytes the header asks for after the headers: face count x linear size (x read factor when
    /// the mipmap count is above 1). A file may hold fewer; only the bytes present are used.
    std::uint64_t requestedBytes = 0;
    /// Bytes actually available for the faces (the smaller of the request and the file).
    std::uint64_t readBytes = 0;
    /// One face for a 2D image, up to six (in +X, -X, +Y, -Y, +Z, -Z order) for a cube map.
    /// A face may hold no level (a mipmap count of 0).
    std::vector<Face> faces;
};

/// The FourCC code of four characters, as stored in the header.
constexpr std::uint32_t fourCC(char a, char b, char c, char d) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24);
}

/**
 * @brief Parses a whole DDS file held in memory.
 * @return the image; `ok` false (with `error`) for a short or wrong header, an unsupported
 *         FourCC, a cube map without faces, sizes beyond 32 bits, or a kept level whose bytes
 *         are not all present.
 */
[[nodiscard]] Image parse(const std::uint8_t* data, std::size_t size);
[[nodiscard]] inline Image parse(const std::vector<std::uint8_t>& bytes) { return parse(bytes.data(), bytes.size()); }

/// Largest DDS file read: 2 GiB, more than a 16384 x 16384 RGBA8 texture with its mipmaps.
inline constexpr std::uint64_t MAX_FILE_BYTES = std::uint64_t{1} << 31;

/// Reads the file `path` and parses it; a file that cannot be opened, one that is not a regular
/// file (a FIFO, a device) and one of more than MAX_FILE_BYTES (known from its size before
/// anything is read) give `ok` false.
[[nodiscard]] Image readFile(const std::string& path);

} // namespace Engine::epriv::dds
