/*
 * Stateless lookups that turn the engine's texture settings and GL internal formats into GL enums.
 * They make no GL calls, so they need no context. One group maps engine enums to the values GL
 * expects. The other classifies an internal format held as a plain integer, so a result of
 * glInternalFormat can be passed straight to it. Each function has a fallback, so an unknown value
 * gives an ordinary result, not an error.
 */
#include "gl/GLTextureFormats.h"

#include <GL/glew.h>

namespace Engine::epriv {

std::int32_t glInternalFormat(TextureFormat format) {
    switch (format) {
    case TextureFormat::RGBA8: return GL_RGBA8;
    case TextureFormat::RGB8: return GL_RGB8;
    case TextureFormat::SRGBA8: return GL_SRGB8_ALPHA8;
    case TextureFormat::SRGB8: return GL_SRGB8;
    case TextureFormat::R8: return GL_R8;
    case TextureFormat::RGBA16F: return GL_RGBA16F;
    case TextureFormat::RGB16F: return GL_RGB16F;
    }
    // Reached only by a value cast from outside the enumerators. With no default in the switch, a
    // compiler that checks enum switches can report an enumerator that has no case.
    return GL_RGBA8;
}

std::int32_t glMinFilter(TextureFilter filter) {
    switch (filter) {
    case TextureFilter::Linear: return GL_LINEAR;
    case TextureFilter::Nearest: return GL_NEAREST;
    case TextureFilter::Nearest_Mipmap_Nearest: return GL_NEAREST_MIPMAP_NEAREST;
    case TextureFilter::Nearest_Mipmap_Linear: return GL_NEAREST_MIPMAP_LINEAR;
    case TextureFilter::Linear_Mipmap_Nearest: return GL_LINEAR_MIPMAP_NEAREST;
    case TextureFilter::Linear_Mipmap_Linear: return GL_LINEAR_MIPMAP_LINEAR;
    }
    return GL_LINEAR;
}

// Magnification has no mipmap levels, and GL accepts only GL_NEAREST and GL_LINEAR here, so the
// first half of a pair decides: Nearest_Mipmap_Linear gives GL_NEAREST, Linear_Mipmap_Nearest
// gives GL_LINEAR.
std::int32_t glMagFilter(TextureFilter filter) {
    switch (filter) {
    case TextureFilter::Nearest:
    case TextureFilter::Nearest_Mipmap_Nearest:
    case TextureFilter::Nearest_Mipmap_Linear: return GL_NEAREST;
    default: return GL_LINEAR;
    }
}

std::int32_t glWrap(TextureWrap wrap) {
    switch (wrap) {
    case TextureWrap::Repeat: return GL_REPEAT;
    case TextureWrap::RepeatMirrored: return GL_MIRRORED_REPEAT;
    case TextureWrap::ClampToEdge: return GL_CLAMP_TO_EDGE;
    case TextureWrap::ClampToBorder: return GL_CLAMP_TO_BORDER;
    }
    return GL_REPEAT;
}

bool isSRGBFormat(std::int32_t internalFormat) {
    // GL's constants are compared as unsigned; a negative input such as -1 becomes 0xFFFFFFFF,
    // matches no case and gives false.
    switch (static_cast<GLenum>(internalFormat)) {
    case GL_SRGB:
    case GL_SRGB8:
    case GL_SRGB_ALPHA:
    case GL_SRGB8_ALPHA8:
    case GL_COMPRESSED_SRGB:
    case GL_COMPRESSED_SRGB_ALPHA:
    case GL_COMPRESSED_SRGB_S3TC_DXT1_EXT:
    case GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT:
    case GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT:
    case GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT: return true;
    default: return false;
    }
}

bool isCompressedFormat(std::int32_t internalFormat) {
    switch (static_cast<GLenum>(internalFormat)) {
    case GL_COMPRESSED_RED:
    case GL_COMPRESSED_RG:
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT:
    case GL_COMPRESSED_RGB:
    case GL_COMPRESSED_RGBA:
    // The sRGB block formats are listed here and in isSRGBFormat, as both answers hold for them; a
    // new one has to be added to both.
    case GL_COMPRESSED_SRGB:
    case GL_COMPRESSED_SRGB_ALPHA:
    case GL_COMPRESSED_SRGB_S3TC_DXT1_EXT:
    case GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT:
    case GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT:
    case GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT:
    case GL_COMPRESSED_RED_RGTC1:
    case GL_COMPRESSED_SIGNED_RED_RGTC1:
    case GL_COMPRESSED_RG_RGTC2:
    case GL_COMPRESSED_SIGNED_RG_RGTC2: return true;
    default: return false;
    }
}

// Bit depth, sRGB encoding and compression do not affect the result, only the channels and whether
// they are integers: GL_R8 and GL_R32F both give GL_RED.
std::uint32_t pixelFormatFor(std::int32_t internalFormat) {
    switch (static_cast<GLenum>(internalFormat)) {
    case GL_STENCIL_INDEX:
    case GL_STENCIL_INDEX8: return GL_STENCIL_INDEX;
    case GL_DEPTH_COMPONENT:
    case GL_DEPTH_COMPONENT16:
    case GL_DEPTH_COMPONENT24:
    case GL_DEPTH_COMPONENT32:
    case GL_DEPTH_COMPONENT32F: return GL_DEPTH_COMPONENT;
    case GL_RED:
    case GL_COMPRESSED_RED:
    case GL_R8:
    case GL_R16:
    case GL_R16F:
    case GL_R32F:
    case GL_COMPRESSED_RED_RGTC1:
    case GL_COMPRESSED_SIGNED_RED_RGTC1:
    case GL_R8_SNORM:
    case GL_R16_SNORM: return GL_RED;
    case GL_RGB:
    case GL_R3_G3_B2:
    case GL_RGB4:
    case GL_RGB5:
    case GL_RGB8:
    case GL_RGB10:
    case GL_RGB12:
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT:
    case GL_COMPRESSED_RGB:
    case GL_RGB32F:
    case GL_RGB16F:
    case GL_R11F_G11F_B10F:
    case GL_RGB9_E5:
    case GL_SRGB8:
    case GL_COMPRESSED_SRGB:
    case GL_COMPRESSED_SRGB_S3TC_DXT1_EXT:
    case GL_RGB8_SNORM:
    case GL_RGB16_SNORM: return GL_RGB;
    case GL_COMPRESSED_RG:
    case GL_RG:
    case GL_RG8:
    case GL_RG16:
    case GL_RG16F:
    case GL_RG32F:
    case GL_COMPRESSED_RG_RGTC2:
    case GL_COMPRESSED_SIGNED_RG_RGTC2:
    case GL_RG8_SNORM:
    case GL_RG16_SNORM: return GL_RG;
    // Unnormalised integer formats need the _INTEGER layouts; GL rejects a transfer that pairs an
    // integer texture with a plain layout such as GL_RED.
    case GL_R8I:
    case GL_R8UI:
    case GL_R16I:
    case GL_R16UI:
    case GL_R32I:
    case GL_R32UI: return GL_RED_INTEGER;
    case GL_RG8I:
    case GL_RG8UI:
    case GL_RG16I:
    case GL_RG16UI:
    case GL_RG32I:
    case GL_RG32UI: return GL_RG_INTEGER;
    case GL_DEPTH_STENCIL:
    case GL_DEPTH24_STENCIL8:
    case GL_DEPTH32F_STENCIL8: return GL_DEPTH_STENCIL;
    case GL_RGBA8I:
    case GL_RGBA8UI:
    case GL_RGBA16I:
    case GL_RGBA16UI:
    case GL_RGBA32I:
    case GL_RGBA32UI: return GL_RGBA_INTEGER;
    case GL_RGB8I:
    case GL_RGB8UI:
    case GL_RGB16I:
    case GL_RGB16UI:
    case GL_RGB32I:
    case GL_RGB32UI: return GL_RGB_INTEGER;
    // Non-integer RGBA formats have no case of their own and rely on this line, among them
    // GL_RGBA8, GL_SRGB8_ALPHA8 and GL_RGBA16F. A format with fewer channels that is not listed
    // above would also be treated as four channels.
    default: return GL_RGBA;
    }
}

} // namespace Engine::epriv
