// The baked textures uploaded by the engine's Texture class on a real context (llvmpipe).
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cmath>

#include "DataSet.h"
#include "DdsWriter.h"
#include "support/GLContext.h"
#include "ToolTestSupport.h"
#include "resources/ResourceManager.h"
#include "resources/Texture.h"

using namespace Engine::tools;

namespace {

// Adds nothing to GLTest but a suite name. The textures below make OpenGL calls from their
// constructors on, so the tests have to run on this fixture.
class BakedTextures : public Engine::test::GLTest {};

const std::filesystem::path dataFolder() { return std::filesystem::path(QUORVO_BINARY_DIR) / "data"; }

} // namespace

TEST_F(BakedTextures, UploadAsCompressedTexturesWithTheirLevels) {
    // The blocks as baked, even on a software rasteriser.
    Engine::ResourceManager resources;
    // Has to come before the first Texture is made, because the loop then checks that the driver
    // really holds compressed blocks.
    resources.setBlockFormatUpload(Engine::BlockFormatUpload::Compressed);
    for (const std::string& file : dataSetFiles()) {
        if (std::filesystem::path(file).extension() != ".dds") continue;
        SCOPED_TRACE(file);
        // As the materials make them: diffuse with mipmaps and sRGB, other maps without.
        const bool normalOrGlow = file.find("_Normal") != std::string::npos || file.find("_Glow") != std::string::npos;
        // For example, dreadnaught_Glow.dds is made without mipmaps as GL_RGBA8, while
        // quorvo_a.dds gets mipmaps and GL_SRGB8_ALPHA8.
        Engine::Texture texture((dataFolder() / file).string(), !normalOrGlow,
                                normalOrGlow ? GL_RGBA8 : GL_SRGB8_ALPHA8);
        // OpenGL never hands out 0 as a texture name, and binding 0 would make the queries below
        // ask about the default texture.
        ASSERT_NE(texture.address(), 0u);
        EXPECT_TRUE(texture.compressed());
        glBindTexture(GL_TEXTURE_2D, texture.address());
        GLint width = 0, compressed = 0, levels = 0;
        // Size and compression are asked of the driver, so they show what was uploaded and not
        // just what the Texture object recorded.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
        EXPECT_EQ(width, texture.width());
        EXPECT_EQ(compressed, GL_TRUE);
        // Every stored level of 64 texels and more went up.
        for (GLint w = width; w >= 64; w /= 2, ++levels) {
            GLint levelWidth = 0;
            // levels serves as the level index here and as the count afterwards: a width of 256
            // visits 256, 128 and 64 as levels 0, 1 and 2 and leaves the loop with 3.
            glGetTexLevelParameteriv(GL_TEXTURE_2D, levels, GL_TEXTURE_WIDTH, &levelWidth);
            EXPECT_EQ(levelWidth, w);
        }
        EXPECT_EQ(texture.images().at(0).levels.size(), static_cast<std::size_t>(levels));
        // OpenGL keeps an error until it is asked for, so this one call covers the upload and the
        // queries of this file.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
}

TEST_F(BakedTextures, DriverDecodesTheNormalMapAsTheToolsDo) {
    const std::filesystem::path file = dataFolder() / "Textures/dreadnaught_Normal.dds";
    Engine::Texture texture(file.string(), false, GL_RGBA8);
    ASSERT_NE(texture.address(), 0u);
    const int w = texture.width(), h = texture.height();
    // Two bytes per texel, red and green, the two channels a BC5 normal map stores.
    std::vector<std::uint8_t> rg(static_cast<std::size_t>(w * h * 2));
    glBindTexture(GL_TEXTURE_2D, texture.address());
    // Rows are packed without padding. The default alignment of 4 would pad rows whose byte length
    // is not a multiple of four, and the index computed below would no longer fit.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RG, GL_UNSIGNED_BYTE, rg.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    DdsContents contents;
    std::string error;
    ASSERT_TRUE(decodeDds(Engine::test::readBytes(file), contents, error)) << error;
    int worst = 0;
    // Steps of 7 and 5 save time but still reach all 16 positions within the 4 x 4 blocks, since
    // neither shares a factor with 4.
    for (int y = 0; y < h; y += 7)
        for (int x = 0; x < w; x += 5) {
            const glm::vec4 mine = contents.levels[0].image.at(x, y);
            const std::size_t i = static_cast<std::size_t>((y * w + x) * 2);
            // The decoded value from 0 to 1 is scaled to a byte and rounded. The subtraction is
            // done in int, so a negative difference does not wrap.
            worst = std::max(worst, std::abs(rg[i] - static_cast<int>(std::lround(mine.r * 255.0f))));
            worst = std::max(worst, std::abs(rg[i + 1] - static_cast<int>(std::lround(mine.g * 255.0f))));
        }
    EXPECT_LE(worst, 1); // rounding of the interpolated values only
}
