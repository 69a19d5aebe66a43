#pragma once
// Font fixtures written by the tests themselves: a folder of its own per test (unique name,
// removed with its files afterwards), small BMFont descriptions and page images of solid
// rectangles.

#include <SFML/Graphics/Image.hpp>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace Engine::test {

class FontFolder {
public:
    FontFolder() {
        std::string pattern = (std::filesystem::path(::testing::TempDir()) / "quorvo_font_XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) folder = pattern;
    }
    ~FontFolder() {
        std::error_code ignored; // a failed test must not throw on its way out
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
    FontFolder(const FontFolder&) = delete; // one owner removes the folder
    FontFolder& operator=(const FontFolder&) = delete;

    [[nodiscard]] bool ok() const { return !folder.empty(); }
    [[nodiscard]] std::string file(const std::string& name) const { return (folder / name).string(); }

    /// Writes `text` byte for byte to `name`; returns the path.
    std::string write(const std::string& name, const std::string& text) const {
        const std::string path = file(name);
        std::ofstream out(path, std::ios::binary);
        out << text;
        return path;
    }

    /// Writes a PNG page of `width` x `height` transparent pixels; `paint` may fill rectangles.
    template <class Paint> std::string writePage(const std::string& name, unsigned width, unsigned height, Paint paint) const {
        sf::Image page;
        page.create(width, height, sf::Color(0, 0, 0, 0));
        paint(page);
        const std::string path = file(name);
        EXPECT_TRUE(page.saveToFile(path)) << path;
        return path;
    }

private:
    std::filesystem::path folder;
};

/// Fills the rectangle (x, y, w, h) of `image` (y counts down from the top row) with `color`.
inline void fillRect(sf::Image& image, unsigned x, unsigned y, unsigned w, unsigned h, sf::Color color) {
    for (unsigned row = y; row < y + h; ++row)
        for (unsigned column = x; column < x + w; ++column) image.setPixel(column, row, color);
}

} // namespace Engine::test
