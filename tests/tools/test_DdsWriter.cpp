/*
 * Encodes synthetic gradients as DDS files in memory and reads them back in two ways. The engine's
 * dds::parse shows which levels would be uploaded and what the header says, while the tools'
 * decodeDds gives back the pixels of the whole chain for comparison with the source. No files are
 * written, as the bytes go straight from encodeDds to the readers. The last test cuts such a file
 * short to see the decoder refuse it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "DdsWriter.h"
#include "resources/DDS.h"

using namespace Engine::tools;
namespace dds = Engine::epriv::dds;

namespace {

// Red grows with x and green with y, each from 0 to just under 1, and blue stays at 0.5. Alpha
// grows along the diagonal or is 1 throughout. In a 64 x 64 image the pixel (32, 16) is (0.5,
// 0.25, 0.5) with alpha 48 / 128 = 0.375.
Image gradient(int w, int h, bool alpha) {
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.at(x, y) = glm::vec4(static_cast<float>(x) / static_cast<float>(w), static_cast<float>(y) / static_cast<float>(h),
                                     0.5f, alpha ? static_cast<float>(x + y) / static_cast<float>(w + h) : 1.0f);
    return img;
}

} // namespace

TEST(DdsWriter, EngineReaderKeepsTheLevelsItUploads) {
    struct Case {
        const char* name;
        BlockFormat format;
        int size;
        std::int32_t internalFormat;
        std::vector<int> keptSides; ///< levels of 64 and more
    };
    const Case cases[] = {
        {"DXT1 256", BlockFormat::BC1, 256, dds::COMPRESSED_SRGB_ALPHA_S3TC_DXT1, {256, 128, 64}},
        {"DXT5 512", BlockFormat::BC3, 512, dds::COMPRESSED_SRGB_ALPHA_S3TC_DXT5, {512, 256, 128, 64}},
        {"ATI2 1024", BlockFormat::BC5, 1024, dds::COMPRESSED_RG_RGTC2, {1024, 512, 256, 128, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes = encodeDds(gradient(c.size, c.size, true), c.format, true);
        const dds::Image image = dds::parse(bytes);
        ASSERT_TRUE(image.ok) << image.error;
        EXPECT_EQ(image.internalFormat, c.internalFormat);
        EXPECT_EQ(image.header.width, static_cast<std::uint32_t>(c.size));
        // The header counts the whole chain, not just the kept levels: a side of 256 gives 8 + 1 =
        // 9 levels, of which the reader keeps 3.
        EXPECT_EQ(image.header.mipmapCount, static_cast<std::uint32_t>(std::log2(c.size)) + 1); // down to 1 x 1
        // linearSize covers the top level alone: 256 x 256 in BC1 is 64 x 64 blocks of 8 bytes,
        // 32768 in all.
        EXPECT_EQ(image.header.linearSize, levelBytes(c.format, c.size, c.size));
        EXPECT_FALSE(image.cubeMap);
        ASSERT_EQ(image.faces.size(), 1u);
        // An assertion, because the loop below indexes the levels by the expected count.
        ASSERT_EQ(image.faces[0].levels.size(), c.keptSides.size());
        for (std::size_t n = 0; n < c.keptSides.size(); ++n) {
            const auto& level = image.faces[0].levels[n];
            EXPECT_EQ(level.width, c.keptSides[n]);
            EXPECT_EQ(level.compressedSize, levelBytes(c.format, c.keptSides[n], c.keptSides[n]));
            EXPECT_EQ(level.bytes.size(), level.compressedSize);
        }
        // The file holds the whole chain, so it is shorter than the engine's generous read.
        EXPECT_LE(bytes.size() - 128, image.requestedBytes);
    }
}

TEST(DdsWriter, LevelsDecodeCloseToTheirSource) {
    const Image source = gradient(64, 64, true);
    for (BlockFormat format : {BlockFormat::BC1, BlockFormat::BC3, BlockFormat::BC5}) {
        SCOPED_TRACE(fourCC(format));
        DdsContents contents;
        std::string error;
        ASSERT_TRUE(decodeDds(encodeDds(source, format, true), contents, error)) << error;
        EXPECT_EQ(contents.fourCC, fourCC(format));
        ASSERT_EQ(contents.levels.size(), 7u); // 64 .. 1
        EXPECT_EQ(contents.levels.back().width, 1);
        float worst = 0.0f;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const glm::vec4 got = contents.levels[0].image.at(x, y), want = source.at(x, y);
                // BC5 stores only red and green, so blue has no counterpart to compare with.
                const int channels = format == BlockFormat::BC5 ? 2 : 3;
                for (int k = 0; k < channels; ++k) worst = std::max(worst, std::fabs(got[k] - want[k]));
                // Alpha is compared for BC3 alone: BC1 has at most one bit for it, too little for
                // a gradient, and BC5 has none.
                if (format == BlockFormat::BC3) worst = std::max(worst, std::fabs(got.a - want.a));
            }
        // Block compression of a smooth gradient stays within a few percent.
        EXPECT_LT(worst, format == BlockFormat::BC5 ? 0.02f : 0.06f);
    }
}

TEST(DdsWriter, OddSizesKeepOnlyTheTopLevelInTheEngine) {
    // 100 x 60 DXT5 with its chain: level 1 is 50 x 30, below the engine's 64-texel limit.
    const std::vector<std::uint8_t> bytes = encodeDds(gradient(100, 60, true), BlockFormat::BC3, true);
    const dds::Image image = dds::parse(bytes);
    ASSERT_TRUE(image.ok) << image.error;
    // The top level stays although its height of 60 is itself below 64, so the limit applies to
    // the smaller levels only.
    ASSERT_EQ(image.faces[0].levels.size(), 1u);
    // 100 / 4 = 25 by 60 / 4 = 15 blocks of 16 bytes each, 6000 bytes.
    EXPECT_EQ(image.faces[0].levels[0].compressedSize, 25u * 15u * 16u);
    DdsContents contents;
    std::string error;
    ASSERT_TRUE(decodeDds(bytes, contents, error)) << error;
    // The tools' decoder keeps the small levels that the engine leaves out, so the halved size can
    // be checked here.
    EXPECT_EQ(contents.levels[1].width, 50);
    EXPECT_EQ(contents.levels[1].height, 30);
}

TEST(DdsWriter, WithoutMipmapsTheFileHoldsOneLevel) {
    const std::vector<std::uint8_t> bytes = encodeDds(gradient(128, 128, false), BlockFormat::BC1, false);
    // A DDS file starts with 128 bytes, the 4-byte magic and the 124-byte header. The single level
    // adds 32 x 32 blocks of 8 bytes, which makes 8320.
    EXPECT_EQ(bytes.size(), 128u + levelBytes(BlockFormat::BC1, 128, 128));
    const dds::Image image = dds::parse(bytes);
    ASSERT_TRUE(image.ok) << image.error;
    EXPECT_EQ(image.faces[0].levels.size(), 1u);
}

TEST(DdsWriter, DecoderRejectsShortFiles) {
    std::vector<std::uint8_t> bytes = encodeDds(gradient(64, 64, false), BlockFormat::BC1, true);
    // Eight bytes are one BC1 block. Even the 1 x 1 level takes a full block, so this removes
    // exactly the last level while the header still announces it.
    bytes.resize(bytes.size() - 8);
    DdsContents contents;
    std::string error;
    EXPECT_FALSE(decodeDds(bytes, contents, error));
    EXPECT_NE(error.find("past the end"), std::string::npos);
}
