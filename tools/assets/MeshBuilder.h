#pragma once
// Builds triangle corner lists from parametric surfaces for the procedural models. Every surface
// is a grid over (s, t) in [0, 1]^2; vertex normals average the faces around each grid point, so
// closed sections and poles get smooth, finite normals.

#include <functional>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "MeshPreparation.h"

namespace Engine::tools {

/// A rectangle of a texture atlas, in uv units: (u0, v0) to (u1, v1).
struct UVRect {
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
    [[nodiscard]] glm::vec2 at(float s, float t) const { return {u0 + (u1 - u0) * s, v0 + (v1 - v0) * t}; }
};

enum class Facing { Outward, Inward };

class MeshBuilder {
public:
    using SurfaceFn = std::function<glm::vec3(float s, float t)>;
    using UVFn = std::function<glm::vec2(float s, float t)>;

    /**
     * @brief Adds a grid of segmentsS x segmentsT quads, counter-clockwise seen from the side the
     * faces point to: away from the surface's centroid (Outward) or towards it (Inward).
     * Normals follow the faces. A non-zero towards replaces the centroid test for flat pieces:
     * Outward faces then point along it, Inward faces against it.
     * closedS joins the last column to the first for normal averaging (s = 1 meets s = 0).
     */
    void addSurface(const SurfaceFn& surface, const UVFn& uv, int segmentsS, int segmentsT, bool closedS,
                    Facing facing = Facing::Outward, glm::vec3 towards = glm::vec3(0.0f));
    /// Adds a flat fan closing a ring: centre plus ring(s) for s in [0, 1], facing normal.
    void addCap(const glm::vec3& centre, const std::function<glm::vec3(float s)>& ring, const glm::vec3& normal,
                const UVFn& uv, int segments);
    /// Adds one flat triangle (corners counter-clockwise seen from the front) with its uvs.
    void addTriangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec2& ua,
                     const glm::vec2& ub, const glm::vec2& uc);
    /// Adds a box with faces out, centre c, half sizes h, uvs of every face spanning rect.
    void addBox(const glm::vec3& c, const glm::vec3& h, const UVRect& rect);

    /// Mirrors everything added since mark across x = 0 (positions, normals, winding).
    void mirrorX(std::size_t mark);
    [[nodiscard]] std::size_t mark() const { return data.points.size(); }

    [[nodiscard]] ImportedMeshData& imported() { return data; }
    [[nodiscard]] std::size_t triangleCount() const { return data.points.size() / 3; }

private:
    ImportedMeshData data;
};

} // namespace Engine::tools
