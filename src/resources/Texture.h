#pragma once
// Texture: an OpenGL texture together with the CPU copy of its images. Three kinds: a 2D texture
// read from a DDS file (block-compressed, with its stored mipmap levels, or a cube map) or from a
// common image file (decoded to 8-bit RGBA), a 2D texture made from pixels in memory, and an empty
// render target the renderer draws into.
//
// Every texture is loaded when constructed. `unload` releases the GL texture but keeps the CPU
// copy, so a later `load` uploads it again without reading the file. Every bind goes through the
// render manager's texture-binding cache.
//
// Main thread only; the GL context must be current when a texture is created, loaded, unloaded or
// destroyed. GL enums appear as plain integers so that this header does not pull in GL.

#include "core/platform/ImageFwd.h"
#include "gl/GLTextureFormats.h"
#include "resources/EngineResource.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

enum class TextureType : int {
    Texture2D = 1,
    CubeMap = 3,
    RenderTarget = 4,
};

/// One mipmap level of one image.
struct MipmapLevel {
    std::int32_t width = 0;
    std::int32_t height = 0;
    /// Bytes of block-compressed data; 0 for uncompressed data.
    std::uint32_t compressedSize = 0;
    /// 0 for the base level.
    std::int32_t level = 0;
    /// Empty for render targets.
    std::vector<std::uint8_t> pixels;
};

/// One cube face, or the only image.
struct TextureImage {
    std::int32_t internalFormat = 0;
    std::uint32_t pixelFormat = 0;
    std::uint32_t pixelType = 0;
    /// Level 0 first.
    std::vector<MipmapLevel> levels;
    /// Empty when the image did not come from a file.
    std::string filename;
};

class Texture : public EngineResource {
public:
    /// GL_TEXTURE_2D, the default target.
    static constexpr std::uint32_t TARGET_2D = 0x0DE1;

    /**
     * @brief An empty render target of (unsigned)(width x scale) by (unsigned)(height x scale),
     * named "RenderTarget", clamped to the edge, never mipmapped.
     */
    Texture(unsigned width, unsigned height, std::uint32_t pixelType, std::uint32_t pixelFormat,
            std::int32_t internalFormat, float scale = 1.0f);
    /**
     * @brief A 2D texture from decoded pixels: level 0 holds the image's RGBA bytes (4 per pixel,
     * rows in the order the decoder delivers them).
     */
    Texture(const epriv::platform::Image& image, const std::string& name, std::uint32_t target, bool generateMipmaps,
            std::int32_t internalFormat);
    /**
     * @brief A 2D texture (or cube map) from a file named `file`, which also names the texture.
     * A ".dds" file is read at once (a cube map's further faces become further images); any
     * other file is decoded to 8-bit RGBA during `load`. A file that cannot be read or used
     * gives a texture without data and one line naming the file.
     */
    Texture(const std::string& file, bool generateMipmaps, std::int32_t internalFormat,
            std::uint32_t target = TARGET_2D);
    /**
     * @brief A 2D texture from decoded pixels stored as `format`: what a game writes, without
     * GL's enums.
     */
    Texture(const epriv::platform::Image& image, const std::string& name, TextureFormat format,
            bool generateMipmaps = false);
    /// A 2D texture (or a DDS cube map) from `file` stored as `format`; for a DDS file only its
    /// colour space counts (sRGB or linear blocks).
    Texture(const std::string& file, TextureFormat format, bool generateMipmaps = false);
    /// Unloads when loaded.
    ~Texture() override;

    /// Reads missing image data, uploads, prints "(Texture) : <name> - loaded.".
    void load() override;
    /// Deletes the GL texture (the CPU copy stays), prints "(Texture) : <name> - unloaded.".
    void unload() override;

    /**
     * @brief The first image's level 0 bytes. A level without bytes (a render target) is first
     * sized to width x height x 4 and read back from GL as 8-bit RGBA.
     */
    const std::vector<std::uint8_t>& pixels();

    /// Wrapping of S and T (and R for GL_TEXTURE_CUBE_MAP) of the texture bound to `target`.
    static void setWrapping(std::uint32_t target, TextureWrap wrap);
    /// Filters of the texture bound to `target`.
    static void setMinFilter(std::uint32_t target, TextureFilter filter);
    static void setMagFilter(std::uint32_t target, TextureFilter filter);
    static void setFilter(std::uint32_t target, TextureFilter filter);

    /// Binds this texture (through the cache) and sets its wrapping.
    void setWrapping(TextureWrap wrap);
    /// Binds this texture and sets both filters; remembers the minification filter.
    void setFilter(TextureFilter filter);
    void setMinFilter(TextureFilter filter);
    void setMagFilter(TextureFilter filter);

    /**
     * @brief Reads the texture's file again and, when it gives a usable picture, replaces the
     * data with it (uploading it at once when loaded; filters and wrapping start afresh, as after
     * a load). A file that cannot be read or used, or that turned a 2D texture into a cube map
     * or back, changes nothing.
     * @return whether the new data was taken; `reason` says why not.
     */
    bool reloadFile(std::string& reason);
    /// The file the texture was read from; empty for one made in memory.
    [[nodiscard]] const std::string& fileName() const;

    /// Binds this texture to its target on the active unit, through the cache.
    void bind() const;

    /**
     * @brief Re-specifies level 0 of a render target at the new size (no data).
     * @return false, changing nothing, for any other kind of texture.
     */
    bool resizeRenderTarget(unsigned width, unsigned height);

    /// The GL texture name (0 when not loaded, or loaded without data).
    [[nodiscard]] std::uint32_t address() const;
    [[nodiscard]] std::uint32_t target() const;
    [[nodiscard]] TextureType type() const;
    [[nodiscard]] bool mipmapped() const;
    [[nodiscard]] bool isToBeMipmapped() const;
    /// The minification filter last set (GL enum).
    [[nodiscard]] std::int32_t minFilter() const;
    /// Size of level 0 of the first image (0 when there is none).
    [[nodiscard]] int width() const;
    [[nodiscard]] int height() const;
    [[nodiscard]] bool compressed() const;
    [[nodiscard]] const std::vector<TextureImage>& images() const;

    /// The pixel format used for uploads of an internal format (GL_RGBA for any not listed).
    [[nodiscard]] static std::uint32_t pixelFormatFor(std::int32_t internalFormat);
    /// Whether uploads of this internal format take the compressed path.
    [[nodiscard]] static bool isCompressedFormat(std::int32_t internalFormat);

private:
    struct impl;
    std::unique_ptr<impl> m_i;
};

} // namespace Engine
