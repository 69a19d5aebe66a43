// The DDS reader on files built byte by byte: the level rules, cube faces, and every way a file
// can be unusable (which must give an error, never a read outside the bytes).

#include "resources/DDS.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace dds = Engine::epriv::dds;

namespace {

// Each test describes a file in a Spec, lets makeDDS turn it into bytes and hands those to
// dds::parse, so no file on disk is needed except for the test of a missing one. The sizes claimed
// in the header and the number of data bytes are separate fields, which lets a test make them
// disagree. The data follows a formula that patternAt repeats, so the first and last byte of a
// level show which offset it was copied from. The defaults give a 256 x 256 DXT1 header with one
// level but no data.
struct Spec {
    std::uint32_t width = 256;
    std::uint32_t height = 256;
    std::uint32_t mipmapCount = 1;
    // Written to the header as it stands and never worked out from the sides. For DXT1 at 256 x
    // 256 the base level takes 64 x 64 blocks of 8 bytes, 32768.
    std::uint32_t linearSize = 0;
    std::uint32_t fourCC = dds::fourCC('D', 'X', 'T', '1');
    std::uint32_t flags = 0xA1007;
    // For cube maps, 0x200 marks the cube and the higher bits used in the tests stand for its
    // faces.
    std::uint32_t caps = 0x1000;
    std::uint32_t caps2 = 0;
    // Bytes really appended after the header or headers, whatever the header claims.
    std::size_t dataBytes = 0;
    std::vector<std::uint32_t> dx10; // extension header words, when any
};

// Low byte first, and in place: the vector must already reach at + 4, since nothing is grown here.
// 256 becomes 00 01 00 00.
void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

/// A DDS file whose data bytes are a counting pattern, so copied levels can be told apart.
std::vector<std::uint8_t> makeDDS(const Spec& s) {
    // Starts zeroed, so header words that are not set below read as 0.
    std::vector<std::uint8_t> bytes(dds::HEADER_SIZE, 0);
    std::memcpy(bytes.data(), "DDS ", 4);
    put32(bytes, 4, 124);
    put32(bytes, 8, s.flags);
    put32(bytes, 12, s.height);
    put32(bytes, 16, s.width);
    put32(bytes, 20, s.linearSize);
    put32(bytes, 28, s.mipmapCount);
    put32(bytes, 76, 32);
    put32(bytes, 80, 0x4);
    put32(bytes, 84, s.fourCC);
    put32(bytes, 108, s.caps);
    put32(bytes, 112, s.caps2);
    for (std::uint32_t word : s.dx10) {
        // The vector grows by one word before put32 fills it. The extension words end up between
        // the header and the data, which moves the start of the data.
        bytes.resize(bytes.size() + 4);
        put32(bytes, bytes.size() - 4, word);
    }
    const std::size_t start = bytes.size();
    bytes.resize(start + s.dataBytes);
    // The i / 251 term keeps the pattern from repeating after 256 bytes. Offsets 0, 32768 and
    // 40960 would each give 0 from i * 7 alone; with it they give 0, 130 and 163.
    for (std::size_t i = 0; i < s.dataBytes; ++i) bytes[start + i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

// Must stay the same formula as the fill in makeDDS, or the offset checks compare with the wrong
// bytes.
std::uint8_t patternAt(std::size_t i) { return static_cast<std::uint8_t>(i * 7 + i / 251); }

TEST(DDS, Dxt1Of256WithNineLevelsKeepsThree) {
    Spec s;
    s.mipmapCount = 9;
    s.linearSize = 32768;
    s.dataBytes = 32768 + 8192 + 2048 + 512 + 128 + 32 + 8 + 8 + 8; // the whole chain, as a writer stores it
    const auto image = dds::parse(makeDDS(s));
    ASSERT_TRUE(image.ok) << image.error;
    // Twice linearSize, in line with the factor 2 expected for 8-byte blocks. The file holds 43704
    // data bytes, fewer than that, and readBytes reports what was there.
    EXPECT_EQ(image.requestedBytes, 65536u);
    EXPECT_EQ(image.readBytes, s.dataBytes);
    EXPECT_EQ(image.internalFormat, dds::COMPRESSED_SRGB_ALPHA_S3TC_DXT1);
    EXPECT_FALSE(image.cubeMap);
    ASSERT_EQ(image.faces.size(), 1u);
    const auto& levels = image.faces[0].levels;
    // The 32 x 32 level and those after it are stored in the file but not kept.
    ASSERT_EQ(levels.size(), 3u);
    const int sides[] = {256, 128, 64};
    const std::uint32_t sizes[] = {32768, 8192, 2048};
    const std::size_t offsets[] = {0, 32768, 40960};
    for (std::size_t n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(levels[n].level, static_cast<int>(n));
        EXPECT_EQ(levels[n].width, sides[n]);
        EXPECT_EQ(levels[n].height, sides[n]);
        EXPECT_EQ(levels[n].compressedSize, sizes[n]);
        ASSERT_EQ(levels[n].bytes.size(), sizes[n]);
        EXPECT_EQ(levels[n].bytes.front(), patternAt(offsets[n]));
        EXPECT_EQ(levels[n].bytes.back(), patternAt(offsets[n] + sizes[n] - 1));
    }
}

// The base level is kept although its height of 60 is below 64, as the limit applies from level 1
// on. Level 1 would be 50 x 30. Sides that are no multiple of 4 round up to whole blocks: 13 x 8 x
// 16 = 1664 bytes for level 1, 7 x 4 x 16 = 448 for level 2.
TEST(DDS, Dxt5Of100By60KeepsOnlyTheBaseLevel) {
    Spec s;
    s.width = 100;
    s.height = 60;
    s.mipmapCount = 3;
    s.linearSize = 6000;
    s.fourCC = dds::fourCC('D', 'X', 'T', '5');
    s.dataBytes = 6000 + 1664 + 448;
    const auto image = dds::parse(makeDDS(s));
    ASSERT_TRUE(image.ok) << image.error;
    EXPECT_EQ(image.internalFormat, dds::COMPRESSED_SRGB_ALPHA_S3TC_DXT5);
    ASSERT_EQ(image.faces[0].levels.size(), 1u);
    EXPECT_EQ(image.faces[0].levels[0].width, 100);
    EXPECT_EQ(image.faces[0].levels[0].height, 60);
    EXPECT_EQ(image.faces[0].levels[0].compressedSize, 25u * 15u * 16u);
}

// Levels after the first are kept only while both sides are at least 64: the non-square chains
// below keep fewer levels than a rule asking for one side only (which would also keep 128 x 16,
// 64 x 8, 128 x 32 and 64 x 16). Sizes and offsets are the level sizes of the chain stored in
// the file, worked out by hand.
TEST(DDS, NonSquareChainsKeepLevelsWhileBothSidesReach64) {
    // One level the parser should keep, with its offset counted from the start of the data.
    struct Kept {
        int width;
        int height;
        std::uint32_t size;
        std::size_t offset;
    };
    struct Case {
        const char* name;
        std::uint32_t width;
        std::uint32_t height;
        std::uint32_t fourCC;
        std::uint32_t mipmapCount;
        std::uint32_t linearSize;
        std::size_t dataBytes;
        std::vector<Kept> kept;
    };
    // Each shape appears in both orientations, so a rule that looked at the width alone or the
    // height alone would fail one of the pair.
    const Case cases[] = {
        // DXT1, 8 bytes a block. Chain 256x32 4096, 128x16 1024, 64x8 256, 32x4 64, 16x2 32, 8x1 16,
        // then three 8-byte levels.
        {"DXT1 256 x 32, full chain", 256, 32, dds::fourCC('D', 'X', 'T', '1'), 9, 4096,
         4096 + 1024 + 256 + 64 + 32 + 16 + 8 + 8 + 8, {{256, 32, 4096, 0}}},
        {"DXT1 32 x 256, full chain", 32, 256, dds::fourCC('D', 'X', 'T', '1'), 9, 4096,
         4096 + 1024 + 256 + 64 + 32 + 16 + 8 + 8 + 8, {{32, 256, 4096, 0}}},
        // DXT5, 16 bytes a block. Chain 512x128 65536, 256x64 16384, 128x32 4096, 64x16 1024,
        // 32x8 256, 16x4 64, 8x2 32, then three 16-byte levels.
        {"DXT5 512 x 128, full chain", 512, 128, dds::fourCC('D', 'X', 'T', '5'), 10, 65536,
         65536 + 16384 + 4096 + 1024 + 256 + 64 + 32 + 16 + 16 + 16, {{512, 128, 65536, 0}, {256, 64, 16384, 65536}}},
        {"DXT5 128 x 512, full chain", 128, 512, dds::fourCC('D', 'X', 'T', '5'), 10, 65536,
         65536 + 16384 + 4096 + 1024 + 256 + 64 + 32 + 16 + 16 + 16, {{128, 512, 65536, 0}, {64, 256, 16384, 65536}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spec s;
        s.width = c.width;
        s.height = c.height;
        s.fourCC = c.fourCC;
        s.mipmapCount = c.mipmapCount;
        s.linearSize = c.linearSize;
        s.dataBytes = c.dataBytes;
        const auto image = dds::parse(makeDDS(s));
        ASSERT_TRUE(image.ok) << image.error;
        // The levels that are dropped still count as read.
        EXPECT_EQ(image.readBytes, c.dataBytes);
        ASSERT_EQ(image.faces.size(), 1u);
        const auto& levels = image.faces[0].levels;
        ASSERT_EQ(levels.size(), c.kept.size());
        for (std::size_t n = 0; n < levels.size(); ++n) {
            SCOPED_TRACE(n);
            const Kept& k = c.kept[n];
            EXPECT_EQ(levels[n].level, static_cast<int>(n));
            EXPECT_EQ(levels[n].width, k.width);
            EXPECT_EQ(levels[n].height, k.height);
            EXPECT_EQ(levels[n].compressedSize, k.size);
            ASSERT_EQ(levels[n].bytes.size(), k.size);
            EXPECT_EQ(levels[n].bytes.front(), patternAt(k.offset));
            EXPECT_EQ(levels[n].bytes.back(), patternAt(k.offset + k.size - 1));
        }
    }
}

// A count of zero is taken literally: the file is usable and has its face, but not even the base
// level. Code that takes levels[0] of a usable image has to allow for this.
TEST(DDS, MipmapCountZeroYieldsNoLevel) {
    Spec s;
    s.mipmapCount = 0;
    s.linearSize = 32768;
    s.dataBytes = 32768;
    const auto image = dds::parse(makeDDS(s));
    ASSERT_TRUE(image.ok) << image.error;
    ASSERT_EQ(image.faces.size(), 1u);
    EXPECT_TRUE(image.faces[0].levels.empty());
}

TEST(DDS, CubeMapFacesStartAfterEveryStoredLevel) {
    Spec s;
    s.width = s.height = 128;
    s.mipmapCount = 8;
    s.linearSize = 8192;
    s.caps = 0x401008;
    s.caps2 = 0xFE00;
    // One face with its eight stored levels takes 10936 bytes, while the two kept levels take
    // 10240. Face 1 must start at 10936, where the pattern gives 51; starting right after the kept
    // levels would give 40.
    const std::size_t stride = 8192 + 2048 + 512 + 128 + 32 + 8 + 8 + 8;
    s.dataBytes = 6 * stride;
    const auto image = dds::parse(makeDDS(s));
    ASSERT_TRUE(image.ok) << image.error;
    EXPECT_TRUE(image.cubeMap);
    ASSERT_EQ(image.faces.size(), 6u);
    for (std::size_t f = 0; f < 6; ++f) {
        SCOPED_TRACE(f);
        ASSERT_EQ(image.faces[f].levels.size(), 2u);
        EXPECT_EQ(image.faces[f].levels[1].width, 64);
        EXPECT_EQ(image.faces[f].levels[0].bytes.front(), patternAt(f * stride));
        EXPECT_EQ(image.faces[f].levels[1].bytes.front(), patternAt(f * stride + 8192));
    }
}

TEST(DDS, CubeMapWithSomeFacesCountsTheirBits) {
    Spec s;
    s.width = s.height = 64;
    s.linearSize = 2048;
    s.caps = 0x1008;
    // The cube bit and two face bits. The file stores data for those two faces, 2048 bytes each,
    // and the parser must not expect six.
    s.caps2 = 0x200 | 0x400 | 0x4000;
    s.dataBytes = 2 * 2048;
    const auto image = dds::parse(makeDDS(s));
    ASSERT_TRUE(image.ok) << image.error;
    EXPECT_EQ(image.faces.size(), 2u);
}

// Checks the block size and GL format chosen for each code. DXT2 shares its format with DXT3 and
// DXT4 with DXT5, while RXGB has the block layout of DXT5 but a format that is not sRGB.
TEST(DDS, FormatsOfTheFourCCTable) {
    struct Case {
        std::uint32_t code;
        std::uint32_t blockBytes;
        std::int32_t format;
    };
    const Case cases[] = {
        {dds::fourCC('D', 'X', 'T', '1'), 8, dds::COMPRESSED_SRGB_ALPHA_S3TC_DXT1},
        {dds::fourCC('D', 'X', 'T', '2'), 16, dds::COMPRESSED_SRGB_ALPHA_S3TC_DXT3},
        {dds::fourCC('D', 'X', 'T', '3'), 16, dds::COMPRESSED_SRGB_ALPHA_S3TC_DXT3},
        {dds::fourCC('D', 'X', 'T', '4'), 16, dds::COMPRESSED_SRGB_ALPHA_S3TC_DXT5},
        {dds::fourCC('D', 'X', 'T', '5'), 16, dds::COMPRESSED_SRGB_ALPHA_S3TC_DXT5},
        {dds::fourCC('R', 'X', 'G', 'B'), 16, dds::COMPRESSED_RGBA_S3TC_DXT5},
        {dds::fourCC('A', 'T', 'I', '1'), 8, dds::COMPRESSED_RED_RGTC1},
        {dds::fourCC('A', 'T', 'I', '2'), 16, dds::COMPRESSED_RG_RGTC2},
        {dds::fourCC('B', 'C', '4', 'U'), 8, dds::COMPRESSED_RED_RGTC1},
        {dds::fourCC('B', 'C', '4', 'S'), 8, dds::COMPRESSED_SIGNED_RED_RGTC1},
        {dds::fourCC('B', 'C', '5', 'U'), 16, dds::COMPRESSED_RG_RGTC2},
        {dds::fourCC('B', 'C', '5', 'S'), 16, dds::COMPRESSED_SIGNED_RG_RGTC2},
    };
    for (const Case& c : cases) {
        Spec s;
        s.width = s.height = 8;
        s.fourCC = c.code;
        // An 8 x 8 image is 2 x 2 blocks, so the base level is four blocks long.
        s.linearSize = 4 * c.blockBytes;
        s.dataBytes = s.linearSize;
        const auto image = dds::parse(makeDDS(s));
        // Shows the code's four bytes as text, so a failure names the format.
        SCOPED_TRACE(std::string(reinterpret_cast<const char*>(&c.code), 4));
        ASSERT_TRUE(image.ok) << image.error;
        EXPECT_EQ(image.blockBytes, c.blockBytes);
        // Blocks of 8 bytes go with a factor of 2, blocks of 16 with 4.
        EXPECT_EQ(image.readFactor, c.blockBytes == 8 ? 2u : 4u);
        EXPECT_EQ(image.internalFormat, c.format);
        EXPECT_EQ(image.faces[0].levels[0].compressedSize, 4 * c.blockBytes);
    }
}

TEST(DDS, Dx10HeaderIsSkippedBeforeTheData) {
    Spec s;
    s.width = s.height = 4;
    s.fourCC = dds::fourCC('D', 'X', '1', '0');
    s.dx10 = {71, 3, 0, 1, 0}; // BC1, 2D
    s.linearSize = 8;
    s.dataBytes = 8;
    const auto image = dds::parse(makeDDS(s));
    ASSERT_TRUE(image.ok) << image.error;
    EXPECT_EQ(image.blockBytes, 8u);
    // The five extension words take 20 bytes. Data taken from directly behind the basic header
    // would begin with 71, the first of those words, and not with the pattern's 0.
    EXPECT_EQ(image.faces[0].levels[0].bytes.front(), patternAt(0));
}

// Most cases start from one valid file and spoil a single thing in it, so that the error can be
// put down to that. A failed parse must leave a message and no faces, not even those read before
// the failure.
TEST(DDS, UnusableFilesGiveAnErrorAndNoData) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    Spec good;
    good.linearSize = 32768;
    good.dataBytes = 32768;
    const auto valid = makeDDS(good);
    cases.push_back({"empty", {}});
    // One byte less than the 128 of the magic and the header.
    cases.push_back({"short header", std::vector<std::uint8_t>(valid.begin(), valid.begin() + 127)});
    auto magic = valid;
    magic[3] = 'X';
    cases.push_back({"wrong magic", magic});
    // One byte short of the 32768 that level 0 needs; a partly filled level is not accepted.
    cases.push_back({"truncated data", std::vector<std::uint8_t>(valid.begin(), valid.end() - 1)});
    for (std::uint32_t code : {0u, dds::fourCC('R', 'G', 'B', 'G'), dds::fourCC('Y', 'U', 'Y', '2'), 36u, 111u}) {
        Spec s = good;
        s.fourCC = code;
        cases.push_back({"unknown FourCC", makeDDS(s)});
    }
    {
        Spec s = good;
        s.fourCC = dds::fourCC('D', 'X', '1', '0');
        cases.push_back({"truncated DX10 header", makeDDS(s)});
        // The same five words as in the DX10 test above except for the format, so the format alone
        // decides.
        s.dx10 = {2, 3, 0, 1, 0}; // an uncompressed DXGI format
        cases.push_back({"unsupported DXGI format", makeDDS(s)});
    }
    {
        Spec s = good;
        s.caps = 0x1008;
        // The cube bit without any face bit leaves nothing to read, and that counts as an error,
        // not as an empty image.
        s.caps2 = 0x200;
        cases.push_back({"cube map without faces", makeDDS(s)});
    }
    {
        Spec s = good;
        // 2^31 is one more than a signed 32-bit integer can hold, and the levels report their
        // sides as int.
        s.width = 0x80000000u;
        cases.push_back({"width beyond 32 bits signed", makeDDS(s)});
        // The largest sides that still fit a signed integer. Their product is far beyond 32 bits,
        // so sizes worked out in 32 bits would wrap and could look small enough for the data.
        s.width = 0x7FFFFFFFu;
        s.height = 0x7FFFFFFFu;
        s.linearSize = 0xFFFFFFFFu;
        s.mipmapCount = 0xFFFFFFFFu;
        cases.push_back({"huge sizes, little data", makeDDS(s)});
    }
    {
        Spec s = good;
        // All 32768 bytes are present here, yet the image is refused because of the size the
        // header states.
        s.linearSize = 16; // the header asks for less than level 0 needs
        cases.push_back({"linear size below level 0", makeDDS(s)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = dds::parse(c.bytes);
        EXPECT_FALSE(image.ok);
        EXPECT_FALSE(image.error.empty());
        EXPECT_TRUE(image.faces.empty());
    }
}

TEST(DDS, EnormousMipmapCountOfATinyImageEndsQuickly) {
    Spec s;
    s.width = s.height = 1;
    // Each level of a 1 x 1 image takes a whole block of 8 bytes, so the distance from one face to
    // the next is about 2^35 bytes and does not fit in 32 bits. Going through the levels one at a
    // time would mean some four thousand million steps per face.
    s.mipmapCount = 0xFFFFFFFFu;
    s.linearSize = 8;
    s.dataBytes = 16;
    s.caps = 0x1008;
    s.caps2 = 0xFE00;
    const auto image = dds::parse(makeDDS(s));
    // Face 0 fits; face 1 would start 2^32 blocks later, far beyond the data, but nothing of it
    // is kept after its base level, which is out of reach.
    EXPECT_FALSE(image.ok);
}

TEST(DDS, MissingFileIsAnError) {
    const auto image = dds::readFile("/nonexistent/texture.dds");
    EXPECT_FALSE(image.ok);
    // The folder does not exist either, so opening fails with the system's own message, which the
    // error carries in brackets.
    EXPECT_EQ(image.error, "cannot be opened (No such file or directory)");
}

} // namespace
