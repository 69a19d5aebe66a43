#pragma once
// CollisionType: the kinds of collision shape a physical body can take from its mesh.

#include <cstdint>

namespace Engine {

enum class CollisionType : std::int32_t {
    None = 0,                ///< Bullet's empty shape
    Sphere = 1,              ///< sphere of the mesh's radius
    Box = 2,                 ///< box of the mesh's half-extents
    ConvexHull = 3,          ///< the mesh's simplified convex hull (shared, wrapped per body)
    TriangleShape = 4,       ///< GImpact shape over the mesh's triangles (concave, may move)
    TriangleShapeStatic = 5, ///< the mesh's BVH triangle shape (concave, static; no inertia)
    Compound = 6,            ///< one convex-hull child per mesh
};

} // namespace Engine
