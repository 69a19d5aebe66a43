#pragma once
// BlockDecoding: block-compressed images (DXT1, DXT3, DXT5 and the unsigned RGTC1 / RGTC2) turned
// into plain 8-bit RGBA texels, for contexts that sample block formats far more slowly than plain
// ones. Pure data: no GL, no engine state. Colours are decoded as stored: an sRGB image stays in
// sRGB bytes, and the colour space travels with the internal format the caller picks.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Engine {

/// How textures read from block-compressed files reach GL. `Automatic` decodes them where the
/// context is one of Mesa's software rasterisers, which sample a block format two to three times
/// as slowly as plain RGBA8 (the cost a frame pays for every texture read), and keeps them
/// compressed on hardware, where the blocks save memory and bandwidth. Decoding takes four to
/// eight times the memory of the blocks, and the texture's CPU copy keeps the blocks either way.
enum class BlockFormatUpload { Automatic, Compressed, Decoded };

} // namespace Engine

namespace Engine::epriv::dds {

/// Whether `glRenderer`, a context's GL_RENDERER string, names a software rasteriser of Mesa
/// (llvmpipe, softpipe, swrast).
[[nodiscard]] bool isSoftwareRasteriser(std::string_view glRenderer);

/// Whether uploads under `policy` decode block formats on the context named `glRenderer`.
[[nodiscard]] bool decodesBlockFormats(BlockFormatUpload policy, std::string_view glRenderer);

/// Whether `decodeBlocks` takes the GL internal format `internalFormat` (the DXT formats in
/// either colour space and the unsigned RGTC formats).
[[nodiscard]] bool canDecodeBlocks(std::int32_t internalFormat);

/// The uncompressed GL internal format that holds what a decoded image of `internalFormat`
/// holds: GL_SRGB8_ALPHA8 for the sRGB DXT formats, GL_RGBA8 for the others.
[[nodiscard]] std::int32_t decodedInternalFormat(std::int32_t internalFormat);

/**
 * @brief Decodes one image of `width` x `height` texels from its 4 x 4 blocks, row by row.
 *
 * Single-channel RGTC gives (r, 0, 0, 255) and two-channel RGTC (r, g, 0, 255), what sampling the
 * compressed texture returns. Texels of edge blocks beyond the image are dropped.
 * @return width x height x 4 bytes; empty when the format cannot be decoded, a side is not
 *         positive, or `size` holds fewer bytes than the image's blocks (nothing past `size` is
 *         read).
 */
[[nodiscard]] std::vector<std::uint8_t> decodeBlocks(std::int32_t internalFormat, std::int32_t width,
                                                     std::int32_t height, const std::uint8_t* data,
                                                     std::size_t size);

} // namespace Engine::epriv::dds
