#pragma once
// The GL side of textures as tables: the sampler filters and wrap modes of the engine's texture
// settings, and which internal formats are sRGB or block-compressed. Values are GL's enums as
// plain integers, so that this header does not pull in GL.

#include <cstdint>

namespace Engine {

enum class TextureWrap : int {
    Repeat = 0,         ///< GL_REPEAT
    RepeatMirrored = 1, ///< GL_MIRRORED_REPEAT
    ClampToEdge = 2,    ///< GL_CLAMP_TO_EDGE
    ClampToBorder = 3,  ///< GL_CLAMP_TO_BORDER
};

/// Minification / magnification filter pairs.
enum class TextureFilter : int {
    Linear = 0,                 ///< GL_LINEAR / GL_LINEAR
    Nearest = 1,                ///< GL_NEAREST / GL_NEAREST
    Nearest_Mipmap_Nearest = 2, ///< GL_NEAREST_MIPMAP_NEAREST / GL_NEAREST
    Nearest_Mipmap_Linear = 3,  ///< GL_NEAREST_MIPMAP_LINEAR / GL_NEAREST
    Linear_Mipmap_Nearest = 4,  ///< GL_LINEAR_MIPMAP_NEAREST / GL_LINEAR
    Linear_Mipmap_Linear = 5,   ///< GL_LINEAR_MIPMAP_LINEAR / GL_LINEAR
};

/// How a texture stores its colour, for games and tools that make textures without GL.
enum class TextureFormat : int {
    RGBA8,       ///< linear colour and alpha, 8 bits each (GL_RGBA8)
    RGB8,        ///< linear colour, 8 bits each (GL_RGB8)
    SRGBA8,      ///< sRGB colour and linear alpha, 8 bits each (GL_SRGB8_ALPHA8): pictures
    SRGB8,       ///< sRGB colour, 8 bits each (GL_SRGB8)
    R8,          ///< one linear channel (GL_R8): masks, heights
    RGBA16F,     ///< half floats (GL_RGBA16F)
    RGB16F,      ///< half floats without alpha (GL_RGB16F)
};

} // namespace Engine

namespace Engine::epriv {

/// The GL internal format of `format`.
[[nodiscard]] std::int32_t glInternalFormat(TextureFormat format);

/// GL_TEXTURE_MIN_FILTER of `filter`.
[[nodiscard]] std::int32_t glMinFilter(TextureFilter filter);
/// GL_TEXTURE_MAG_FILTER of `filter`: nearest for the nearest pairs, else linear.
[[nodiscard]] std::int32_t glMagFilter(TextureFilter filter);
/// GL_TEXTURE_WRAP_S/T/R of `wrap`.
[[nodiscard]] std::int32_t glWrap(TextureWrap wrap);
/// Whether `internalFormat` stores sRGB colour (plain or block-compressed).
[[nodiscard]] bool isSRGBFormat(std::int32_t internalFormat);
/// Whether `internalFormat` is block-compressed (uploaded with glCompressedTexImage2D).
[[nodiscard]] bool isCompressedFormat(std::int32_t internalFormat);
/// The pixel format (GL_RED, GL_RG, GL_RGB, GL_RGBA, their _INTEGER forms, GL_DEPTH_COMPONENT,
/// GL_DEPTH_STENCIL) that data of `internalFormat` is given or read in; GL_RGBA for any other.
[[nodiscard]] std::uint32_t pixelFormatFor(std::int32_t internalFormat);

} // namespace Engine::epriv
