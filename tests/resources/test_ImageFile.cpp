// Image files decoded through stb_image, on PNG files built byte by byte (and one JPEG): exact
// pixels of a good file, and every way a file can be unusable, each refused with its reason before pixel memory
// is taken for a size the file cannot hold.

#include "resources/ImageFile.h"

#include <SFML/Graphics/Image.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace image = Engine::epriv::image;

namespace {

using Bytes = std::vector<std::uint8_t>;

void put32(Bytes& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint32_t crc32(const Bytes& bytes, std::size_t from) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = from; i < bytes.size(); ++i) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

void chunk(Bytes& png, const char* type, const Bytes& data) {
    put32(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    put32(png, crc32(png, start));
}

/// A PNG of 8-bit RGBA whose header says `width` x `height` and whose one IDAT chunk holds
/// `rows` (filter byte and pixels per row) as one stored deflate block.
Bytes makePNG(std::uint32_t width, std::uint32_t height, const Bytes& rows) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put32(header, width);
    put32(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0}); // depth 8, RGBA, deflate, no filter set, no interlace
    chunk(png, "IHDR", header);
    Bytes zlib = {0x78, 0x01, 0x01, static_cast<std::uint8_t>(rows.size()), static_cast<std::uint8_t>(rows.size() >> 8),
                  static_cast<std::uint8_t>(~rows.size()), static_cast<std::uint8_t>(~rows.size() >> 8)};
    zlib.insert(zlib.end(), rows.begin(), rows.end());
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : rows) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put32(zlib, (b << 16) | a);
    chunk(png, "IDAT", zlib);
    chunk(png, "IEND", {});
    return png;
}

// Two pixels in one row: opaque red, half-transparent blue.
const Bytes kRows = {0, 255, 0, 0, 255, 0, 0, 255, 128};

} // namespace

TEST(ImageFile, AGoodFileGivesItsPixelsAsRGBA) {
    const image::Decoded decoded = image::decode(makePNG(2, 1, kRows));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.width, 2u);
    EXPECT_EQ(decoded.height, 1u);
    EXPECT_EQ(decoded.rgba, (Bytes{255, 0, 0, 255, 0, 0, 255, 128}));
}

TEST(ImageFile, AnEmptyDataChunkBeforeThePixelsIsSkipped) {
    // An empty IDAT chunk right after the header, then the real one: the decoder once copied the
    // empty chunk's zero bytes to a null pointer (caught by the sanitizer builds).
    const Bytes good = makePNG(2, 1, kRows);
    constexpr std::size_t afterHeader = 8 + 12 + 13; // signature, IHDR chunk
    Bytes empty;
    chunk(empty, "IDAT", {});
    Bytes png(good.begin(), good.begin() + afterHeader);
    png.insert(png.end(), empty.begin(), empty.end());
    png.insert(png.end(), good.begin() + afterHeader, good.end());
    const image::Decoded decoded = image::decode(png);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.rgba, (Bytes{255, 0, 0, 255, 0, 0, 255, 128}));
}

TEST(ImageFile, AJPEGDecodesAndOneWithAnOverfullHuffmanTableIsRefused) {
    // A JPEG as the windowing library writes it decodes; the same with the first Huffman
    // table's sixteen counts raised to 17 each (272 codes) is refused before any decoding.
    sf::Image grey;
    grey.create(8, 8, sf::Color(128, 128, 128));
    const std::string path = testing::TempDir() + "quorvo_image_file.jpg";
    ASSERT_TRUE(grey.saveToFile(path));
    std::ifstream file(path, std::ios::binary);
    Bytes jpeg((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());

    const image::Decoded decoded = image::decode(jpeg);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.width, 8u);
    EXPECT_NEAR(decoded.rgba[0], 128, 3);

    std::size_t table = 0;
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC4) {
            table = i + 5; // marker, length, class and number
            break;
        }
    ASSERT_NE(table, 0u) << "no Huffman table written";
    for (std::size_t i = 0; i < 16; ++i) jpeg[table + i] = 17;
    const image::Decoded overfull = image::decode(jpeg);
    EXPECT_FALSE(overfull.ok);
    EXPECT_EQ(overfull.error, "a JPEG Huffman table lists more than 256 codes");
    // Fill bytes before the start marker, which the decoder skips.
    Bytes filled = {0xFF, 0xFF};
    filled.insert(filled.end(), jpeg.begin() + 1, jpeg.end());
    EXPECT_EQ(image::decode(filled).error, "a JPEG Huffman table lists more than 256 codes");
}

TEST(ImageFile, UnusableFilesAreRefusedWithTheirReason) {
    const Bytes good = makePNG(2, 1, kRows);
    Bytes half(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    // A data chunk announcing 1.4 GiB in a file of under 100 bytes, after the header.
    Bytes overlong(good.begin(), good.begin() + 8 + 12 + 13);
    put32(overlong, 0x5B000014u);
    overlong.insert(overlong.end(), {'I', 'D', 'A', 'T'});
    overlong.insert(overlong.end(), good.begin() + 8 + 12 + 13, good.end());
    Bytes scrambled = good;
    for (std::size_t i = 33; i < scrambled.size(); ++i) scrambled[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const struct {
        const char* name;
        Bytes bytes;
        std::string error;
    } cases[] = {
        {"empty", {}, "the file is empty"},
        {"no image", {'h', 'e', 'l', 'l', 'o'}, "no image header (unknown image type)"},
        {"a portable anymap (not taken)", {'P', '6', ' ', '2', ' ', '1', ' ', '2', '5', '5', '\n', 1, 2, 3, 4, 5, 6},
         "no image header (unknown image type)"},
        {"a side above the limit", makePNG(image::MAX_SIDE + 1, 1, kRows),
         "the header announces 16385 x 1 pixels, more than 16384 a side"},
        {"more pixels than the file can hold", makePNG(4000, 4000, kRows),
         "the header announces 4000 x 4000 pixels, more than a file of " + std::to_string(good.size()) +
             " bytes can hold"},
        {"fewer rows than the header announces", makePNG(2, 3, kRows), "the pixel data cannot be decoded ("},
        {"a chunk longer than the file", overlong,
         "the pixel data cannot be decoded (it asks for more memory than a file of " + std::to_string(overlong.size()) +
             " bytes can need)"},
        {"cut in half", half, "the pixel data cannot be decoded ("},
        {"the header kept and the rest replaced", scrambled, "the pixel data cannot be decoded ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const image::Decoded decoded = image::decode(c.bytes);
        EXPECT_FALSE(decoded.ok);
        EXPECT_EQ(decoded.error.rfind(c.error, 0), 0u) << decoded.error;
        EXPECT_TRUE(decoded.rgba.empty());
    }
}

TEST(ImageFile, TheSizeBoundFollowsTheFileSize) {
    // Every file made here has the same length; 16 x 516 = 8256 pixels per byte at the bound.
    const std::size_t length = makePNG(2, 1, kRows).size();
    static_assert(image::MAX_PIXELS_PER_BYTE == 16 * 516);
    const auto width = static_cast<std::uint32_t>(16 * length);
    const image::Decoded atBound = image::decode(makePNG(width, 516, kRows));
    // Accepted: the decoder itself then finds the rows missing.
    EXPECT_EQ(atBound.error.rfind("the pixel data cannot be decoded (", 0), 0u) << atBound.error;
    const image::Decoded beyond = image::decode(makePNG(width + 1, 516, kRows));
    EXPECT_EQ(beyond.error.rfind("the header announces " + std::to_string(width + 1) + " x 516 pixels, more than", 0),
              0u)
        << beyond.error;
}

TEST(ImageFile, AMissingFileIsRefusedWithTheSystemsReason) {
    const image::Decoded decoded = image::readFile("/nonexistent/picture.png");
    EXPECT_FALSE(decoded.ok);
    EXPECT_EQ(decoded.error, "cannot be opened (No such file or directory)");
}
