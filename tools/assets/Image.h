#pragma once
// A floating-point RGBA image for the asset tools: authoring target of the procedural textures,
// source of the DDS and PNG writers, and the decoded form the preview tool draws.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

namespace Engine::tools {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<glm::vec4> pixels; ///< row-major, row 0 at the top, values nominally in [0, 1]

    Image() = default;
    Image(int w, int h, glm::vec4 fill = glm::vec4(0.0f));

    [[nodiscard]] glm::vec4& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    [[nodiscard]] const glm::vec4& at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * width + x];
    }
    /// The pixel with coordinates wrapped around both edges.
    [[nodiscard]] const glm::vec4& wrapped(int x, int y) const;
    /// Bilinear sample with wrapping, u and v in texture units (1 = the whole image).
    [[nodiscard]] glm::vec4 sample(float u, float v) const;

    /// Half the size in each direction (at least 1), each pixel the mean of its 2x2 source block.
    [[nodiscard]] Image downsampled() const;
    /// 8-bit RGBA bytes, values clamped to [0, 1] and rounded.
    [[nodiscard]] std::vector<std::uint8_t> toRGBA8() const;
    /// Builds an image from 8-bit RGBA bytes (width * height * 4 of them).
    static Image fromRGBA8(int w, int h, const std::uint8_t* bytes);
};

/// Writes an 8-bit RGBA PNG; false with a one-line reason on failure.
bool writePng(const std::filesystem::path& file, const Image& image, std::string& error);
/// Reads a PNG (or any format stb_image knows) as RGBA; false with a reason on failure.
bool readPng(const std::filesystem::path& file, Image& image, std::string& error);

} // namespace Engine::tools
