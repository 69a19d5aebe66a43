#pragma once
// ImageFile: decoding of common image files (PNG, JPEG, BMP, TGA, GIF, PSD, HDR, PIC; not the
// portable anymaps) into 8-bit RGBA through stb_image, for textures that do not come from DDS files.
//
// Pure data decoding: no GL, no engine state. The header is read first, and its size is checked
// before any pixel memory is taken: no side may pass MAX_SIDE, and the pixel count may not pass
// what the file could hold at the densest compression these formats reach (MAX_PIXELS_PER_BYTE
// pixels for each byte of the file), so a few forged bytes cannot ask for gigabytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Engine::epriv::image {

/// Longest side accepted, that of the largest texture the renderer's GL 4.5 context must support.
inline constexpr std::uint32_t MAX_SIDE = 16384;
/// Pixels one byte of a file can stand for: deflate expands at most 1032 times, and a 1-bit
/// image packs 8 pixels into a byte. Run-length BMP and TGA, GIF and JPEG stay below this.
inline constexpr std::uint64_t MAX_PIXELS_PER_BYTE = 8 * 1032;

/// The result of a decode.
struct Decoded {
    /// False when the file cannot be used; `error` then says why and `rgba` is empty.
    bool ok = false;
    std::string error;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    /// width x height x 4 bytes, rows top first.
    std::vector<std::uint8_t> rgba;
};

/**
 * @brief Decodes a whole image file held in memory.
 * @return `ok` false with `error` for an empty buffer, a format stb_image does not know, a size of
 *         0, a side above MAX_SIDE, more pixels than MAX_PIXELS_PER_BYTE per byte of the buffer,
 *         or pixel data the decoder rejects (truncated or corrupt). Nothing outside the buffer is
 *         read.
 */
[[nodiscard]] Decoded decode(const std::uint8_t* data, std::size_t size);
[[nodiscard]] inline Decoded decode(const std::vector<std::uint8_t>& bytes) { return decode(bytes.data(), bytes.size()); }

/// Largest file read for decoding: the decoder takes at most INT_MAX bytes.
inline constexpr std::uint64_t MAX_FILE_BYTES = 0x7FFFFFFF;

/// Reads the file `path` and decodes it; a file that cannot be opened or read, one that is not a
/// regular file (a FIFO, a device) and one of more than MAX_FILE_BYTES (known from its size
/// before anything is read) give `ok` false.
[[nodiscard]] Decoded readFile(const std::string& path);

} // namespace Engine::epriv::image
