/*
 * Stores float RGBA pixels and moves them between filtering, 8-bit bytes and PNG files. Both
 * filters work on the stored values as they are, with no gamma step. Writing goes through toRGBA8,
 * where clamping and rounding lose precision, and reading comes back through fromRGBA8. The stb
 * implementations are compiled here as static functions, so their symbols stay inside this
 * translation unit.
 */
#include "Image.h"

#include <algorithm>
#include <cmath>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb_image.h>

namespace Engine::tools {

Image::Image(int w, int h, glm::vec4 fill)
    : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}

const glm::vec4& Image::wrapped(int x, int y) const {
    x %= width;
    y %= height;
    if (x < 0) x += width;
    if (y < 0) y += height;
    return at(x, y);
}

// Pixel centres lie at half-integer positions, hence the 0.5 shift. With width 4, u = 0.125 gives
// fx = 0, exactly pixel 0, while u = 0 gives fx = -0.5, an equal mix of pixel 3 and pixel 0 across
// the seam.
glm::vec4 Image::sample(float u, float v) const {
    const float fx = u * static_cast<float>(width) - 0.5f;
    const float fy = v * static_cast<float>(height) - 0.5f;
    // floor rather than a plain cast, because a cast rounds -0.5 to 0 and would make the weight
    // negative.
    const float x0f = std::floor(fx), y0f = std::floor(fy);
    const float ax = fx - x0f, ay = fy - y0f;
    const int x0 = static_cast<int>(x0f), y0 = static_cast<int>(y0f);
    const glm::vec4 top = wrapped(x0, y0) * (1.0f - ax) + wrapped(x0 + 1, y0) * ax;
    const glm::vec4 bottom = wrapped(x0, y0 + 1) * (1.0f - ax) + wrapped(x0 + 1, y0 + 1) * ax;
    return top * (1.0f - ay) + bottom * ay;
}

Image Image::downsampled() const {
    Image out(std::max(1, width / 2), std::max(1, height / 2));
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            // The clamps matter when a side is 1 pixel long: the same pixel is then read twice and
            // the mean stays right. An odd side drops its last column or row, so width 5 gives 2
            // from columns 0 to 3.
            const int sx = std::min(2 * x, width - 1), sy = std::min(2 * y, height - 1);
            const int sx1 = std::min(sx + 1, width - 1), sy1 = std::min(sy + 1, height - 1);
            out.at(x, y) = (at(sx, sy) + at(sx1, sy) + at(sx, sy1) + at(sx1, sy1)) * 0.25f;
        }
    return out;
}

std::vector<std::uint8_t> Image::toRGBA8() const {
    std::vector<std::uint8_t> bytes(pixels.size() * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        for (int c = 0; c < 4; ++c) {
            const float v = std::clamp(pixels[i][c], 0.0f, 1.0f);
            bytes[i * 4 + static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(std::lround(v * 255.0f));
        }
    return bytes;
}

Image Image::fromRGBA8(int w, int h, const std::uint8_t* bytes) {
    Image image(w, h);
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = glm::vec4(bytes[i * 4], bytes[i * 4 + 1], bytes[i * 4 + 2], bytes[i * 4 + 3]) / 255.0f;
    return image;
}

bool writePng(const std::filesystem::path& file, const Image& image, std::string& error) {
    std::error_code ec;
    // The result in ec is not examined; a directory that could not be made shows up as the failed
    // write below.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    const std::vector<std::uint8_t> bytes = image.toRGBA8();
    if (!stbi_write_png(file.string().c_str(), image.width, image.height, 4, bytes.data(), image.width * 4)) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

bool readPng(const std::filesystem::path& file, Image& image, std::string& error) {
    int w = 0, h = 0, channels = 0;
    stbi_uc* data = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
    if (!data) {
        error = "cannot read image " + file.string() + ": " + stbi_failure_reason();
        return false;
    }
    // The pixels are copied into image before stb's buffer is freed. On failure image keeps its
    // old contents.
    image = Image::fromRGBA8(w, h, data);
    stbi_image_free(data);
    return true;
}

} // namespace Engine::tools
