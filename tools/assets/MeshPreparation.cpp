#include "MeshPreparation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include <glm/geometric.hpp>

namespace Engine::tools {

void ImportedMeshData::addTriangle(const glm::vec3 (&p)[3], const glm::vec2 (&uv)[3],
                                   const glm::vec3 (&n)[3]) {
    for (int i = 0; i < 3; ++i) {
        points.push_back(p[i]);
        uvs.push_back(uv[i]);
        normals.push_back(n[i]);
    }
}

namespace {

template <class T> T at(const std::vector<T>& list, std::size_t i) {
    return i < list.size() ? list[i] : T(0);
}

bool hasNaN(const glm::vec3& v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); }

} // namespace

void calculateTangentSpace(ImportedMeshData& data) {
    data.binormals.clear();
    data.tangents.clear();
    if (data.normals.empty()) return;
    const std::size_t corners = data.points.size() - data.points.size() % 3;
    data.binormals.reserve(corners);
    data.tangents.reserve(corners);
    for (std::size_t c = 0; c < corners; c += 3) {
        const glm::vec3 p0 = data.points[c], p1 = data.points[c + 1], p2 = data.points[c + 2];
        const glm::vec2 t0 = at(data.uvs, c), t1 = at(data.uvs, c + 1), t2 = at(data.uvs, c + 2);
        const glm::vec3 e1 = p1 - p0, e2 = p2 - p0;
        float du1 = t1.x - t0.x, dv1 = t1.y - t0.y;
        float du2 = t2.x - t0.x, dv2 = t2.y - t0.y;
        const float s = (du2 * dv1 - du1 * dv2 < 0.0f) ? -1.0f : 1.0f;
        if (du2 * dv1 == du1 * dv2) {
            du1 = 0.0f; dv1 = 1.0f; du2 = 1.0f; dv2 = 0.0f;
        }
        // Only the direction matters, so there is no division by the determinant.
        const glm::vec3 T = (e2 * dv1 - e1 * dv2) * s;
        const glm::vec3 B = (e2 * du1 - e1 * du2) * s;
        for (std::size_t k = 0; k < 3; ++k) {
            const glm::vec3 n = at(data.normals, c + k);
            glm::vec3 t = glm::normalize(T - n * T * n);
            glm::vec3 b = glm::normalize(B - n * B * n);
            const bool tBad = hasNaN(t), bBad = hasNaN(b);
            if (tBad && !bBad) t = glm::normalize(glm::cross(n, b));
            else if (bBad && !tBad) b = glm::normalize(glm::cross(t, n));
            data.tangents.push_back(t);
            data.binormals.push_back(b);
        }
    }
    for (std::size_t c = 0; c < data.binormals.size(); ++c) {
        const glm::vec3 n = at(data.normals, c);
        glm::vec3& b = data.binormals[c];
        b = glm::normalize(b - n * glm::dot(n, b));
    }
}

namespace {

// Grid cells twice the threshold wide: two corners closer than the threshold on an axis lie in
// the same or in adjacent cells, even after the rounding of the division.
struct WeldGrid {
    double cellSize;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> cells;

    static std::int64_t cellOf(double v) {
        if (!std::isfinite(v)) return 0;
        return static_cast<std::int64_t>(std::floor(std::clamp(v, -1.0e15, 1.0e15)));
    }
    static std::uint64_t key(std::int64_t x, std::int64_t y, std::int64_t z) {
        std::uint64_t h = static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<std::uint64_t>(y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= static_cast<std::uint64_t>(z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        return h;
    }
    std::int64_t coord(float v) const { return cellOf(static_cast<double>(v) / cellSize); }
};

bool near(const glm::vec3& a, const glm::vec3& b, float t) {
    return std::fabs(a.x - b.x) < t && std::fabs(a.y - b.y) < t && std::fabs(a.z - b.z) < t;
}
bool near(const glm::vec2& a, const glm::vec2& b, float t) {
    return std::fabs(a.x - b.x) < t && std::fabs(a.y - b.y) < t;
}

} // namespace

PreparedMesh weldVertices(const ImportedMeshData& data, float threshold) {
    PreparedMesh out;
    const std::size_t corners = data.points.size();
    const bool skinned = !data.boneIDs.empty();
    auto append = [&](std::size_t c) {
        out.positions.push_back(data.points[c]);
        out.uvs.push_back(at(data.uvs, c));
        out.normals.push_back(at(data.normals, c));
        out.binormals.push_back(at(data.binormals, c));
        out.tangents.push_back(at(data.tangents, c));
        if (skinned) {
            out.boneIDs.push_back(at(data.boneIDs, c));
            out.boneWeights.push_back(at(data.boneWeights, c));
        }
    };
    out.indices.reserve(corners);
    if (threshold == 0.0f) {
        for (std::size_t c = 0; c < corners; ++c) {
            append(c);
            out.indices.push_back(static_cast<std::uint32_t>(c));
        }
        return out;
    }
    WeldGrid grid{2.0 * std::fabs(static_cast<double>(threshold)), {}};
    for (std::size_t c = 0; c < corners; ++c) {
        const glm::vec3 p = data.points[c];
        const glm::vec2 uv = at(data.uvs, c);
        const glm::vec3 n = at(data.normals, c);
        const std::int64_t cx = grid.coord(p.x), cy = grid.coord(p.y), cz = grid.coord(p.z);
        std::uint32_t found = std::numeric_limits<std::uint32_t>::max();
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy)
                for (std::int64_t dz = -1; dz <= 1; ++dz) {
                    auto it = grid.cells.find(WeldGrid::key(cx + dx, cy + dy, cz + dz));
                    if (it == grid.cells.end()) continue;
                    for (std::uint32_t v : it->second) {
                        if (v >= found) break; // cell lists are in increasing order
                        if (near(out.positions[v], p, threshold) && near(out.uvs[v], uv, threshold) &&
                            near(out.normals[v], n, threshold))
                            found = v;
                    }
                }
        if (found == std::numeric_limits<std::uint32_t>::max()) {
            found = static_cast<std::uint32_t>(out.positions.size());
            append(c);
            grid.cells[WeldGrid::key(cx, cy, cz)].push_back(found);
        }
        out.indices.push_back(found);
    }
    return out;
}

} // namespace Engine::tools
