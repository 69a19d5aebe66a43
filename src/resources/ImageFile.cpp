#include "resources/ImageFile.h"

#include "core/platform/RegularFile.h"

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

// The decoder's functions stay private to this file; the windowing library carries its own copy.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
// The portable anymap reader overflows a signed int on long header numbers; the engine does not
// take that format.
#define STBI_NO_PNM
// For an empty PNG data chunk before the first non-empty one, the decoder copies zero bytes to a
// null pointer, which memcpy does not allow even for nothing. Its copies go through a wrapper
// that skips empty ones (<cstring> first, so that the decoder's own include of it changes nothing).
//
// Every block the decoder takes for one file is bounded by that file's size: a chunk or a header
// that promises more data than the file holds is refused before memory is taken for it (the PNG
// reader, for one, grows its data buffer to a chunk's announced length before reading it). The
// bound is set for the calling thread around each decode; the textures load on workers.
namespace {
void* copyBytes(void* to, const void* from, std::size_t count) {
    return count == 0 ? to : std::memcpy(to, from, count);
}
thread_local std::size_t decoderAllocationLimit = 0;
void* boundedMalloc(std::size_t size) { return size > decoderAllocationLimit ? nullptr : std::malloc(size); }
void* boundedRealloc(void* block, std::size_t size) {
    return size > decoderAllocationLimit ? nullptr : std::realloc(block, size);
}
} // namespace
#define STBI_MALLOC(size) boundedMalloc(size)
#define STBI_REALLOC(block, size) boundedRealloc(block, size)
#define STBI_FREE(block) std::free(block)
#define memcpy copyBytes
#include <stb_image.h>
#undef memcpy

namespace Engine::epriv::image {

namespace {

Decoded fail(std::string why) {
    Decoded decoded;
    decoded.error = std::move(why);
    return decoded;
}

std::string decoderReason() {
    const char* reason = stbi_failure_reason();
    return reason != nullptr ? reason : "unknown reason";
}

struct FreePixels {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

/// The most one block of the decoder may take for a file of `size` bytes: 16 bytes for each pixel
/// such a file can hold (16-bit and floating-point images are converted through wider buffers)
/// and a megabyte for tables and rows.
std::size_t allocationLimitFor(std::size_t size) {
    return static_cast<std::size_t>(MAX_PIXELS_PER_BYTE) * size * 16 + (std::size_t{1} << 20);
}

/// Sets the calling thread's bound for the decoder's blocks while it lives.
class DecoderAllocationBound {
public:
    explicit DecoderAllocationBound(std::size_t size) { decoderAllocationLimit = allocationLimitFor(size); }
    ~DecoderAllocationBound() { decoderAllocationLimit = 0; }
    DecoderAllocationBound(const DecoderAllocationBound&) = delete;
    DecoderAllocationBound& operator=(const DecoderAllocationBound&) = delete;
};

/**
 * @brief False for a JPEG with a Huffman table (DHT segment) whose sixteen code counts add up to
 *        more than 256: the decoder builds such a table without checking and writes past it.
 * Follows the marker segments the way the decoder reads them: entropy-coded bytes and fill
 * bytes are stepped over, other segments skipped by their length; a table reads its counts
 * from the stream as the decoder does, also past its segment. Anything else is left to the
 * decoder, which refuses it.
 */
bool jpegHuffmanTablesFit(const std::uint8_t* data, std::size_t size) {
    // The start marker, after any number of fill bytes, as the decoder finds it.
    if (size < 2 || data[0] != 0xFF) return true;
    std::size_t at = 0;
    while (at < size && data[at] == 0xFF) ++at;
    if (at >= size || data[at] != 0xD8) return true;
    ++at;
    const auto byteAt = [data, size](std::size_t i) -> unsigned { return i < size ? data[i] : 0u; };
    while (at < size) {
        if (data[at] != 0xFF) {
            ++at;
            continue;
        }
        while (at < size && data[at] == 0xFF) ++at;
        if (at >= size) break;
        const unsigned marker = data[at++];
        // A stuffed zero, a restart, the temporary marker and a second start carry no length.
        if (marker == 0x00 || marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (marker == 0xD9 || size - at < 2) break;
        const std::size_t length = (std::size_t{data[at]} << 8) | data[at + 1];
        if (length < 2) break;
        if (marker == 0xC4) {
            long remaining = static_cast<long>(length) - 2;
            std::size_t table = at + 2;
            while (remaining > 0 && table < size) {
                unsigned codes = 0;
                for (std::size_t i = 1; i <= 16; ++i) codes += byteAt(table + i);
                if (codes > 256) return false;
                remaining -= 17 + static_cast<long>(codes);
                table += 17 + codes;
            }
        }
        at += length;
    }
    return true;
}

} // namespace

Decoded decode(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr || size == 0) return fail("the file is empty");
    if (size > static_cast<std::size_t>(INT_MAX)) return fail("file of " + std::to_string(size) + " bytes is too large");
    const int length = static_cast<int>(size);
    const DecoderAllocationBound bound(size);
    // Before the decoder reads even the header: it builds the tables on the way to the size.
    if (!jpegHuffmanTablesFit(data, size)) return fail("a JPEG Huffman table lists more than 256 codes");

    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels))
        return fail("no image header (" + decoderReason() + ")");
    if (width <= 0 || height <= 0)
        return fail("the header announces an image of " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels");
    if (static_cast<std::uint32_t>(width) > MAX_SIDE || static_cast<std::uint32_t>(height) > MAX_SIDE)
        return fail("the header announces " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels, more than " + std::to_string(MAX_SIDE) + " a side");
    const std::uint64_t pixels = std::uint64_t{static_cast<std::uint32_t>(width)} * static_cast<std::uint32_t>(height);
    if (pixels > MAX_PIXELS_PER_BYTE * size)
        return fail("the header announces " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels, more than a file of " + std::to_string(size) + " bytes can hold");

    int decodedWidth = 0;
    int decodedHeight = 0;
    const std::unique_ptr<stbi_uc, FreePixels> rgba(
        stbi_load_from_memory(data, length, &decodedWidth, &decodedHeight, &channels, 4));
    if (!rgba) {
        // The decoder names a refused block "outofmem".
        const std::string reason = decoderReason();
        if (reason == "outofmem")
            return fail("the pixel data cannot be decoded (it asks for more memory than a file of " + std::to_string(size) +
                        " bytes can need)");
        return fail("the pixel data cannot be decoded (" + reason + ")");
    }
    if (decodedWidth != width || decodedHeight != height)
        return fail("the decoded size differs from the header's");

    Decoded decoded;
    decoded.ok = true;
    decoded.width = static_cast<std::uint32_t>(width);
    decoded.height = static_cast<std::uint32_t>(height);
    decoded.rgba.assign(rgba.get(), rgba.get() + pixels * 4);
    return decoded;
}

Decoded readFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!platform::readRegularFile(path, MAX_FILE_BYTES, bytes, error)) return fail(error);
    return decode(bytes);
}

} // namespace Engine::epriv::image
