#pragma once
// Font: a bitmap font in the text format of the BMFont tool: a .fnt description of the glyphs
// and one page image next to it (the same path with ".png" in place of the description's
// extension). Construction loads the page as a texture (registered with the resource manager,
// which then owns it), reads the description (FontDescription.h) and precomputes every glyph's
// quad and page coordinates, so that the overlay's text layout only offsets and concatenates
// quads. Text in a font is drawn by the renderer's overlay.
//
// Main thread only; the GL context must be current when a font is created or destroyed.

#include "resources/EngineResource.h"
#include "resources/FontGlyph.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace Engine {

class Texture;

class Font final : public EngineResource {
public:
    /**
     * @brief Loads the font described by `file` (the font's name) and its page.
     *
     * A description that cannot be read (missing file, no permission) prints one line naming
     * it and leaves the font unloaded (`isLoaded()` false), without glyphs and without a page
     * texture; nothing is thrown. A page image that cannot be read leaves an empty page texture
     * (the texture prints its own line) and glyph coordinates of 0.
     *
     * A description that is empty, holds no glyph line, fewer glyph lines than its "chars count"
     * announces, or a glyph value that is not a number (reading stops at that line) prints one
     * line naming the file and the fault; the font keeps the glyphs read before the fault and is
     * loaded. Nothing is thrown.
     */
    explicit Font(const std::string& file);
    ~Font() override;

    /// Largest description read: 64 MiB (a font of every Unicode glyph takes a few).
    /// A description that is not a regular file (a FIFO, a device) or is larger is not read.
    static constexpr std::uint64_t MAX_FILE_BYTES = std::uint64_t{64} << 20;

    /// The page file of a description: `file` up to its last "." followed by ".png", or
    /// `file` itself when it has no ".".
    [[nodiscard]] static std::string pageFileFor(const std::string& file);

    /**
     * @brief Reads the description again and lays the glyphs out for the page as it is now
     * (after the page texture was reloaded, for example). A description that cannot be read, or
     * that has a fault, changes nothing.
     * @return whether the new glyphs were taken; `reason` says why not.
     */
    bool reloadDescription(std::string& reason);

    /// The page texture; null when the description could not be read.
    [[nodiscard]] Texture* pageTexture() const { return m_Page; }
    /// Every glyph by character code.
    [[nodiscard]] const FontGlyphMap& glyphs() const { return m_Glyphs; }
    /// The glyph of `c`, or null when the font has none.
    [[nodiscard]] const FontGlyph* glyph(unsigned char c) const;

private:
    Texture* m_Page = nullptr;
    // Holds the page only when no resource manager took it.
    std::unique_ptr<Texture> m_UnregisteredPage;
    FontGlyphMap m_Glyphs;
};

} // namespace Engine
