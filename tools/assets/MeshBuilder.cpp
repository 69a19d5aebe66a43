/*
 * Appends triangle corners to three parallel arrays, points, uvs and normals, which must stay
 * equal in length because one index addresses all three. Curved surfaces get averaged normals from
 * a grid, while caps, single triangles and boxes get one flat normal per face. No corners are
 * shared here; joining equal ones is left to a later weld. mirrorX works on what was already
 * appended, so a caller takes mark() first, adds a part, then mirrors it.
 */
#include "MeshBuilder.h"

#include <vector>

#include <glm/geometric.hpp>

namespace Engine::tools {

// Works in passes: sample the grid, gather face normals, find the orientation, then emit corners.
// Both segment counts must be at least 1, since they divide s and t. A 2 x 1 grid has 3 x 2 = 6
// points and gives up to 4 triangles, or 12 corners.
void MeshBuilder::addSurface(const SurfaceFn& surface, const UVFn& uv, int segmentsS, int segmentsT, bool closedS,
                             Facing facing, glm::vec3 towards) {
    const int ns = segmentsS + 1, nt = segmentsT + 1;
    std::vector<glm::vec3> p(static_cast<std::size_t>(ns * nt));
    std::vector<glm::vec2> tex(p.size());
    std::vector<glm::vec3> n(p.size(), glm::vec3(0.0f));
    auto idx = [ns](int i, int j) { return static_cast<std::size_t>(j * ns + i); };
    for (int j = 0; j < nt; ++j)
        for (int i = 0; i < ns; ++i) {
            const float s = static_cast<float>(i) / static_cast<float>(segmentsS);
            const float t = static_cast<float>(j) / static_cast<float>(segmentsT);
            p[idx(i, j)] = surface(s, t);
            tex[idx(i, j)] = uv(s, t);
        }
    // Area-weighted face normals gathered at the grid points.
    for (int j = 0; j < segmentsT; ++j)
        for (int i = 0; i < segmentsS; ++i) {
            const glm::vec3 a = p[idx(i, j)], b = p[idx(i + 1, j)], c = p[idx(i + 1, j + 1)], d = p[idx(i, j + 1)];
            // The quad is split along a-c, and each cross product is as long as twice its
            // triangle's area. Leaving f unnormalised is what lets large faces weigh more.
            const glm::vec3 f = glm::cross(b - a, c - a) + glm::cross(c - a, d - a);
            for (auto k : {idx(i, j), idx(i + 1, j), idx(i + 1, j + 1), idx(i, j + 1)}) n[k] += f;
        }
    // The first and last columns have the same position but separate entries, because their uvs
    // differ. Giving both the summed normal hides the shading seam.
    if (closedS)
        for (int j = 0; j < nt; ++j) {
            const glm::vec3 sum = n[idx(0, j)] + n[idx(segmentsS, j)];
            n[idx(0, j)] = n[idx(segmentsS, j)] = sum;
        }
    // Orientation: compare the summed face normals with the directions from the centroid.
    glm::vec3 centroid(0.0f);
    for (const auto& q : p) centroid += q;
    centroid /= static_cast<float>(p.size());
    // A sum over all faces decides one orientation for the whole surface, so a few faces pointing
    // the other way in a concave shape do not flip it.
    float outwardness = 0.0f;
    for (int j = 0; j < segmentsT; ++j)
        for (int i = 0; i < segmentsS; ++i) {
            const glm::vec3 a = p[idx(i, j)], b = p[idx(i + 1, j)], c = p[idx(i + 1, j + 1)], d = p[idx(i, j + 1)];
            const glm::vec3 f = glm::cross(b - a, c - a) + glm::cross(c - a, d - a);
            const bool useCentroid = towards == glm::vec3(0.0f);
            outwardness += glm::dot(f, useCentroid ? (a + b + c + d) * 0.25f - centroid : towards);
        }
    // True means the grid's natural winding must be reversed, not that the result faces inward. A
    // negative sum with Outward gives true; a negative sum with Inward gives false, as the faces
    // already point in.
    const bool inward = (outwardness < 0.0f) != (facing == Facing::Inward);
    for (auto& v : n) {
        const float len = glm::length(v);
        // A point touched only by collapsed faces has no direction, so it gets +y instead of a
        // division by zero.
        v = len > 1e-12f ? v / len : glm::vec3(0.0f, 1.0f, 0.0f);
        if (inward) v = -v;
    }
    auto corner = [&](std::size_t k) {
        data.points.push_back(p[k]);
        data.uvs.push_back(tex[k]);
        data.normals.push_back(n[k]);
    };
    for (int j = 0; j < segmentsT; ++j)
        for (int i = 0; i < segmentsS; ++i) {
            const std::size_t a = idx(i, j), b = idx(i + 1, j), c = idx(i + 1, j + 1), d = idx(i, j + 1);
            // Skip triangles collapsed at a pole.
            auto emit = [&](std::size_t x, std::size_t y, std::size_t z) {
                if (glm::length(glm::cross(p[y] - p[x], p[z] - p[x])) < 1e-10f) return;
                // Swapping the last two corners reverses the winding to match the normals negated
                // above.
                if (inward) { corner(x); corner(z); corner(y); }
                else { corner(x); corner(y); corner(z); }
            };
            emit(a, b, c);
            emit(a, c, d);
        }
}

// The normal must not be zero, as it is normalised. In the uv function t = 0 is the centre and t =
// 1 the ring, and each wedge takes its centre uv at its own s0.
void MeshBuilder::addCap(const glm::vec3& centre, const std::function<glm::vec3(float s)>& ring,
                         const glm::vec3& normal, const UVFn& uv, int segments) {
    const glm::vec3 n = glm::normalize(normal);
    for (int i = 0; i < segments; ++i) {
        const float s0 = static_cast<float>(i) / static_cast<float>(segments);
        const float s1 = static_cast<float>(i + 1) / static_cast<float>(segments);
        glm::vec3 a = ring(s0), b = ring(s1);
        glm::vec2 ua = uv(s0, 1.0f), ub = uv(s1, 1.0f);
        // The ring may run either way round: a wedge wound against the normal has its ring corners
        // swapped, together with their uvs.
        if (glm::dot(glm::cross(a - centre, b - centre), n) < 0.0f) {
            std::swap(a, b);
            std::swap(ua, ub);
        }
        data.points.insert(data.points.end(), {centre, a, b});
        data.uvs.insert(data.uvs.end(), {uv(s0, 0.0f), ua, ub});
        data.normals.insert(data.normals.end(), {n, n, n});
    }
}

// The three corners must span a real area, because the normal is the normalised cross product of
// two edges.
void MeshBuilder::addTriangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec2& ua,
                              const glm::vec2& ub, const glm::vec2& uc) {
    const glm::vec3 n = glm::normalize(glm::cross(b - a, c - a));
    data.points.insert(data.points.end(), {a, b, c});
    data.uvs.insert(data.uvs.end(), {ua, ub, uc});
    data.normals.insert(data.normals.end(), {n, n, n});
}

// Half sizes should be positive: a negative one would turn faces inside out, and a zero one leaves
// faces without area.
void MeshBuilder::addBox(const glm::vec3& c, const glm::vec3& h, const UVRect& rect) {
    // Each face: origin corner and two edge vectors whose cross product points out.
    const glm::vec3 faces[6][3] = {
        {{h.x, -h.y, h.z}, {0, 0, -2 * h.z}, {0, 2 * h.y, 0}},   // +x
        {{-h.x, -h.y, -h.z}, {0, 0, 2 * h.z}, {0, 2 * h.y, 0}},  // -x
        {{-h.x, h.y, h.z}, {2 * h.x, 0, 0}, {0, 0, -2 * h.z}},   // +y
        {{-h.x, -h.y, -h.z}, {2 * h.x, 0, 0}, {0, 0, 2 * h.z}},  // -y
        {{-h.x, -h.y, h.z}, {2 * h.x, 0, 0}, {0, 2 * h.y, 0}},   // +z
        {{h.x, -h.y, -h.z}, {-2 * h.x, 0, 0}, {0, 2 * h.y, 0}},  // -z
    };
    for (const auto& f : faces) {
        const glm::vec3 o = c + f[0];
        const glm::vec3 p00 = o, p10 = o + f[1], p11 = o + f[1] + f[2], p01 = o + f[2];
        // The second coordinate runs from 1 at the origin corner to 0 at the far edge, so v0 lies
        // along the top of the side faces.
        addTriangle(p00, p10, p11, rect.at(0, 1), rect.at(1, 1), rect.at(1, 0));
        addTriangle(p00, p11, p01, rect.at(0, 1), rect.at(1, 0), rect.at(0, 0));
    }
}

void MeshBuilder::mirrorX(std::size_t mark) {
    // The end is fixed before appending, otherwise the loop would go on to mirror its own output.
    // The mark has to lie on a triangle boundary, or corners of different triangles would be
    // grouped.
    const std::size_t end = data.points.size();
    for (std::size_t c = mark; c + 2 < end; c += 3) {
        // Mirroring flips handedness, so each triangle is emitted with two corners swapped.
        for (std::size_t k : {c, c + 2, c + 1}) {
            glm::vec3 p = data.points[k], n = data.normals[k];
            p.x = -p.x;
            n.x = -n.x;
            data.points.push_back(p);
            data.uvs.push_back(data.uvs[k]);
            data.normals.push_back(n);
        }
    }
}

} // namespace Engine::tools
