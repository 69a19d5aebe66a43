/*
 * Derives collision geometry from a mesh once and hands out light Bullet shapes built on it.
 * collisionFactoryOf makes the factory on first request and stores it on the mesh; buildShape then
 * picks a shape by kind. Hull and triangle shapes point into the factory, while compound children
 * carry a hull of their own. A request that cannot be met yields an empty shape rather than null.
 * Shapes are freed through deleteShape, which also takes compound children apart.
 */
#include "physics/MeshCollisionFactory.h"

#include "resources/Mesh.h"
#include "resources/VertexData.h"

#include <BulletCollision/CollisionShapes/btShapeHull.h>
#include <BulletCollision/Gimpact/btGImpactShape.h>
#include <btBulletDynamicsCommon.h>

#include <cstring>
#include <unordered_map>
#include <vector>

namespace Engine::epriv {

namespace {

constexpr btScalar SHAPE_MARGIN = 0.001f;

btVector3 toBullet(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }

/// The exact coordinates of a position, with -0 read as 0 so that equal values share a key.
struct PositionKey {
    std::uint32_t bits[3];
    static PositionKey of(const glm::vec3& p) {
        PositionKey key{};
        for (int i = 0; i < 3; ++i) {
            const float value = p[i] == 0.0f ? 0.0f : p[i];
            std::memcpy(&key.bits[i], &value, sizeof value);
        }
        return key;
    }
    friend bool operator==(const PositionKey&, const PositionKey&) = default;
};

struct PositionKeyHash {
    std::size_t operator()(const PositionKey& k) const {
        std::uint64_t h = 0x9E3779B97F4A7C15ull;
        for (std::uint32_t b : k.bits) h = (h ^ b) * 0x100000001B3ull;
        // Multiplication carries only upwards, so the low bits of h depend only on the low bits of
        // the coordinates, which are zero for floats such as 1.0 (0x3F800000) and 2.0
        // (0x40000000). Folding the high bits down brings the difference into the low bits.
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

btCollisionShape* newUniformHull(Mesh* mesh) {
    MeshCollisionFactory* factory = mesh ? collisionFactoryOf(*mesh) : nullptr;
    if (!factory || !factory->convexHull()) return new btEmptyShape();
    return new btUniformScalingShape(factory->convexHull(), 1.0f);
}

/// A compound child: a uniform-scaling wrapper around a private copy of a mesh's hull. Bullet
/// forwards a wrapper's local scaling to the shape it wraps, so a body that scales its compound
/// would otherwise rescale the hull every other body of that mesh shares.
class PrivateHullShape final : public btUniformScalingShape {
public:
    // The base is initialised before m_Hull, so it reads hull.get() while the parameter still owns
    // the hull; the move afterwards changes the owner, not the address.
    explicit PrivateHullShape(std::unique_ptr<btConvexHullShape> hull)
        : btUniformScalingShape(hull.get(), 1.0f), m_Hull(std::move(hull)) {}

private:
    std::unique_ptr<btConvexHullShape> m_Hull;
};

btCollisionShape* newCompoundChild(Mesh* mesh) {
    MeshCollisionFactory* factory = mesh ? collisionFactoryOf(*mesh) : nullptr;
    const btConvexHullShape* shared = factory ? factory->convexHull() : nullptr;
    if (!shared) return new btEmptyShape();
    // Copies the unscaled points, so a local scaling set on the shared hull is not baked into the
    // child. The stride steps over the fourth scalar of each btVector3.
    auto copy = std::make_unique<btConvexHullShape>(reinterpret_cast<const btScalar*>(shared->getUnscaledPoints()),
                                                    shared->getNumPoints(), static_cast<int>(sizeof(btVector3)));
    copy->setMargin(SHAPE_MARGIN);
    copy->recalcLocalAabb();
    return new PrivateHullShape(std::move(copy));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Factory
// ---------------------------------------------------------------------------------------------

MeshCollisionFactory::MeshCollisionFactory(Mesh& owner) : m_Mesh(&owner) {
    buildConvexHull();
    buildTriangleData();
}

MeshCollisionFactory::~MeshCollisionFactory() {
    m_ShapeHull.reset();
    m_ConvexHull.reset();
    m_BvhShape.reset(); // refers to the triangle mesh
    m_TriangleMesh.reset();
}

void MeshCollisionFactory::buildConvexHull() {
    const VertexData* data = m_Mesh->getVertexData();
    if (!data) return;
    const std::vector<glm::vec3> positions = data->getPositions();
    if (positions.empty()) return;

    btConvexHullShape allPoints;
    for (const glm::vec3& p : positions) allPoints.addPoint(toBullet(p), false);
    allPoints.recalcLocalAabb();
    m_ShapeHull = std::make_unique<btShapeHull>(&allPoints);
    // Samples the outermost point in a fixed set of directions, so the vertex count stays bounded
    // however dense the mesh is.
    m_ShapeHull->buildHull(allPoints.getMargin());

    m_ConvexHull = std::make_unique<btConvexHullShape>(
        reinterpret_cast<const btScalar*>(m_ShapeHull->getVertexPointer()), m_ShapeHull->numVertices(),
        static_cast<int>(sizeof(btVector3)));
    // The cached bounding box includes the margin, so the margin has to be set before the box is
    // recomputed.
    m_ConvexHull->setMargin(SHAPE_MARGIN);
    m_ConvexHull->recalcLocalAabb();
}

void MeshCollisionFactory::buildTriangleData() {
    if (m_TriangleMesh) return;
    const VertexData* data = m_Mesh->getVertexData();
    if (!data) return;
    const std::vector<glm::vec3> positions = data->getPositions();
    const std::vector<std::uint16_t>& indices = data->indices;

    // Equal positions share one Bullet vertex. Bullet's own duplicate removal compares each new
    // vertex with every earlier one; a hash of the exact coordinates gives the same vertices and
    // order in linear time.
    auto triangles = std::make_unique<btTriangleMesh>(true, true);
    std::unordered_map<PositionKey, int, PositionKeyHash> bulletIndexOf;
    bulletIndexOf.reserve(positions.size());
    // The Bullet vertex of each source index, -1 meaning not looked up yet, so an index is hashed
    // at most once however many triangles use it.
    std::vector<int> bulletIndex(positions.size(), -1);
    const auto indexOf = [&](std::uint16_t i) {
        if (bulletIndex[i] < 0) {
            const auto [it, added] = bulletIndexOf.try_emplace(PositionKey::of(positions[i]), 0);
            if (added) it->second = triangles->findOrAddVertex(toBullet(positions[i]), false);
            bulletIndex[i] = it->second;
        }
        return bulletIndex[i];
    };
    // Testing i + 2 keeps the bound from wrapping on an empty list and drops an incomplete tail: 7
    // indices give triangles at 0 and 3, and the last index is ignored.
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const std::uint16_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        // indexOf subscripts without a check, so a triangle with an index out of range is skipped
        // whole, before any of its vertices are added.
        if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
        // Separate initialisers run left to right, so vertices are numbered by first use. If
        // position 3 equals position 0, indices 0 1 2 2 1 3 become 0 1 2 2 1 0 over three
        // vertices.
        const int ia = indexOf(a), ib = indexOf(b), ic = indexOf(c);
        triangles->addTriangleIndices(ia, ib, ic);
    }
    // Stored even when it holds no triangles, so buildShape has to check the count as well as the
    // pointer.
    m_TriangleMesh = std::move(triangles);
    // Bullet cannot build a hierarchy over no triangles.
    if (m_TriangleMesh->getNumTriangles() == 0) return;
    m_BvhShape = std::make_unique<btBvhTriangleMeshShape>(m_TriangleMesh.get(), true, true);
    m_BvhShape->setMargin(SHAPE_MARGIN);
    m_BvhShape->recalcLocalAabb();
}

// ---------------------------------------------------------------------------------------------
// Shapes
// ---------------------------------------------------------------------------------------------

void deleteShape(btCollisionShape* shape) {
    if (!shape) return;
    if (shape->isCompound()) {
        auto* compound = static_cast<btCompoundShape*>(shape);
        // Removal moves the last child into the freed slot; going from the end, nothing moves and
        // the remaining indices stay valid.
        for (int i = compound->getNumChildShapes() - 1; i >= 0; --i) {
            btCollisionShape* child = compound->getChildShape(i);
            compound->removeChildShapeByIndex(i);
            deleteShape(child);
        }
    }
    delete shape;
}

MeshCollisionFactory* collisionFactoryOf(Mesh& mesh) {
    // The cast holds as long as MeshCollisionFactory is the only type stored as a mesh's collision
    // data.
    if (MeshCollisionData* data = mesh.collisionData()) return static_cast<MeshCollisionFactory*>(data);
    // Nothing is stored for a mesh without data, so a later call tries again.
    if (mesh.getVertexData() == nullptr) return nullptr;
    auto factory = std::make_unique<MeshCollisionFactory>(mesh);
    MeshCollisionFactory* built = factory.get();
    mesh.setCollisionData(std::move(factory));
    return built;
}

ShapePtr buildShape(Mesh* mesh, CollisionType kind) {
    MeshCollisionFactory* factory = mesh ? collisionFactoryOf(*mesh) : nullptr;
    // A null mesh is sent to None whatever the kind, so the cases may dereference mesh.
    switch (mesh ? kind : CollisionType::None) {
    case CollisionType::Sphere: {
        auto* sphere = new btSphereShape(mesh->getRadius());
        sphere->setMargin(SHAPE_MARGIN);
        return ShapePtr(sphere);
    }
    case CollisionType::Box: {
        auto* box = new btBoxShape(toBullet(mesh->getRadiusBox()));
        box->setMargin(SHAPE_MARGIN);
        return ShapePtr(box);
    }
    case CollisionType::ConvexHull:
        return ShapePtr(newUniformHull(mesh));
    case CollisionType::TriangleShape: {
        if (!factory || !factory->triangleMesh() || factory->triangleMesh()->getNumTriangles() == 0) break;
        auto* gimpact = new btGImpactMeshShape(factory->triangleMesh());
        gimpact->setMargin(SHAPE_MARGIN);
        // Setting the margin marks GImpact's bounds as stale, so the update comes last.
        gimpact->updateBound();
        return ShapePtr(gimpact);
    }
    case CollisionType::TriangleShapeStatic:
        if (!factory || !factory->bvhShape()) break;
        return ShapePtr(new btScaledBvhTriangleMeshShape(factory->bvhShape(), btVector3(1, 1, 1)));
    case CollisionType::Compound:
        return ShapePtr(buildCompound({mesh}).release());
    default:
        break;
    }
    return ShapePtr(new btEmptyShape());
}

CompoundShapePtr buildCompound(const std::vector<Mesh*>& meshes) {
    CompoundShapePtr compound(new btCompoundShape(true, 0));
    btTransform identity;
    identity.setIdentity();
    for (Mesh* mesh : meshes) compound->addChildShape(identity, newCompoundChild(mesh));
    compound->setMargin(SHAPE_MARGIN);
    compound->recalculateLocalAabb();
    return compound;
}

} // namespace Engine::epriv
