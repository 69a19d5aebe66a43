#pragma once
// TiledLightCulling: the lights of a frame binned into screen tiles on the CPU. Each light is
// given as a bounding sphere in the camera-relative frame and its shading data (a fixed number
// of vec4 texels); the sphere's projection decides which tiles list it. The result is two flat
// arrays ready for buffer textures:
//   - `lightTexels()`: TEXELS_PER_LIGHT vec4 per binned light, in the order added;
//   - `tileLists()`: for every tile (row by row from the bottom-left), two ints (offset into
//     this same array of the tile's first light index, count), followed by the light indices.
//
// All storage is kept between frames, so a frame whose light and tile counts were seen before
// allocates nothing. When the tiles' depth ranges are known, a tile also leaves out the lights
// whose sphere lies wholly in front of or behind everything it shows. Pure CPU work: no GL, no
// engine state.

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace Engine::epriv {

/// A rectangle of tiles, both ends included.
struct TileRect {
    int x0 = 0;
    int y0 = 0;
    int x1 = -1;
    int y1 = -1;
    [[nodiscard]] bool empty() const { return x1 < x0 || y1 < y0; }
};

class TiledLightCulling final {
public:
    /// Side of a square tile in pixels.
    static constexpr unsigned TILE_SIZE = 16;
    /// vec4 texels each light's data takes in `lightTexels`.
    static constexpr unsigned TEXELS_PER_LIGHT = 6;
    using LightTexels = std::array<glm::vec4, TEXELS_PER_LIGHT>;

    /**
     * @brief Starts a frame for a `width` x `height` target seen through `view` (camera-relative,
     * no translation) and `projection` with near plane distance `nearPlane`. Forgets the lights
     * of the previous frame, keeping their storage.
     */
    void begin(unsigned width, unsigned height, const glm::mat4& view, const glm::mat4& projection, float nearPlane);

    /**
     * @brief Bins one light whose shading reaches no farther than the sphere (`centre`,
     * `radius`), centre relative to the camera.
     * @return false when the sphere covers no pixel of the target (nothing is stored).
     */
    bool addLight(const glm::vec3& centre, float radius, const LightTexels& texels);

    /**
     * @brief The view depth range (nearest, farthest distance along the view axis) of the
     * pixels each tile shades, row by row from the bottom-left; a tile with nothing to shade has
     * nearest > farthest. Optional, for the frame of `begin`, before `finish`: a light whose
     * sphere lies wholly in front of or behind a tile's range is left out of its list.
     */
    void setTileDepthRanges(const std::vector<glm::vec2>& ranges);

    /// Builds the tile lists from the lights added since `begin`.
    void finish();

    /**
     * @brief The tiles the sphere (`centre`, `radius`) can cover, for the frame of `begin`:
     * every tile when the sphere holds the camera or crosses the near plane, none when it lies
     * wholly behind the near plane or off screen, else the tiles of the rectangle that bounds
     * the sphere's perspective projection (its tangent planes through the eye).
     */
    [[nodiscard]] TileRect tilesOf(const glm::vec3& centre, float radius) const;

    [[nodiscard]] unsigned tilesX() const { return m_TilesX; }
    [[nodiscard]] unsigned tilesY() const { return m_TilesY; }
    [[nodiscard]] unsigned tileCount() const { return m_TilesX * m_TilesY; }
    [[nodiscard]] std::size_t lightCount() const { return m_Rects.size(); }
    [[nodiscard]] const std::vector<glm::vec4>& lightTexels() const { return m_Texels; }
    [[nodiscard]] const std::vector<std::int32_t>& tileLists() const { return m_Lists; }
    /// The number of lights listed for tile (x, y) after `finish`.
    [[nodiscard]] int tileLightCount(unsigned x, unsigned y) const;
    /// Light `i` of tile (x, y)'s list after `finish`.
    [[nodiscard]] int tileLight(unsigned x, unsigned y, int i) const;

private:
    unsigned m_Width = 0;
    unsigned m_Height = 0;
    unsigned m_TilesX = 0;
    unsigned m_TilesY = 0;
    glm::mat4 m_View{1.0f};
    glm::mat4 m_Projection{1.0f};
    float m_Near = 0.1f;
    std::vector<TileRect> m_Rects;
    std::vector<glm::vec2> m_LightDepths; // view depth range of each light's sphere
    std::vector<glm::vec2> m_TileDepths;  // empty: no depth ranges this frame
    std::vector<glm::vec4> m_Texels;
    std::vector<std::int32_t> m_Lists;
    std::vector<std::int32_t> m_Cursor;
};

} // namespace Engine::epriv
