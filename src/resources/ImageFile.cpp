#include "resources/ImageFile.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

// The decoder's functions stay private to this file; the windowing library carries its own copy.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
// For an empty PNG data chunk before the first non-empty one, the decoder copies zero bytes to a
// null pointer, which memcpy does not allow even for nothing. Its copies go through a wrapper
// that skips empty ones (<cstring> first, so that the decoder's own include of it changes nothing).
namespace {
void* copyBytes(void* to, const void* from, std::size_t count) {
    return count == 0 ? to : std::memcpy(to, from, count);
}
} // namespace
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

} // namespace

Decoded decode(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr || size == 0) return fail("the file is empty");
    if (size > static_cast<std::size_t>(INT_MAX)) return fail("file of " + std::to_string(size) + " bytes is too large");
    const int length = static_cast<int>(size);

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
    if (!rgba) return fail("the pixel data cannot be decoded (" + decoderReason() + ")");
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
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) return fail("cannot be opened (" + std::generic_category().message(errno ? errno : ENOENT) + ")");
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return fail("cannot be read");
    return decode(bytes);
}

} // namespace Engine::epriv::image
