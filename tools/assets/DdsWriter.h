#pragma once
// DDS files with block-compressed mipmap chains, as the engine's texture reader accepts them:
// BC1 ("DXT1") and BC3 ("DXT5") colour, BC5 ("ATI2") two-channel data for normal maps.
// Blocks are encoded with stb_dxt. A small decoder of the same formats serves tests and previews.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Image.h"

namespace Engine::tools {

enum class BlockFormat {
    BC1, ///< "DXT1": RGB, opaque, 8 bytes per 4x4 block
    BC3, ///< "DXT5": RGBA with interpolated alpha, 16 bytes per block
    BC5, ///< "ATI2": two channels (the image's red and green), 16 bytes per block
};

[[nodiscard]] const char* fourCC(BlockFormat format);
[[nodiscard]] std::uint32_t blockBytes(BlockFormat format);
/// Bytes of one level: ((w + 3) / 4) * ((h + 3) / 4) * block bytes.
[[nodiscard]] std::uint32_t levelBytes(BlockFormat format, int width, int height);

/**
 * @brief Encodes a 2D texture: the standard 128-byte header (linear size of level 0, mipmap
 * count, FourCC) followed by every level from the full size down to 1 x 1 when mipmaps is set,
 * each level a box-filtered half of the previous one.
 */
[[nodiscard]] std::vector<std::uint8_t> encodeDds(const Image& image, BlockFormat format, bool mipmaps);

/// One decoded level of a DDS file.
struct DdsLevel {
    int width = 0;
    int height = 0;
    Image image;
};

/// What decodeDds found: the FourCC, the header's sizes and every level it could decode.
struct DdsContents {
    std::string fourCC;
    int width = 0;
    int height = 0;
    std::uint32_t mipmapCount = 0;
    std::uint32_t linearSize = 0;
    std::vector<DdsLevel> levels;
};

/**
 * @brief Decodes a DDS file in one of the three formats above (BC5's channels go to red and
 * green, blue 0, alpha 1). False with a reason for a wrong magic, another format or a short file.
 */
bool decodeDds(const std::vector<std::uint8_t>& bytes, DdsContents& out, std::string& error);

} // namespace Engine::tools
