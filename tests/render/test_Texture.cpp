// Textures on llvmpipe: DDS files made at test time by ImageMagick's convert and NVIDIA texture
// tools' nvcompress/nvassemble, checked level by level and read back from GL; the level rules on
// hand-made files; unusable files; render targets, pixels, sampling parameters, mipmaps, the CPU
// copy across unload and load, and the resource manager's texture lookup.

#include "RenderFixture.h"

#include "core/EngineWindow.h"
#include "resources/BlockDecoding.h"
#include "resources/DDS.h"
#include "resources/ResourceManager.h"
#include "resources/Texture.h"
#include "resources/WindowIcon.h"
#include "support/CaptureStdout.h"

#include <SFML/Graphics/Image.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Engine::Texture;
using Engine::TextureFilter;
using Engine::TextureType;
using Engine::TextureWrap;

namespace {

// The name goes into the shell line unquoted, so pass a plain command name. `command -v` exits
// with 0 only when the shell can resolve it, which lets a test skip itself instead of failing on a
// machine without the tool.
bool haveTool(const char* tool) { return std::system((std::string("command -v ") + tool + " > /dev/null 2>&1").c_str()) == 0; }

/// Runs a shell command in `dir`, quietly; true on success.
bool run(const fs::path& dir, const std::string& command) {
    // The cd happens in the child shell, so the test process keeps its own working directory. The
    // && chain makes a failed cd, or a failed first step of a two-step command, give a non-zero
    // status and so false.
    return std::system(("cd '" + dir.string() + "' && " + command + " > /dev/null 2>&1").c_str()) == 0;
}

// Reads whatever texture is bound to the target on the active unit, so the caller must have bound
// or just loaded the one it means. For a cube map the target is a single face. The start value of
// -1 tells a query that wrote nothing apart from the width 0 that GL reports for a level that was
// not specified.
GLint levelParameter(GLenum target, GLint level, GLenum pname) {
    GLint value = -1;
    glGetTexLevelParameteriv(target, level, pname, &value);
    return value;
}

// Like levelParameter this needs the texture bound first, but wrap and filter modes belong to the
// whole texture, so a cube map is queried through GL_TEXTURE_CUBE_MAP and not through a face.
GLint textureParameter(GLenum target, GLenum pname) {
    GLint value = -1;
    glGetTexParameteriv(target, pname, &value);
    return value;
}

// Gives each test a rendering context from RenderTest and an empty directory of its own, so files
// of the same name in two tests, such as icon.png, do not meet.
class TextureTest : public Engine::test::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // For a parameterised test the name contains a slash, for example
        // LoadsLevelByLevelAndUploads/NvcompressBc1, so the directory is nested and
        // create_directories has to make the parents too. The suite name is not part of the path:
        // two suites on this fixture must not use the same test name.
        dir = fs::path(QUORVO_BINARY_DIR) / "test_texture_files" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears what a run that stopped before TearDown left behind; a stale out.dds could
        // otherwise stand in for one the tool failed to write.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // Runs after a failed ASSERT or a skip as well, so the files go away on those paths too.
    void TearDown() override {
        fs::remove_all(dir);
        RenderTest::TearDown();
    }
    std::string path(const std::string& file) const { return (dir / file).string(); }

    fs::path dir;
    // Tests that check the printed lines construct a second CaptureStdout while this one is
    // active, so captures have to nest.
    Engine::test::CaptureStdout quiet; // load lines and tool chatter stay out of the test log
};

// -------------------------------------------------------------------------------------------------
// Files made by the tools
// -------------------------------------------------------------------------------------------------

struct ToolCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    const char* tool;
    const char* command; // run in the test directory; writes out.dds
    // The format expected in the CPU copy and, with compressed upload, in GL. The test asks for
    // GL_SRGB8_ALPHA8, so DXT1 and DXT5 appear as their sRGB variants; the RGTC formats have none
    // and stay linear.
    GLint internalFormat;
    std::vector<int> keptSides; // square images: the side of each kept level
};

// Levels are kept down to a side of 64: a 256 image with a full chain keeps 256, 128 and 64, a 128
// image keeps two, and a file written with mipmaps=0 has only its base level. A new row needs its
// sides worked out the same way.
const ToolCase kToolCases[] = {
    {"ImageMagickDxt1WithMipmaps", "convert",
     "convert -size 256x256 gradient:red-blue -define dds:compression=dxt1 out.dds",
     GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, {256, 128, 64}},
    {"ImageMagickDxt1WithoutMipmaps", "convert",
     "convert -size 256x256 gradient:red-blue -define dds:compression=dxt1 -define dds:mipmaps=0 out.dds",
     GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, {256}},
    {"ImageMagickDxt5WithMipmaps", "convert",
     "convert -size 128x128 gradient:red-blue -alpha set -channel A -evaluate set 50% +channel "
     "-define dds:compression=dxt5 out.dds",
     GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, {128, 64}},
    {"ImageMagickDxt5WithoutMipmaps", "convert",
     "convert -size 128x128 gradient:red-blue -alpha set -channel A -evaluate set 50% +channel "
     "-define dds:compression=dxt5 -define dds:mipmaps=0 out.dds",
     GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, {128}},
    {"NvcompressBc1", "nvcompress", "convert -size 256x256 gradient:red-blue in.png && nvcompress -bc1 in.png out.dds",
     GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, {256, 128, 64}},
    {"NvcompressBc3", "nvcompress",
     "convert -size 256x256 gradient:red-blue -alpha set in.png && nvcompress -bc3 in.png out.dds",
     GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, {256, 128, 64}},
    {"NvcompressBc4", "nvcompress", "convert -size 128x128 gradient:white-black in.png && nvcompress -bc4 in.png out.dds",
     GL_COMPRESSED_RED_RGTC1, {128, 64}},
    {"NvcompressBc5", "nvcompress", "convert -size 128x128 gradient:red-green in.png && nvcompress -bc5 in.png out.dds",
     GL_COMPRESSED_RG_RGTC2, {128, 64}},
};

// Each table row runs as a separate test with its own SetUp, so one missing tool skips its own
// rows and leaves the others running.
class ToolMadeDDS : public TextureTest, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(ToolMadeDDS, LoadsLevelByLevelAndUploads) {
    const ToolCase& c = GetParam();
    // convert is needed by every row, because the nvcompress commands first use it to draw their
    // in.png.
    if (!haveTool("convert") || !haveTool(c.tool))
        GTEST_SKIP() << c.tool << " is not installed (tools/install-deps.sh installs imagemagick and libnvtt-bin)";
    // Fatal on purpose of order: without out.dds every check below would fail for a reason that
    // has nothing to do with loading.
    ASSERT_TRUE(run(dir, c.command)) << c.command;

    // The file's blocks as they are, even on a software rasteriser.
    Engine::ResourceManager resources;
    // Has to come before the texture is constructed, because the constructor already loads and
    // uploads.
    resources.setBlockFormatUpload(Engine::BlockFormatUpload::Compressed);
    Texture texture(path("out.dds"), false, GL_SRGB8_ALPHA8);
    EXPECT_EQ(texture.type(), TextureType::Texture2D);
    ASSERT_EQ(texture.images().size(), 1u);
    const auto& image = texture.images().front();
    EXPECT_EQ(image.internalFormat, c.internalFormat);
    ASSERT_EQ(image.levels.size(), c.keptSides.size());
    // A 4 x 4 block takes 8 bytes in DXT1 and RGTC1 and 16 bytes in DXT5 and RGTC2.
    const std::uint32_t blockBytes =
        (c.internalFormat == GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT || c.internalFormat == GL_COMPRESSED_RED_RGTC1) ? 8
                                                                                                                    : 16;

    ASSERT_NE(texture.address(), 0u);
    // The level queries below depend on this: nothing in the test binds the texture, so they read
    // the binding that loading left.
    EXPECT_EQ(manager->glState().boundTexture(0, GL_TEXTURE_2D), texture.address()) << "load leaves it bound";
    for (std::size_t n = 0; n < c.keptSides.size(); ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        const int side = c.keptSides[n];
        const auto& level = image.levels[n];
        EXPECT_EQ(level.level, static_cast<int>(n));
        EXPECT_EQ(level.width, side);
        EXPECT_EQ(level.height, side);
        // Blocks across times blocks down times bytes per block: a DXT1 level of side 256 is 64 *
        // 64 * 8 = 32768 bytes. The plain division by 4 holds because every side in the table is a
        // multiple of 4; other sizes would have to round up.
        EXPECT_EQ(level.compressedSize, static_cast<std::uint32_t>((side / 4) * (side / 4)) * blockBytes);
        EXPECT_EQ(level.pixels.size(), level.compressedSize);

        const auto gl = static_cast<GLint>(n);
        EXPECT_EQ(levelParameter(GL_TEXTURE_2D, gl, GL_TEXTURE_WIDTH), side);
        EXPECT_EQ(levelParameter(GL_TEXTURE_2D, gl, GL_TEXTURE_HEIGHT), side);
        EXPECT_EQ(levelParameter(GL_TEXTURE_2D, gl, GL_TEXTURE_COMPRESSED), GL_TRUE);
        EXPECT_EQ(levelParameter(GL_TEXTURE_2D, gl, GL_TEXTURE_COMPRESSED_IMAGE_SIZE),
                  static_cast<GLint>(level.compressedSize));
        EXPECT_EQ(levelParameter(GL_TEXTURE_2D, gl, GL_TEXTURE_INTERNAL_FORMAT), c.internalFormat);
    }
    // Levels below 64 pixels are not uploaded.
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, static_cast<GLint>(c.keptSides.size()), GL_TEXTURE_WIDTH), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Texture, ToolMadeDDS, ::testing::ValuesIn(kToolCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Builds six single-colour faces, joins them into one cube file and compresses that, then checks
// both the kept levels of each face and that the faces end up in the right order.
TEST_F(TextureTest, NvassembledCubeMapUploadsSixFaces) {
    if (!haveTool("convert") || !haveTool("nvassemble") || !haveTool("nvcompress"))
        GTEST_SKIP() << "imagemagick or libnvtt-bin is not installed";
    // The order is the face order of the file and of GL: +X, -X, +Y, -Y, +Z, -Z. Red is therefore
    // +X and magenta -Z, which the read-back at the end relies on.
    const char* colours[] = {"red", "lime", "blue", "yellow", "cyan", "magenta"};
    std::string faces;
    for (const char* colour : colours) {
        ASSERT_TRUE(run(dir, std::string("convert -size 128x128 xc:") + colour + " " + colour + ".png"));
        faces += std::string(" ") + colour + ".png";
    }
    ASSERT_TRUE(run(dir, "nvassemble -cube" + faces + " -o cube.dds && nvcompress -bc1 cube.dds cube_bc1.dds"));

    // Mipmapping is requested here so that the two checks below show the request being dropped for
    // a cube map.
    Texture texture(path("cube_bc1.dds"), true, GL_SRGB8_ALPHA8);
    EXPECT_EQ(texture.type(), TextureType::CubeMap);
    EXPECT_EQ(texture.target(), static_cast<std::uint32_t>(GL_TEXTURE_CUBE_MAP));
    EXPECT_FALSE(texture.isToBeMipmapped()) << "cube maps are not mipmapped";
    EXPECT_FALSE(texture.mipmapped());
    ASSERT_EQ(texture.images().size(), 6u);
    for (std::size_t f = 0; f < 6; ++f) {
        SCOPED_TRACE("face " + std::to_string(f));
        const auto& levels = texture.images()[f].levels;
        // Each face follows the same level rule as a 2D file: of the chain of a 128 face only 128
        // and 64 remain.
        ASSERT_EQ(levels.size(), 2u);
        EXPECT_EQ(levels[0].width, 128);
        EXPECT_EQ(levels[1].width, 64);
        // The six face enums are consecutive, so adding the index to +X reaches each face in turn.
        const auto target = static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f);
        EXPECT_EQ(levelParameter(target, 0, GL_TEXTURE_WIDTH), 128);
        EXPECT_EQ(levelParameter(target, 1, GL_TEXTURE_WIDTH), 64);
    }
    // Each face holds its own colour: read the decoded +X and -Z faces back.
    std::vector<std::uint8_t> rgba(128 * 128 * 4);
    // Rows are packed without padding, so a face fills exactly the 128 * 128 * 4 bytes of the
    // buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // One texel is enough because the face has a single colour; the margin of 8 leaves room for
    // the 5:6:5 endpoints of the blocks.
    EXPECT_NEAR(rgba[0], 255, 8);
    EXPECT_NEAR(rgba[1], 0, 8);
    glGetTexImage(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    EXPECT_NEAR(rgba[0], 255, 8);
    EXPECT_NEAR(rgba[1], 0, 8);
    EXPECT_NEAR(rgba[2], 255, 8);
    for (GLenum pname : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
        EXPECT_EQ(textureParameter(GL_TEXTURE_CUBE_MAP, pname), GL_CLAMP_TO_EDGE);
}

// Runs the CPU decoder and the driver over the same bytes and compares them texel by texel. It
// uses GL directly and no Texture, so a failure points at the decoder and not at loading.
TEST_F(TextureTest, DecodedBlocksMatchWhatTheDriverDecodes) {
    // Random blocks hit every mode: DXT1 with c0 > c1 and c0 <= c1 (transparent black), DXT5 and
    // RGTC alpha with six and eight steps. The driver's own decoding, read back as RGBA8, is the
    // reference; a 6 x 5 image crops its edge blocks.
    namespace dds = Engine::epriv::dds;
    struct Case {
        const char* name;
        GLenum format;
        std::size_t blockBytes;
    };
    const std::vector<Case> cases = {{"DXT1", GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8},
                                     {"DXT3", GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 16},
                                     {"DXT5", GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 16},
                                     {"RGTC1", GL_COMPRESSED_RED_RGTC1, 8},
                                     {"RGTC2", GL_COMPRESSED_RG_RGTC2, 16}};
    // A fixed seed gives the same bytes in every run, so a mismatch can be reproduced. The
    // sequence carries on from case to case, so adding or reordering cases changes the bytes of
    // those after it.
    std::uint32_t seed = 12345;
    const auto nextByte = [&seed] {
        // The unsigned arithmetic wraps modulo 2^32. The top byte is used because the low bits of
        // such a generator repeat after a short period.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<std::uint8_t>(seed >> 24);
    };
    for (const Case& c : cases) {
        // 32 x 16 is made of whole blocks, 8 x 4 of them. 6 x 5 needs 2 x 2 blocks, of which only
        // the top left one is used in full.
        for (const auto& [width, height] : {std::pair{32, 16}, std::pair{6, 5}}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(width) + "x" + std::to_string(height));
            // Adding 3 before dividing rounds up: for 6 x 5, 9 / 4 = 2 and 8 / 4 = 2 give 4
            // blocks, or 64 bytes at 16 per block. glCompressedTexImage2D rejects a size that does
            // not match this exactly.
            const std::size_t blocks = static_cast<std::size_t>((width + 3) / 4) * static_cast<std::size_t>((height + 3) / 4);
            std::vector<std::uint8_t> bytes(blocks * c.blockBytes);
            for (auto& b : bytes) b = nextByte();
            GLuint texture = 0;
            glGenTextures(1, &texture);
            glBindTexture(GL_TEXTURE_2D, texture);
            glCompressedTexImage2D(GL_TEXTURE_2D, 0, c.format, width, height, 0, static_cast<GLsizei>(bytes.size()),
                                   bytes.data());
            std::vector<std::uint8_t> driver(static_cast<std::size_t>(width * height) * 4);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            // GL fills channels the format lacks with 0 and alpha with full, so for RGTC1 and
            // RGTC2 the decoder must write the same constants to match.
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, driver.data());
            // Deleted before the fatal checks, so a failing case leaves no texture behind.
            glDeleteTextures(1, &texture);
            // After a rejected upload the buffer would not hold the driver's decoding, and
            // comparing against it would mean nothing.
            ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

            ASSERT_TRUE(dds::canDecodeBlocks(static_cast<std::int32_t>(c.format)));
            const std::vector<std::uint8_t> ours =
                dds::decodeBlocks(static_cast<std::int32_t>(c.format), width, height, bytes.data(), bytes.size());
            ASSERT_EQ(ours.size(), driver.size());
            int worst = 0;
            // The bytes are promoted to int before the subtraction, so a negative difference does
            // not wrap. Only the largest is kept, which gives one result per image instead of one
            // per byte.
            for (std::size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::abs(ours[i] - driver[i]));
            // The formats leave the rounding of interpolated steps to the implementation: one
            // step in 255.
            EXPECT_LE(worst, 1);
            // One byte short of the blocks: nothing is decoded, nothing past the buffer is read.
            EXPECT_TRUE(dds::decodeBlocks(static_cast<std::int32_t>(c.format), width, height, bytes.data(),
                                          bytes.size() - 1)
                            .empty());
        }
    }
    // Signed RGTC1 is refused although the unsigned form is decoded, so callers must ask
    // canDecodeBlocks for each format.
    EXPECT_FALSE(dds::canDecodeBlocks(GL_COMPRESSED_SIGNED_RED_RGTC1));
    // Automatic decodes on Mesa's software rasterisers only.
    for (const char* software : {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Software Rasterizer swrast"})
        EXPECT_TRUE(dds::decodesBlockFormats(Engine::BlockFormatUpload::Automatic, software)) << software;
    for (const char* hardware : {"NVIDIA GeForce RTX 3060/PCIe/SSE2", "AMD Radeon RX 6600 (radeonsi, navi23)", ""})
        EXPECT_FALSE(dds::decodesBlockFormats(Engine::BlockFormatUpload::Automatic, hardware)) << hardware;
    // The two explicit policies win over the renderer name: Decoded decodes on hardware too, and
    // Compressed keeps the blocks even on llvmpipe.
    EXPECT_TRUE(dds::decodesBlockFormats(Engine::BlockFormatUpload::Decoded, "NVIDIA GeForce RTX 3060/PCIe/SSE2"));
    EXPECT_FALSE(dds::decodesBlockFormats(Engine::BlockFormatUpload::Compressed, "llvmpipe"));
    // The decoded format keeps the colour space of the blocks; turning sRGB into plain RGBA8 would
    // change how shaders read the texels.
    EXPECT_EQ(dds::decodedInternalFormat(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT), GL_SRGB8_ALPHA8);
    EXPECT_EQ(dds::decodedInternalFormat(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT), GL_RGBA8);
}

TEST_F(TextureTest, Dxt1BlocksDecodeToTheirColour) {
    if (!haveTool("convert")) GTEST_SKIP() << "imagemagick is not installed";
    ASSERT_TRUE(run(dir, "convert -size 64x64 xc:'#FF8000' -define dds:compression=dxt1 -define dds:mipmaps=0 c.dds"));
    Texture texture(path("c.dds"), false, GL_SRGB8_ALPHA8);
    std::vector<std::uint8_t> rgba(64 * 64 * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // 5:6:5 endpoints: within a few steps of the original.
    EXPECT_NEAR(rgba[0], 255, 8);
    // Green has six bits: 128 becomes step 32 of 63, which expands to about 130, well inside the
    // margin.
    EXPECT_NEAR(rgba[1], 128, 8);
    EXPECT_NEAR(rgba[2], 0, 8);
    // Alpha is checked exactly, since an opaque DXT1 texel has no rounding in it.
    EXPECT_EQ(rgba[3], 255);
}

// -------------------------------------------------------------------------------------------------
// Hand-made files: the level rules and unusable input
// -------------------------------------------------------------------------------------------------

void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    // Writes the low byte first whatever the host's byte order, as DDS expects: 0xA1007 becomes 07
    // 10 0A 00. The vector must already reach at least four bytes past the offset.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Builds a 128-byte header followed by dataBytes of filler. The sizes in the header and the real
// amount of data are separate arguments and are not checked against each other, which is how the
// tests below make truncated files.
std::vector<std::uint8_t> ddsFile(std::uint32_t width, std::uint32_t height, std::uint32_t mipmapCount,
                                  std::uint32_t linearSize, const char* fourCC, std::size_t dataBytes) {
    std::vector<std::uint8_t> bytes(128 + dataBytes, 0x55);
    // Header fields that are not set afterwards must read as zero, so the filler byte is cleared
    // here and remains only in the block data.
    std::memset(bytes.data(), 0, 128);
    std::memcpy(bytes.data(), "DDS ", 4);
    put32(bytes, 4, 124);
    put32(bytes, 8, 0xA1007);
    // Height comes before width in the header. Swapping them would go unnoticed in the square
    // files and show only in the 100 x 60 one.
    put32(bytes, 12, height);
    put32(bytes, 16, width);
    put32(bytes, 20, linearSize);
    put32(bytes, 28, mipmapCount);
    put32(bytes, 76, 32);
    put32(bytes, 80, 4);
    // Copies exactly four characters without the terminator, so the string must have at least that
    // many.
    std::memcpy(bytes.data() + 84, fourCC, 4);
    put32(bytes, 108, 0x1000);
    return bytes;
}

// Opening truncates an existing file, so writing a path again replaces its content, as
// ReloadRetriesAFileThatHadNoData needs. The stream is closed on return, so the bytes are in the
// file before a Texture opens it.
void write(const std::string& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(TextureTest, LevelExamplesOfHandMadeFiles) {
    // 43704 is the whole DXT1 chain of nine levels: 32768 + 8192 + 2048 + 512 + 128 + 32 + 8 + 8 +
    // 8. The last three are all 8 because a level smaller than a block still takes one.
    write(path("a.dds"), ddsFile(256, 256, 9, 32768, "DXT1", 43704));
    Texture dxt1(path("a.dds"), false, GL_SRGB8_ALPHA8);
    ASSERT_EQ(dxt1.images().front().levels.size(), 3u);
    // 64 / 4 = 16 blocks each way, and 16 * 16 * 8 = 2048.
    EXPECT_EQ(dxt1.images().front().levels[2].compressedSize, 2048u);
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 2, GL_TEXTURE_WIDTH), 64);
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 3, GL_TEXTURE_WIDTH), 0);

    // Sizes round up to whole blocks: 25 * 15 * 16 = 6000 for 100 x 60, 13 * 8 * 16 = 1664 for 50
    // x 30 and 7 * 4 * 16 = 448 for 25 x 15. The base level is kept although its height is under
    // 64; the 50 x 30 level is dropped.
    write(path("b.dds"), ddsFile(100, 60, 3, 6000, "DXT5", 6000 + 1664 + 448));
    Texture dxt5(path("b.dds"), false, GL_SRGB8_ALPHA8);
    ASSERT_EQ(dxt5.images().front().levels.size(), 1u);
    EXPECT_EQ(dxt5.images().front().levels[0].compressedSize, 6000u);
    // Constructing the second texture bound it, so these queries are about b.dds and no longer
    // about a.dds.
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 100);
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT), 60);
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureTest, UnusableFilesGiveATextureWithoutGLNameAndOneLine) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        // A part of the printed line that is particular to this fault, so a file rejected for
        // another reason fails the test.
        const char* reason;
    };
    auto wrongMagic = ddsFile(64, 64, 1, 2048, "DXT1", 2048);
    wrongMagic[0] = 'X';
    // Each file has a fault of its own: truncated.dds announces 32768 bytes and carries 1000,
    // while nolevels.dds has all its data and only the mipmap count is 0.
    const std::vector<Case> cases = {
        {"truncated.dds", ddsFile(256, 256, 1, 32768, "DXT1", 1000), "only 1000 are present"},
        {"short.dds", std::vector<std::uint8_t>(40, 0), "shorter than the 128-byte DDS header"},
        {"magic.dds", wrongMagic, "wrong magic"},
        {"fourcc.dds", ddsFile(64, 64, 1, 2048, "YUY2", 2048), "unsupported FourCC YUY2"},
        {"nolevels.dds", ddsFile(64, 64, 0, 2048, "DXT1", 2048), "mipmap count 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(path(c.name), c.bytes);
        // Opened before the texture, because the lines are printed while the constructor runs.
        Engine::test::CaptureStdout out;
        Texture texture(path(c.name), true, GL_SRGB8_ALPHA8);
        const std::string text = out.text();
        EXPECT_NE(text.find("(Texture) " + path(c.name) + ": "), std::string::npos) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << "the problem and the load line: " << text;
        // An unusable file still leaves one image entry with no levels, so front() is valid here
        // and callers have to test levels.
        EXPECT_TRUE(texture.images().front().levels.empty());
        EXPECT_FALSE(texture.mipmapped());
        // Loaded does not mean usable: the flag is set even without data, so code that needs a GL
        // texture must look at address().
        EXPECT_TRUE(texture.isLoaded());
        EXPECT_EQ(texture.address(), 0u) << "a texture without data has no GL name";
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    Engine::test::CaptureStdout out;
    Texture missing(path("missing.png"), false, GL_RGBA8);
    EXPECT_NE(out.text().find("(Texture) " + path("missing.png") + ": the image cannot be decoded"),
              std::string::npos);
    EXPECT_TRUE(missing.pixels().empty());
}

TEST_F(TextureTest, DxtFilesTakeTheColourSpaceTheTextureAsksFor) {
    // Colour maps ask for sRGB; normal, specular and glow maps for linear data, which an sRGB
    // upload would gamma-decode.
    struct Case {
        const char* fourCC;
        std::size_t bytes; // one 64 x 64 level
        GLint requested;
        // Format of the blocks in the CPU copy under both policies, and of the GL texture when the
        // blocks are uploaded as they are.
        GLint uploaded;
    };
    // A 64 x 64 level has 16 * 16 = 256 blocks: 2048 bytes at 8 per block for DXT1 and 4096 at 16
    // for DXT3 and DXT5.
    const Case cases[] = {
        {"DXT1", 2048, GL_SRGB8_ALPHA8, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT},
        {"DXT1", 2048, GL_RGBA8, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT},
        {"DXT3", 4096, GL_SRGB8_ALPHA8, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT},
        {"DXT3", 4096, GL_RGBA8, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT},
        {"DXT5", 4096, GL_SRGB8_ALPHA8, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT},
        {"DXT5", 4096, GL_RGBA8, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT},
    };
    // Decoded, the texels keep the colour space: sRGB blocks become sRGB bytes.
    Engine::ResourceManager resources;
    for (const Case& c : cases) {
        for (const auto policy : {Engine::BlockFormatUpload::Compressed, Engine::BlockFormatUpload::Decoded}) {
            const bool decoded = policy == Engine::BlockFormatUpload::Decoded;
            SCOPED_TRACE(testing::Message() << c.fourCC << " asked as 0x" << std::hex << c.requested
                                            << (decoded ? ", decoded" : ", compressed"));
            resources.setBlockFormatUpload(policy);
            const std::string file = path(std::string("space_") + c.fourCC + ".dds");
            write(file, ddsFile(64, 64, 1, static_cast<std::uint32_t>(c.bytes), c.fourCC, c.bytes));
            Engine::test::CaptureStdout quiet;
            Texture texture(file, false, c.requested);
            // The CPU copy keeps the blocks either way.
            EXPECT_EQ(texture.images().front().internalFormat, c.uploaded);
            // compressed() speaks of the CPU copy, so it stays true when GL received decoded
            // texels.
            EXPECT_TRUE(texture.compressed());
            ASSERT_NE(texture.address(), 0u);
            texture.bind();
            const GLint sRGB = c.requested == GL_SRGB8_ALPHA8 ? GL_SRGB8_ALPHA8 : GL_RGBA8;
            EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT), decoded ? sRGB : c.uploaded);
            EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED), decoded ? GL_FALSE : GL_TRUE);
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureTest, ReloadRetriesAFileThatHadNoData) {
    // Only 100 of the 2048 bytes are there, so the first load ends without levels.
    write(path("later.dds"), ddsFile(64, 64, 1, 2048, "DXT1", 100));
    Texture texture(path("later.dds"), false, GL_SRGB8_ALPHA8);
    EXPECT_TRUE(texture.images().front().levels.empty());
    write(path("later.dds"), ddsFile(64, 64, 1, 2048, "DXT1", 2048));
    // The unload is needed first: a texture without data still counts as loaded, and loading a
    // loaded texture does nothing. With no levels in the CPU copy, load then goes back to the
    // file.
    texture.unload();
    texture.load();
    ASSERT_EQ(texture.images().front().levels.size(), 1u);
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 64);
}

// -------------------------------------------------------------------------------------------------
// Other kinds of texture
// -------------------------------------------------------------------------------------------------

TEST_F(TextureTest, RenderTargetIsScaled) {
    // The scale applies to both sides: 1024 * 0.5 = 512 and 768 * 0.5 = 384.
    Texture target(1024, 768, GL_UNSIGNED_BYTE, GL_RGBA, GL_RGBA8, 0.5f);
    EXPECT_EQ(target.name(), "RenderTarget");
    EXPECT_EQ(target.type(), TextureType::RenderTarget);
    EXPECT_EQ(target.width(), 512);
    EXPECT_EQ(target.height(), 384);
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 512);
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT), 384);
    EXPECT_EQ(textureParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(textureParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR);

    // The new size is taken as given; the 0.5 from construction is not applied again, or the width
    // would be 50.
    EXPECT_TRUE(target.resizeRenderTarget(100, 50));
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 100);
    // A float target read back as pixels gets exactly width x height x 4 bytes.
    Texture floats(16, 8, GL_FLOAT, GL_RGBA, GL_RGBA16F);
    // 512 bytes, one per channel, although the texture itself stores half floats.
    EXPECT_EQ(floats.pixels().size(), 16u * 8u * 4u);
}

TEST_F(TextureTest, PixelsKeepTheirColoursWhateverTheInternalFormat) {
    for (const sf::Color colour : {sf::Color(0, 0, 0, 255), sf::Color(255, 255, 255, 255), sf::Color(10, 200, 30, 255)}) {
        sf::Image image;
        image.create(2, 2, colour);
        // GL_RGB8 stores no alpha, so the loop below compares three channels, while the CPU copy
        // still has four bytes per pixel and 2 * 2 * 4 = 16 in all.
        Texture texture(image, "Placeholder", GL_TEXTURE_2D, false, GL_RGB8);
        std::vector<std::uint8_t> rgba(2 * 2 * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        for (int p = 0; p < 4; ++p) {
            EXPECT_EQ(rgba[p * 4 + 0], colour.r);
            EXPECT_EQ(rgba[p * 4 + 1], colour.g);
            EXPECT_EQ(rgba[p * 4 + 2], colour.b);
        }
        EXPECT_EQ(texture.pixels().size(), 16u);
        EXPECT_EQ(texture.pixels()[0], colour.r);
    }
}

TEST_F(TextureTest, EngineFormatsMakeTheTexturesGLEnumsWould) {
    const struct {
        const char* name;
        Engine::TextureFormat format;
        GLint internal;
    } cases[] = {
        {"sRGB picture", Engine::TextureFormat::SRGBA8, GL_SRGB8_ALPHA8},
        {"linear colour", Engine::TextureFormat::RGBA8, GL_RGBA8},
        {"one channel", Engine::TextureFormat::R8, GL_R8},
    };
    sf::Image image;
    image.create(2, 2, sf::Color(230, 120, 30, 255));
    ASSERT_TRUE(image.saveToFile(path("orange.png")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Texture fromPixels(image, "Orange", c.format);
        EXPECT_EQ(fromPixels.target(), static_cast<std::uint32_t>(GL_TEXTURE_2D));
        // Two textures are made per case, so each is bound explicitly before its format is read.
        fromPixels.bind();
        EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT), c.internal);
        Texture fromFile(path("orange.png"), c.format);
        fromFile.bind();
        EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT), c.internal);
        // The CPU copy holds the picture's own red value for all three formats: neither sRGB nor
        // the single channel changes it.
        EXPECT_EQ(fromFile.pixels().at(0), 230);
    }
}

TEST_F(TextureTest, DecodedFileIsMipmappedOnRequest) {
    sf::Image image;
    image.create(64, 32, sf::Color(255, 0, 0, 255));
    ASSERT_TRUE(image.saveToFile(path("red.png")));
    Texture texture(path("red.png"), true, GL_SRGB8_ALPHA8);
    EXPECT_EQ(texture.name(), path("red.png"));
    EXPECT_EQ(texture.width(), 64);
    EXPECT_EQ(texture.height(), 32);
    EXPECT_TRUE(texture.mipmapped());
    EXPECT_EQ(texture.minFilter(), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(textureParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(textureParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH), 32);
    // 64 halved six times is 1, the last level; the height reaches 1 earlier and stays there. A
    // generated chain is complete, unlike the levels read from a DDS file, which stop at 64.
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 6, GL_TEXTURE_WIDTH), 1);
    ASSERT_EQ(texture.pixels().size(), 64u * 32u * 4u);
    EXPECT_EQ(texture.pixels()[0], 255);
}

TEST_F(TextureTest, UnloadKeepsTheCpuCopy) {
    sf::Image image;
    image.create(8, 8, sf::Color(1, 2, 3, 4));
    ASSERT_TRUE(image.saveToFile(path("small.png")));
    Engine::test::CaptureStdout out;
    Texture texture(path("small.png"), false, GL_RGBA8);
    texture.unload();
    EXPECT_EQ(texture.address(), 0u);
    // A second unload must do nothing, as must the second load below; the exact log at the end has
    // one line for each real change.
    texture.unload();
    fs::remove(path("small.png")); // a reload must not need the file
    texture.load();
    texture.load();
    ASSERT_NE(texture.address(), 0u);
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 8);
    // The third byte is blue. It comes back as 3 in spite of the alpha of 4, so the colours are
    // not multiplied by alpha.
    EXPECT_EQ(texture.pixels()[2], 3);
    const std::string name = path("small.png");
    EXPECT_EQ(out.text(), "(Texture) : " + name + " - loaded.\n(Texture) : " + name + " - unloaded.\n(Texture) : " +
                              name + " - loaded.\n");
}

TEST_F(TextureTest, SamplingParametersActOnTheBoundTexture) {
    Texture target(4, 4, GL_UNSIGNED_BYTE, GL_RGBA, GL_RGBA8);
    // Static and given only a target, so it changes whichever texture is bound there: here the
    // render target just constructed.
    Texture::setWrapping(GL_TEXTURE_2D, TextureWrap::RepeatMirrored);
    EXPECT_EQ(textureParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T), GL_MIRRORED_REPEAT);

    const struct {
        TextureFilter filter;
        GLint min;
        // Magnification does not use mipmaps, so this is the part of the filter that applies
        // within a level, either nearest or linear.
        GLint mag;
    } filters[] = {
        {TextureFilter::Linear, GL_LINEAR, GL_LINEAR},
        {TextureFilter::Nearest, GL_NEAREST, GL_NEAREST},
        {TextureFilter::Nearest_Mipmap_Nearest, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST},
        {TextureFilter::Nearest_Mipmap_Linear, GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST},
        {TextureFilter::Linear_Mipmap_Nearest, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR},
        {TextureFilter::Linear_Mipmap_Linear, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
    };
    for (const auto& f : filters) {
        target.setFilter(f.filter);
        EXPECT_EQ(textureParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), f.min);
        EXPECT_EQ(textureParameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER), f.mag);
        EXPECT_EQ(target.minFilter(), f.min);
    }

    // Cube maps also get R.
    GLuint cube = manager->glState().genAndBindTexture(GL_TEXTURE_CUBE_MAP);
    Texture::setWrapping(GL_TEXTURE_CUBE_MAP, TextureWrap::ClampToBorder);
    EXPECT_EQ(textureParameter(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R), GL_CLAMP_TO_BORDER);
    EXPECT_EQ(textureParameter(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_BORDER);
    // This name was generated without a Texture object, so the test has to delete it itself.
    manager->glState().deleteTexture(cube);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureTest, ResourceManagerFindsTexturesByName) {
    Engine::ResourceManager resources;
    sf::Image image;
    image.create(2, 2, sf::Color::White);
    ASSERT_TRUE(image.saveToFile(path("icon.png")));
    // Handed to the manager as a raw pointer and not deleted by the test, like the second one
    // below.
    auto* first = new Texture(path("icon.png"), false, GL_RGBA8);
    const auto handle = resources.addTexture(first);
    EXPECT_EQ(handle.type(), 1u);
    EXPECT_EQ(resources.getTexture(path("icon.png")), first);
    auto* second = new Texture(path("icon.png"), false, GL_RGBA8); // constructing again makes another
    resources.addTexture(second);
    EXPECT_EQ(resources.getTexture(path("icon.png")), first) << "the first registered wins";
    // An unknown name gives a null pointer, so callers must check the result.
    EXPECT_EQ(resources.getTexture("other.png"), nullptr);
}

TEST_F(TextureTest, WindowIconComesFromARegisteredTexture) {
    Engine::ResourceManager resources;
    sf::Image image;
    image.create(16, 16, sf::Color(0, 128, 255, 255));
    ASSERT_TRUE(image.saveToFile(path("icon.png")));
    {
        Engine::EngineWindow window("Icon", false);
        // Nothing has registered this picture yet: the call loads it and adds it to the resource
        // manager, where the lookup below finds it under its path.
        Engine::setWindowIcon(window, path("icon.png"));
        Texture* icon = resources.getTexture(path("icon.png"));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->width(), 16);
        EXPECT_EQ(icon->images().front().internalFormat, GL_RGBA8);
        Engine::setWindowIcon(window, path("icon.png"));
        EXPECT_EQ(resources.handles().activeEntryCount(), 1) << "the registered texture is reused";

        // Started only now, so the text holds just the lines of the missing file: the problem,
        // then the load line that is printed even without data.
        Engine::test::CaptureStdout out;
        Engine::setWindowIcon(window, path("missing.png"));
        EXPECT_EQ(out.text(), "(Texture) " + path("missing.png") +
                                  ": the image cannot be decoded: cannot be opened (No such file or directory); "
                                  "the texture has no data.\n"
                                  "(Texture) : " + path("missing.png") + " - loaded.\n");
    }
    // The window lives in the inner block so that it is gone by this point; a context must be
    // current again for TearDown and the tests that follow.
    ASSERT_TRUE(Engine::test::ensureGLContext()); // the window's context went with it
}

} // namespace
