/*
 * Bins lights into screen tiles with a counting sort. The begin method sizes the grid and empties
 * the per-frame arrays; addLight then projects each sphere through tilesOf and appends its tile
 * rectangle, depth range and texels, so that one index names the light in all three. The finish
 * method counts the lights per tile, turns the counts into offsets and writes the light indices
 * behind the headers. Tile depth ranges must arrive between begin and finish, and the lists can be
 * read only after finish.
 */
#include "render/TiledLightCulling.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace Engine::epriv {

void TiledLightCulling::begin(unsigned width, unsigned height, const glm::mat4& view, const glm::mat4& projection,
                              float nearPlane) {
    m_Width = width;
    m_Height = height;
    // Rounds up so that a partly filled edge tile still counts: 1080 pixels give 68 rows, not 67.
    m_TilesX = (width + TILE_SIZE - 1) / TILE_SIZE;
    m_TilesY = (height + TILE_SIZE - 1) / TILE_SIZE;
    m_View = view;
    m_Projection = projection;
    m_Near = nearPlane;
    m_Rects.clear();
    m_LightDepths.clear();
    m_TileDepths.clear();
    m_Texels.clear();
    m_Lists.clear();
}

void TiledLightCulling::setTileDepthRanges(const std::vector<glm::vec2>& ranges) {
    // A list of another length is ignored; after begin the stored ranges are then still empty, and
    // finish skips the depth test.
    if (ranges.size() != static_cast<std::size_t>(tileCount())) return;
    m_TileDepths.assign(ranges.begin(), ranges.end());
}

TileRect TiledLightCulling::tilesOf(const glm::vec3& centre, float radius) const {
    TileRect all{0, 0, static_cast<int>(m_TilesX) - 1, static_cast<int>(m_TilesY) - 1};
    // The negated comparison also turns away a radius that is not a number.
    if (m_TilesX == 0 || m_TilesY == 0 || !(radius > 0.0f)) return {};
    const glm::vec3 c(m_View * glm::vec4(centre, 1.0f));
    // The view looks down -z: visible points have z <= -near.
    if (c.z - radius > -m_Near) return {};                       // wholly behind the near plane
    // Past this line the sphere lies wholly beyond the near plane, so its centre is farther than
    // the radius in z alone and both tangents exist on either axis.
    if (c.z + radius >= -m_Near || glm::dot(c, c) <= radius * radius) return all; // crosses it

    // Per screen axis, the two planes through the eye that touch the sphere: in the plane of
    // that axis and z, the tangent points of the circle (axis coordinate, z) seen from the eye.
    float ndcMin[2];
    float ndcMax[2];
    for (int axis = 0; axis < 2; ++axis) {
        const glm::vec2 v2(axis == 0 ? c.x : c.y, c.z);
        const float lengthSquared = glm::dot(v2, v2);
        // With v2 = (0, -5) and radius 3, t is 4, cosine 0.8 and sine 0.6; the tangent points come
        // out as (-2.4, -3.2) and (2.4, -3.2).
        const float t = std::sqrt(std::max(lengthSquared - radius * radius, 0.0f));
        const float length = std::sqrt(lengthSquared);
        const float cosine = t / length;
        float sine = radius / length;
        ndcMin[axis] = 1.0e30f;
        ndcMax[axis] = -1.0e30f;
        for (int side = 0; side < 2; ++side, sine = -sine) {
            // The centre direction turned by the tangent angle, at the tangent distance t.
            const glm::vec2 point = glm::vec2(cosine * v2.x + sine * v2.y, -sine * v2.x + cosine * v2.y) * cosine;
            const glm::vec4 p = axis == 0 ? glm::vec4(point.x, 0.0f, point.y, 1.0f) : glm::vec4(0.0f, point.x, point.y, 1.0f);
            const glm::vec4 clip = m_Projection * p;
            // Dividing by a w that is not positive would give a meaningless bound, so every tile
            // is taken instead.
            if (!(clip.w > 0.0f)) return all;
            const float ndc = (axis == 0 ? clip.x : clip.y) / clip.w;
            ndcMin[axis] = std::min(ndcMin[axis], ndc);
            ndcMax[axis] = std::max(ndcMax[axis], ndc);
        }
    }
    if (ndcMax[0] < -1.0f || ndcMin[0] > 1.0f || ndcMax[1] < -1.0f || ndcMin[1] > 1.0f) return {};
    const auto tile = [](float ndc, unsigned pixels, unsigned tiles) {
        // At 1920 pixels, ndc 0 is pixel 960 and tile 60; ndc 1 gives tile 120, which the clamp
        // below brings back to the last one, 119.
        const float pixel = (std::clamp(ndc, -1.0f, 1.0f) * 0.5f + 0.5f) * static_cast<float>(pixels);
        return std::clamp(static_cast<int>(std::floor(pixel / static_cast<float>(TILE_SIZE))), 0,
                          static_cast<int>(tiles) - 1);
    };
    return {tile(ndcMin[0], m_Width, m_TilesX), tile(ndcMin[1], m_Height, m_TilesY), tile(ndcMax[0], m_Width, m_TilesX),
            tile(ndcMax[1], m_Height, m_TilesY)};
}

bool TiledLightCulling::addLight(const glm::vec3& centre, float radius, const LightTexels& texels) {
    const TileRect rect = tilesOf(centre, radius);
    if (rect.empty()) return false;
    m_Rects.push_back(rect);
    // Negated because visible points have negative z, while tile ranges are positive distances.
    const float depth = -(m_View * glm::vec4(centre, 1.0f)).z;
    m_LightDepths.emplace_back(depth - radius, depth + radius);
    m_Texels.insert(m_Texels.end(), texels.begin(), texels.end());
    return true;
}

void TiledLightCulling::finish() {
    const std::size_t tiles = tileCount();
    const bool depths = m_TileDepths.size() == tiles;
    // Whether light `light` reaches tile `t` in depth.
    const auto reaches = [&](std::size_t light, std::size_t t) {
        if (!depths) return true;
        const glm::vec2& tile = m_TileDepths[t];
        const glm::vec2& sphere = m_LightDepths[light];
        // The first test drops tiles with nothing to shade. For a tile range of 10 to 20, a sphere
        // spanning 18 to 22 is kept and one spanning 21 to 25 is not.
        return tile.x <= tile.y && sphere.x <= tile.y && sphere.y >= tile.x;
    };
    // Header: (offset, count) per tile; the counts first.
    m_Lists.assign(2 * tiles, 0);
    for (std::size_t light = 0; light < m_Rects.size(); ++light) {
        const TileRect& r = m_Rects[light];
        for (int y = r.y0; y <= r.y1; ++y)
            for (int x = r.x0; x <= r.x1; ++x) {
                const std::size_t t = static_cast<std::size_t>(y) * m_TilesX + static_cast<std::size_t>(x);
                if (reaches(light, t)) ++m_Lists[2 * t + 1];
            }
    }
    // Offsets count from the start of the array, past the headers: two tiles with 1 and 2 lights
    // get offsets 4 and 5, and the array ends at 7.
    auto next = static_cast<std::int32_t>(2 * tiles);
    m_Cursor.resize(tiles);
    for (std::size_t t = 0; t < tiles; ++t) {
        m_Lists[2 * t] = next;
        m_Cursor[t] = next;
        next += m_Lists[2 * t + 1];
    }
    m_Lists.resize(static_cast<std::size_t>(next));
    for (std::size_t light = 0; light < m_Rects.size(); ++light) {
        const TileRect& r = m_Rects[light];
        for (int y = r.y0; y <= r.y1; ++y)
            for (int x = r.x0; x <= r.x1; ++x) {
                const std::size_t t = static_cast<std::size_t>(y) * m_TilesX + static_cast<std::size_t>(x);
                // Must use the same test as the counting loop, or a cursor would run into the next
                // tile's entries. Lights are visited in order, so each list is ascending.
                if (reaches(light, t)) m_Lists[static_cast<std::size_t>(m_Cursor[t]++)] = static_cast<std::int32_t>(light);
            }
    }
}

int TiledLightCulling::tileLightCount(unsigned x, unsigned y) const {
    const std::size_t t = static_cast<std::size_t>(y) * m_TilesX + x;
    return 2 * t + 1 < m_Lists.size() ? m_Lists[2 * t + 1] : 0;
}

// Unchecked: i must be below tileLightCount for the same tile.
int TiledLightCulling::tileLight(unsigned x, unsigned y, int i) const {
    const std::size_t t = static_cast<std::size_t>(y) * m_TilesX + x;
    return m_Lists[static_cast<std::size_t>(m_Lists[2 * t] + i)];
}

} // namespace Engine::epriv
