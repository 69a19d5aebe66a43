#pragma once
// MeshCollisionFactory: a mesh's collision data (a simplified convex hull and a triangle mesh with
// a bounding-volume hierarchy), from which physical bodies get thin shapes that reference it.
// It is built on demand, the first time a body asks for a shape of a loaded mesh
// (`collisionFactoryOf`), and the mesh keeps it with its other data. buildShape / buildCompound
// hand out those shapes; main thread only. Shapes of kinds ConvexHull, TriangleShape and
// TriangleShapeStatic point into the factory, so the mesh must outlive them.

#include "physics/CollisionType.h"
#include "resources/MeshCollisionData.h"

#include <memory>
#include <vector>

class btBvhTriangleMeshShape;
class btCollisionShape;
class btCompoundShape;
class btConvexHullShape;
class btShapeHull;
class btTriangleMesh;

namespace Engine {
class Mesh;
}

namespace Engine::epriv {

class MeshCollisionFactory final : public MeshCollisionData {
public:
    /// Builds the convex hull of the mesh's positions, then its triangle mesh and hierarchy.
    /// A mesh without positions gets neither; one without whole triangles gets no triangle data.
    explicit MeshCollisionFactory(Mesh& mesh);
    ~MeshCollisionFactory() override;

    [[nodiscard]] Mesh& mesh() const { return *m_Mesh; }
    /// The simplified hull (margin 0.001); null for a mesh without positions.
    [[nodiscard]] btConvexHullShape* convexHull() const { return m_ConvexHull.get(); }
    [[nodiscard]] btTriangleMesh* triangleMesh() const { return m_TriangleMesh.get(); }
    /// Null when the mesh has no whole triangle.
    [[nodiscard]] btBvhTriangleMeshShape* bvhShape() const { return m_BvhShape.get(); }

private:
    void buildConvexHull();
    void buildTriangleData();

    Mesh* m_Mesh;
    std::unique_ptr<btShapeHull> m_ShapeHull;
    std::unique_ptr<btConvexHullShape> m_ConvexHull;
    std::unique_ptr<btTriangleMesh> m_TriangleMesh;
    std::unique_ptr<btBvhTriangleMeshShape> m_BvhShape;
};

/// The collision data of `mesh`, built the first time it is asked for; null for a mesh without
/// data (a loading mesh gets its data only with its upload, on the main thread).
[[nodiscard]] MeshCollisionFactory* collisionFactoryOf(Mesh& mesh);

/// Deletes a shape handed out by buildShape/buildCompound, with the children of a compound
/// (Bullet's compound does not own its children).
void deleteShape(btCollisionShape* shape);

struct ShapeDeleter {
    void operator()(btCollisionShape* shape) const { deleteShape(shape); }
};
using ShapePtr = std::unique_ptr<btCollisionShape, ShapeDeleter>;
using CompoundShapePtr = std::unique_ptr<btCompoundShape, ShapeDeleter>;

/// A new shape of `kind` for `mesh` (may be null), owned by the caller. Unknown kinds, kinds the
/// mesh has no data for, and any kind without a mesh give Bullet's empty shape. A Compound
/// asked of one mesh is a compound of that mesh.
[[nodiscard]] ShapePtr buildShape(Mesh* mesh, CollisionType kind);
/// A new compound with one child per mesh, in order: a uniform-scaling shape (factor 1) around
/// a copy of the mesh's convex hull that belongs to the child (so that a body scaling its
/// compound scales only its own), or an empty shape for a missing mesh (or one without a hull).
[[nodiscard]] CompoundShapePtr buildCompound(const std::vector<Mesh*>& meshes);

} // namespace Engine::epriv
