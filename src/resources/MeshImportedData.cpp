/*
 * Turns imported triangle corners into the indexed, packed vertex data of a mesh. With a non-zero
 * threshold, weld walks the corners three at a time and reuses an earlier vertex whose attributes
 * are close enough, using WeldGrid to avoid comparing against all vertices. With a zero threshold
 * the imported vertices are kept as they are and their own index list is checked instead.
 * finalizeVertexData runs either path, then stores the attributes, indices and bone data and
 * updates the bounds. A skeleton must be attached to the mesh beforehand, since it decides the
 * default format and whether bone data is stored.
 */
#include "resources/MeshImportedData.h"

#include "resources/Mesh.h"
#include "resources/MeshSkeleton.h"
#include "resources/VertexData.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <unordered_map>
#include <vector>

namespace Engine::epriv {

namespace {

// The comparison is strict: a difference equal to the threshold does not match, and neither does
// NaN, so a corner with a NaN attribute that is compared gets its own vertex.
bool within(float a, float b, float threshold) { return std::abs(a - b) < threshold; }

bool within(const glm::vec3& a, const glm::vec3& b, float threshold) {
    return within(a.x, b.x, threshold) && within(a.y, b.y, threshold) && within(a.z, b.z, threshold);
}

bool within(const glm::vec2& a, const glm::vec2& b, float threshold) {
    return within(a.x, b.x, threshold) && within(a.y, b.y, threshold);
}

bool within(const glm::vec4& a, const glm::vec4& b, float threshold) {
    return within(a.x, b.x, threshold) && within(a.y, b.y, threshold) && within(a.z, b.z, threshold) &&
           within(a.w, b.w, threshold);
}

template <class T> void fillIfEmpty(std::vector<T>& list, std::size_t count) {
    if (list.empty()) list.assign(count, T(0.0f));
}

// A list shorter than the points reads as zero past its end, which lets weld handle partly filled
// attributes.
template <class T> T at(const std::vector<T>& list, std::size_t i) { return i < list.size() ? list[i] : T(0.0f); }

std::vector<std::uint32_t> packAll(const std::vector<glm::vec3>& vectors) {
    std::vector<std::uint32_t> words;
    words.reserve(vectors.size());
    for (const glm::vec3& v : vectors) words.push_back(packNormal(v));
    return words;
}

struct Welded {
    std::vector<glm::vec3> points, normals, binormals, tangents;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec4> boneIDs, boneWeights;
    std::vector<std::uint16_t> indices;
};

/// The output vertices by the cell of a grid their position lies in, cells half as wide again as
/// the threshold: two positions within the threshold of each other on every axis lie in the same
/// or neighbouring cells (with room for rounding), so a corner's candidates are the vertices of
/// the 27 cells around its own.
class WeldGrid {
public:
    // With a threshold of 0.0005 a cell is 0.00075 wide: x = 0.0007 falls in cell 0 and x = 0.0011
    // in cell 1, so the pair, 0.0004 apart, is found through the neighbouring cell.
    explicit WeldGrid(float threshold) : m_Cell(threshold * 1.5f) {}

    /// False for positions that match nothing (not finite) or a grid that matches nothing.
    [[nodiscard]] bool usable(const glm::vec3& p) const {
        return m_Cell > 0.0f && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    }
    /// Calls visit(v) for every vertex in the cells around `p`.
    template <class Visit> void forEachNear(const glm::vec3& p, const Visit& visit) const {
        const Key k = key(p);
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy)
                for (std::int64_t dz = -1; dz <= 1; ++dz)
                    if (const auto cell = m_Cells.find(Key{k.x + dx, k.y + dy, k.z + dz}); cell != m_Cells.end())
                        for (const std::uint32_t v : cell->second) visit(v);
    }
    // Vertices must be added in rising index order, so that the last entry of a cell is its
    // newest; remove relies on this.
    void add(const glm::vec3& p, std::uint32_t vertex) { m_Cells[key(p)].push_back(vertex); }
    void remove(const glm::vec3& p) {
        // Only the newest vertex is ever removed (a triangle undone at the index limit).
        auto cell = m_Cells.find(key(p));
        if (cell != m_Cells.end() && !cell->second.empty()) cell->second.pop_back();
    }

private:
    struct Key {
        std::int64_t x, y, z;
        bool operator==(const Key&) const = default;
    };
    // Affects speed only: the map still compares whole keys, so two cells with equal hashes stay
    // apart. Negative cell numbers wrap to large unsigned values, which is well defined.
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            std::uint64_t h = static_cast<std::uint64_t>(k.x) * 0x9E3779B97F4A7C15ull;
            h ^= static_cast<std::uint64_t>(k.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
            h ^= static_cast<std::uint64_t>(k.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
            return static_cast<std::size_t>(h);
        }
    };
    [[nodiscard]] Key key(const glm::vec3& p) const {
        // Far-out cells are clamped together: they only gather more candidates to compare.
        const auto cell = [this](float c) {
            const double q = std::floor(static_cast<double>(c) / static_cast<double>(m_Cell));
            // Casting a double outside the 64-bit range is undefined, and the clamp also leaves
            // room for the -1 and +1 steps of forEachNear.
            return static_cast<std::int64_t>(std::clamp(q, -4.0e18, 4.0e18));
        };
        return {cell(p.x), cell(p.y), cell(p.z)};
    }

    float m_Cell;
    std::unordered_map<Key, std::vector<std::uint32_t>, KeyHash> m_Cells;
};

/// For every corner, the first output vertex (lowest index) within the threshold on every
/// attribute, found among the vertices of the neighbouring grid cells; a new vertex when none.
Welded weld(const MeshImportedData& in, float threshold, bool& truncated) {
    Welded out;
    WeldGrid grid(threshold);
    // The bone ids alone decide whether vertices are skinned; missing weights then read as zero.
    // Otherwise both output bone lists stay empty and every push and pop must skip them.
    const bool skinned = !in.boneIDs.empty();
    // Corners left over after the last full triangle are ignored: 8 points give 6 corners. The
    // imported index list plays no part here, as the points are taken in order.
    const std::size_t corners = in.points.size() - in.points.size() % 3;
    for (std::size_t t = 0; t < corners; t += 3) {
        std::uint16_t triangle[3];
        std::size_t added = 0;
        for (std::size_t c = 0; c < 3; ++c) {
            const std::size_t i = t + c;
            const glm::vec3 p = in.points[i];
            const glm::vec2 uv = at(in.uvs, i);
            const glm::vec3 n = at(in.normals, i);
            // One past the last vertex stands for "no match"; it is also the index a new vertex
            // will get.
            std::size_t found = out.points.size();
            if (grid.usable(p)) {
                grid.forEachNear(p, [&](std::uint32_t v) {
                    // Cells are not visited in index order, so v < found keeps the lowest matching
                    // index and skips the costlier comparisons for later ones. Tangents and
                    // binormals are not compared: a shared vertex keeps those of the corner that
                    // created it.
                    if (v < found && within(out.points[v], p, threshold) && within(out.uvs[v], uv, threshold) &&
                        within(out.normals[v], n, threshold) &&
                        (!skinned || (within(out.boneIDs[v], at(in.boneIDs, i), threshold) &&
                                      within(out.boneWeights[v], at(in.boneWeights, i), threshold))))
                        found = v;
                });
            }
            if (found == out.points.size()) {
                // Reached only when a corner needs a new vertex, so triangles made wholly of
                // existing vertices still pass at the limit. Once one fails, it and all triangles
                // after it are dropped.
                if (found >= MAX_MESH_VERTICES) {
                    // Undo this triangle's new vertices and stop: 16-bit indices end here.
                    for (std::size_t k = 0; k < added; ++k) {
                        // The grid entry is looked up by position, so it must go before the point
                        // is popped. If the third corner fails after two new ones, added is 2 and
                        // both are taken off the end.
                        if (grid.usable(out.points.back())) grid.remove(out.points.back());
                        out.points.pop_back();
                        out.uvs.pop_back();
                        out.normals.pop_back();
                        out.binormals.pop_back();
                        out.tangents.pop_back();
                        if (skinned) {
                            out.boneIDs.pop_back();
                            out.boneWeights.pop_back();
                        }
                    }
                    truncated = true;
                    return out;
                }
                // Positions that are not finite stay out of the grid, under the same test that
                // guards the lookup and the undo.
                if (grid.usable(p)) grid.add(p, static_cast<std::uint32_t>(found));
                out.points.push_back(p);
                out.uvs.push_back(uv);
                out.normals.push_back(n);
                out.binormals.push_back(at(in.binormals, i));
                out.tangents.push_back(at(in.tangents, i));
                if (skinned) {
                    out.boneIDs.push_back(at(in.boneIDs, i));
                    out.boneWeights.push_back(at(in.boneWeights, i));
                }
                ++added;
            }
            triangle[c] = static_cast<std::uint16_t>(found);
        }
        // Indices are appended only once all three corners are settled, so the undo above never
        // has to touch them.
        out.indices.insert(out.indices.end(), triangle, triangle + 3);
    }
    return out;
}

} // namespace

void finalizeVertexData(Mesh& mesh, MeshImportedData& imported, float threshold) {
    mesh.setThreshold(threshold);
    const std::size_t count = imported.points.size();
    // Absent attributes become zeros, one per point, so that the unwelded path too has a value for
    // each vertex. Lists that hold anything are left alone.
    fillIfEmpty(imported.uvs, count);
    fillIfEmpty(imported.normals, count);
    fillIfEmpty(imported.binormals, count);
    fillIfEmpty(imported.tangents, count);

    // Vertex data already present keeps its format, as with the quad constructor; only a mesh
    // without any gets one chosen by its skeleton.
    if (!mesh.getVertexData()) {
        mesh.setVertexData(
            std::make_unique<VertexData>(mesh.getSkeleton() ? VertexDataAnimated : VertexDataBasic));
    }
    VertexData& data = *mesh.getVertexData();

    bool truncated = false;
    Welded result;
    if (threshold != 0.0f) {
        result = weld(imported, threshold, truncated);
    } else {
        result.points = imported.points;
        result.uvs = imported.uvs;
        result.normals = imported.normals;
        result.binormals = imported.binormals;
        result.tangents = imported.tangents;
        result.boneIDs = imported.boneIDs;
        result.boneWeights = imported.boneWeights;
        // Incomplete triangles at the end are cut off: 8 indices are read as 6.
        const std::size_t whole = imported.indices.size() - imported.indices.size() % 3;
        for (std::size_t t = 0; t < whole; t += 3) {
            const std::uint16_t* tri = &imported.indices[t];
            // A single bad index drops the whole triangle: with 4 points, (0, 1, 4) goes and (0,
            // 1, 3) stays. Keeping it would make the GPU read past the vertex buffers.
            if (tri[0] < count && tri[1] < count && tri[2] < count) {
                result.indices.insert(result.indices.end(), tri, tri + 3);
            } else {
                truncated = true;
            }
        }
        if (result.points.size() > MAX_MESH_VERTICES) truncated = true;
    }
    if (truncated) {
        std::cout << "(Mesh) " << mesh.name()
                  << ": triangles beyond the 16-bit index range or outside the vertex lists were dropped"
                  << std::endl;
    }

    // The numbers are attribute positions in the vertex format: positions, uvs, then normals,
    // binormals and tangents packed into one 32-bit word each, with bone ids and weights at 5 and
    // 6.
    data.setData(0, result.points);
    data.setData(1, result.uvs);
    data.setData(2, packAll(result.normals));
    data.setData(3, packAll(result.binormals));
    data.setData(4, packAll(result.tangents));
    data.setIndices(result.indices);
    if (MeshSkeleton* skeleton = mesh.getSkeleton()) {
        if (!imported.boneIDs.empty()) {
            // Keep the skeleton's arrays aligned with the welded vertices.
            result.boneIDs.resize(result.points.size(), glm::vec4(0.0f));
            result.boneWeights.resize(result.points.size(), glm::vec4(0.0f));
            skeleton->m_BoneIDs = std::move(result.boneIDs);
            skeleton->m_BoneWeights = std::move(result.boneWeights);
        }
        // An import without bone ids leaves the skeleton's arrays untouched, and those earlier
        // values are sent.
        data.setData(5, skeleton->m_BoneIDs);
        data.setData(6, skeleton->m_BoneWeights);
    }

    // Has to follow setData(0), because the bounds are computed from the positions stored in the
    // vertex data.
    mesh.calculateRadius();
}

} // namespace Engine::epriv
