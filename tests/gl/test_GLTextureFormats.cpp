// The GL tables of textures: every filter and wrap setting of the engine, and every internal
// format the engine creates or reads from files, with what GL must be told about it.
#include "gl/GLTextureFormats.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

using Engine::TextureFilter;
using Engine::TextureFormat;
using Engine::TextureWrap;

// GL takes mipmap filters for minification only; magnification accepts just GL_NEAREST and
// GL_LINEAR. The magnification filter is therefore the first half of the engine's name:
// Linear_Mipmap_Nearest gives GL_LINEAR_MIPMAP_NEAREST for minification and GL_LINEAR for
// magnification.
TEST(GLTextureFormats, EachFilterGivesItsMinificationAndMagnificationFilters) {
    const struct {
        const char* name;
        // The names of the engine and of GL both put the filter within a level first and the
        // choice between levels second, so the two mixed mipmap rows would catch a swap of the
        // halves.
        TextureFilter filter;
        GLint min;
        GLint mag;
    } cases[] = {
        {"linear", TextureFilter::Linear, GL_LINEAR, GL_LINEAR},
        {"nearest", TextureFilter::Nearest, GL_NEAREST, GL_NEAREST},
        {"nearest, nearest mipmap", TextureFilter::Nearest_Mipmap_Nearest, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST},
        {"nearest, linear mipmap", TextureFilter::Nearest_Mipmap_Linear, GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST},
        {"linear, nearest mipmap", TextureFilter::Linear_Mipmap_Nearest, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR},
        {"linear, linear mipmap", TextureFilter::Linear_Mipmap_Linear, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Engine::epriv::glMinFilter(c.filter), c.min);
        EXPECT_EQ(Engine::epriv::glMagFilter(c.filter), c.mag);
    }
}

// The rows have no name, so a failure prints the number of the engine's enum value instead.
TEST(GLTextureFormats, EachWrapGivesItsMode) {
    const struct {
        TextureWrap wrap;
        GLint mode;
    } cases[] = {
        {TextureWrap::Repeat, GL_REPEAT},
        {TextureWrap::RepeatMirrored, GL_MIRRORED_REPEAT},
        {TextureWrap::ClampToEdge, GL_CLAMP_TO_EDGE},
        {TextureWrap::ClampToBorder, GL_CLAMP_TO_BORDER},
    };
    for (const auto& c : cases) EXPECT_EQ(Engine::epriv::glWrap(c.wrap), c.mode) << static_cast<int>(c.wrap);
}

// The two properties are independent, and the table holds all four combinations: GL_RGBA8 is
// neither, GL_SRGB8 only sRGB, GL_COMPRESSED_RED_RGTC1 only compressed, and GL_COMPRESSED_SRGB
// both. A function that derived one answer from the other would fail in some row.
TEST(GLTextureFormats, EveryFormatTheEngineUsesIsKnownAsSRGBOrCompressedOrNeither) {
    const struct {
        // Shown when a row fails. It names the use as well as the format, since one format can
        // serve several: GL_RGB16F appears for the lighting target and again for cube maps.
        const char* name;
        GLenum format;
        bool srgb;
        bool compressed;
    } cases[] = {
        // Render targets and pictures decoded to pixels.
        {"RGB8 (diffuse target)", GL_RGB8, false, false},
        {"RGBA8 (misc, small targets, decoded images)", GL_RGBA8, false, false},
        {"RGBA16F (normal target)", GL_RGBA16F, false, false},
        {"RGB16F (lighting target)", GL_RGB16F, false, false},
        {"RG32F (tile depth ranges)", GL_RG32F, false, false},
        {"RG16F (BRDF table)", GL_RG16F, false, false},
        {"RGB16F cube maps (sky light)", GL_RGB16F, false, false},
        {"depth-stencil", GL_DEPTH24_STENCIL8, false, false},
        {"sRGB8", GL_SRGB8, true, false},
        {"sRGB8 alpha", GL_SRGB8_ALPHA8, true, false},
        {"sRGB", GL_SRGB, true, false},
        {"sRGB alpha", GL_SRGB_ALPHA, true, false},
        // DDS files.
        {"DXT1", GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, false, true},
        {"DXT1 without alpha", GL_COMPRESSED_RGB_S3TC_DXT1_EXT, false, true},
        {"DXT3", GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, false, true},
        {"DXT5", GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, false, true},
        {"sRGB DXT1", GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, true, true},
        {"sRGB DXT1 without alpha", GL_COMPRESSED_SRGB_S3TC_DXT1_EXT, true, true},
        {"sRGB DXT3", GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, true, true},
        {"sRGB DXT5", GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, true, true},
        {"BC4", GL_COMPRESSED_RED_RGTC1, false, true},
        {"BC4 signed", GL_COMPRESSED_SIGNED_RED_RGTC1, false, true},
        {"BC5", GL_COMPRESSED_RG_RGTC2, false, true},
        {"BC5 signed", GL_COMPRESSED_SIGNED_RG_RGTC2, false, true},
        {"generic compressed RGB", GL_COMPRESSED_RGB, false, true},
        {"generic compressed RGBA", GL_COMPRESSED_RGBA, false, true},
        {"generic compressed sRGB", GL_COMPRESSED_SRGB, true, true},
        {"generic compressed sRGB alpha", GL_COMPRESSED_SRGB_ALPHA, true, true},
        {"generic compressed red", GL_COMPRESSED_RED, false, true},
        {"generic compressed RG", GL_COMPRESSED_RG, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The functions take a signed integer, the type GL uses for the internal format of
        // glTexImage2D, while the enums are unsigned. The values in the table fit both types, so
        // the cast does not change them.
        EXPECT_EQ(Engine::epriv::isSRGBFormat(static_cast<std::int32_t>(c.format)), c.srgb);
        EXPECT_EQ(Engine::epriv::isCompressedFormat(static_cast<std::int32_t>(c.format)), c.compressed);
    }
}

// The pixel format follows the channels, not their size or encoding: GL_RGB8, GL_RGB16F and
// GL_SRGB8 all give GL_RGB. Integer formats need the _INTEGER variants, because GL refuses to mix
// integer and non-integer formats in a transfer: GL_R32F gives GL_RED but GL_R32I gives
// GL_RED_INTEGER. Depth and stencil have formats of their own.
TEST(GLTextureFormats, EachFormatIsGivenAndReadInItsPixelFormat) {
    const struct {
        const char* name;
        GLenum format;
        // The last row fixes the fallback: a format the function does not know gives GL_RGBA and
        // is not reported as an error.
        GLenum pixel;
    } cases[] = {
        {"RGB8 (diffuse target)", GL_RGB8, GL_RGB},
        {"RGBA8", GL_RGBA8, GL_RGBA},
        {"RGBA16F (normal target)", GL_RGBA16F, GL_RGBA},
        {"RGB16F (lighting target, sky maps)", GL_RGB16F, GL_RGB},
        {"RG16F (BRDF table)", GL_RG16F, GL_RG},
        {"RG32F (tile depth ranges)", GL_RG32F, GL_RG},
        {"R8", GL_R8, GL_RED},
        {"R32F", GL_R32F, GL_RED},
        {"sRGB8", GL_SRGB8, GL_RGB},
        {"sRGB8 alpha", GL_SRGB8_ALPHA8, GL_RGBA},
        {"depth", GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT},
        {"depth-stencil", GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL},
        {"stencil", GL_STENCIL_INDEX8, GL_STENCIL_INDEX},
        {"DXT1 without alpha", GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_RGB},
        {"DXT5", GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_RGBA},
        {"BC4", GL_COMPRESSED_RED_RGTC1, GL_RED},
        {"BC5", GL_COMPRESSED_RG_RGTC2, GL_RG},
        {"R32I", GL_R32I, GL_RED_INTEGER},
        {"RGBA8UI", GL_RGBA8UI, GL_RGBA_INTEGER},
        {"RGB16I", GL_RGB16I, GL_RGB_INTEGER},
        {"an unknown value", 0x1234u, GL_RGBA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Engine::epriv::pixelFormatFor(static_cast<std::int32_t>(c.format)), c.pixel);
    }
}

// Feeds the result of glInternalFormat back into the two classifying functions, so the three have
// to agree. SRGBA8, for example, must become GL_SRGB8_ALPHA8, which must then count as sRGB and as
// uncompressed.
TEST(GLTextureFormats, EachEngineFormatIsItsGLInternalFormat) {
    const struct {
        TextureFormat format;
        GLenum internal;
        // Separates pairs that differ only in encoding: RGB8 and SRGB8 have the same channels and
        // sizes, and mixing them up would change how sampled colours are converted.
        bool srgb;
    } cases[] = {
        {TextureFormat::RGBA8, GL_RGBA8, false},   {TextureFormat::RGB8, GL_RGB8, false},
        {TextureFormat::SRGBA8, GL_SRGB8_ALPHA8, true}, {TextureFormat::SRGB8, GL_SRGB8, true},
        {TextureFormat::R8, GL_R8, false},         {TextureFormat::RGBA16F, GL_RGBA16F, false},
        {TextureFormat::RGB16F, GL_RGB16F, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        const std::int32_t internal = Engine::epriv::glInternalFormat(c.format);
        EXPECT_EQ(internal, static_cast<GLint>(c.internal));
        EXPECT_EQ(Engine::epriv::isSRGBFormat(internal), c.srgb);
        // No row is a compressed format, so this is a constant and not a column; adding a
        // compressed engine format would need one.
        EXPECT_FALSE(Engine::epriv::isCompressedFormat(internal));
    }
}
