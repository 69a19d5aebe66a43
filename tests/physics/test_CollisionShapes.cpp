// Collision shapes built from meshes, and the collision record's inertia rules.
#include "physics/Collision.h"
#include "physics/MeshCollisionFactory.h"
#include "resources/Mesh.h"
#include "resources/MeshImportedData.h"
#include "resources/VertexData.h"

#include <BulletCollision/CollisionShapes/btShapeHull.h>
#include <BulletCollision/Gimpact/btGImpactShape.h>
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <memory>

using Engine::Collision;
using Engine::CollisionType;
using Engine::Mesh;
using Engine::epriv::buildCompound;
using Engine::epriv::buildShape;

namespace {

/// A mesh built from a list of triangle corners (no GL: never loaded).
std::unique_ptr<Mesh> meshFrom(std::vector<glm::vec3> corners) {
    auto mesh = std::make_unique<Mesh>();
    Engine::epriv::MeshImportedData in;
    in.points = std::move(corners);
    Engine::epriv::finalizeVertexData(*mesh, in, Mesh::DEFAULT_THRESHOLD);
    return mesh;
}

/// A 1 x 1 quad in the XY plane, as the renderer's "Plane".
std::unique_ptr<Mesh> unitPlane() {
    // Two triangles share the diagonal p[0] to p[2], so six corners describe four distinct points.
    const glm::vec3 p[4] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    return meshFrom({p[0], p[1], p[2], p[2], p[3], p[0]});
}

/// A closed tetrahedron reaching 2 along +x.
std::unique_ptr<Mesh> tetrahedron() {
    // The farthest corner from the origin is (2, 0, 0), at distance 2; the last one is only about
    // 1.73 away. The sphere and inertia tests below rely on that radius. The twelve corners make
    // four faces.
    const glm::vec3 p[4] = {{2, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, -1, -1}};
    return meshFrom({p[0], p[1], p[2], p[0], p[2], p[3], p[0], p[3], p[1], p[1], p[3], p[2]});
}

} // namespace

TEST(BuildShape, EachKindGivesItsShape) {
    auto mesh = tetrahedron();
    const struct {
        const char* name;
        CollisionType kind;
        int shapeType;
    } cases[] = {
        {"none", CollisionType::None, EMPTY_SHAPE_PROXYTYPE},
        {"sphere", CollisionType::Sphere, SPHERE_SHAPE_PROXYTYPE},
        {"box", CollisionType::Box, BOX_SHAPE_PROXYTYPE},
        {"convex hull", CollisionType::ConvexHull, UNIFORM_SCALING_SHAPE_PROXYTYPE},
        {"triangle shape", CollisionType::TriangleShape, GIMPACT_SHAPE_PROXYTYPE},
        {"static triangle shape", CollisionType::TriangleShapeStatic, SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE},
        {"compound", CollisionType::Compound, COMPOUND_SHAPE_PROXYTYPE},
        {"unknown code", static_cast<CollisionType>(7), EMPTY_SHAPE_PROXYTYPE},
        {"negative code", static_cast<CollisionType>(-1), EMPTY_SHAPE_PROXYTYPE},
    };
    // All kinds are built from the same mesh, so shared data made for one case is already there
    // for the next. The two codes outside the known kinds must still give a usable empty shape,
    // not null.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto shape = buildShape(mesh.get(), c.kind);
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->getShapeType(), c.shapeType);
        // Without a mesh, even a valid kind falls back to the empty shape, so callers get an
        // object in either case.
        auto withoutMesh = buildShape(nullptr, c.kind);
        EXPECT_EQ(withoutMesh->getShapeType(), EMPTY_SHAPE_PROXYTYPE);
    }
}

TEST(BuildShape, SphereTakesTheMeshRadiusAndBoxItsHalfExtents) {
    auto mesh = tetrahedron();
    // Checked first because the sphere's expected radius below is taken from it.
    ASSERT_FLOAT_EQ(mesh->getRadius(), 2.0f);
    auto sphere = buildShape(mesh.get(), CollisionType::Sphere);
    EXPECT_FLOAT_EQ(static_cast<btSphereShape*>(sphere.get())->getRadius(), 2.0f);

    auto plane = unitPlane();
    auto box = buildShape(plane.get(), CollisionType::Box);
    // Bullet stores a box's dimensions less the margin, and this getter adds it back. The flat
    // plane therefore reads 0.5, 0.5 and 0, although the margin is 0.001.
    const btVector3 half = static_cast<btBoxShape*>(box.get())->getHalfExtentsWithMargin();
    EXPECT_NEAR(half.x(), 0.5f, 1e-6f);
    EXPECT_NEAR(half.y(), 0.5f, 1e-6f);
    EXPECT_NEAR(half.z(), 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(box->getMargin(), 0.001f);
}

TEST(BuildShape, ConvexHullWrappersShareOneHull) {
    auto mesh = tetrahedron();
    auto first = buildShape(mesh.get(), CollisionType::ConvexHull);
    auto second = buildShape(mesh.get(), CollisionType::ConvexHull);
    const auto* a = static_cast<btUniformScalingShape*>(first.get());
    const auto* b = static_cast<btUniformScalingShape*>(second.get());
    EXPECT_NE(a, b);
    // The wrappers are separate objects, one per call, while the hull under them is the same
    // pointer, owned by the mesh's factory. The mesh must therefore outlive the shapes built from
    // it.
    EXPECT_EQ(a->getChildShape(), b->getChildShape());
    EXPECT_EQ(a->getChildShape(), Engine::epriv::collisionFactoryOf(*mesh)->convexHull());
    EXPECT_FLOAT_EQ(a->getUniformScalingFactor(), 1.0f);
    // The hull is sampled in 42 directions around the margin-rounded points.
    EXPECT_GE(Engine::epriv::collisionFactoryOf(*mesh)->convexHull()->getNumPoints(), 4);
    // Each direction contributes at most one point, which gives the upper bound; four is the
    // fewest a solid hull can have.
    EXPECT_LE(Engine::epriv::collisionFactoryOf(*mesh)->convexHull()->getNumPoints(), 42);
}

TEST(BuildShape, StaticTrianglesShareTheHierarchy) {
    auto mesh = tetrahedron();
    auto shape = buildShape(mesh.get(), CollisionType::TriangleShapeStatic);
    auto* scaled = static_cast<btScaledBvhTriangleMeshShape*>(shape.get());
    // The triangle hierarchy is shared in the same way as the hull: the scaled wrapper belongs to
    // the caller, the tree under it to the factory.
    EXPECT_EQ(scaled->getChildShape(), Engine::epriv::collisionFactoryOf(*mesh)->bvhShape());
    EXPECT_EQ(scaled->getLocalScaling(), btVector3(1, 1, 1));
    EXPECT_EQ(Engine::epriv::collisionFactoryOf(*mesh)->triangleMesh()->getNumTriangles(), 4);
}

TEST(BuildCompound, OneChildPerMeshInOrder) {
    auto first = tetrahedron();
    auto second = unitPlane();
    // The null in the middle checks that a missing mesh still takes a slot, so a child's index
    // stays equal to its mesh's index in the list.
    auto compound = buildCompound({first.get(), nullptr, second.get()});
    ASSERT_EQ(compound->getNumChildShapes(), 3);
    const auto* child0 = static_cast<btUniformScalingShape*>(compound->getChildShape(0));
    const auto* child2 = static_cast<btUniformScalingShape*>(compound->getChildShape(2));
    // Each child wraps its own copy of the mesh's hull.
    const auto* hull0 = static_cast<const btConvexHullShape*>(child0->getChildShape());
    const auto* hull2 = static_cast<const btConvexHullShape*>(child2->getChildShape());
    EXPECT_NE(hull0, Engine::epriv::collisionFactoryOf(*first)->convexHull());
    // Equal point counts next to different pointers show a copy of the hull, not a reference to
    // the shared one.
    EXPECT_EQ(hull0->getNumPoints(), Engine::epriv::collisionFactoryOf(*first)->convexHull()->getNumPoints());
    EXPECT_EQ(hull2->getNumPoints(), Engine::epriv::collisionFactoryOf(*second)->convexHull()->getNumPoints());
    EXPECT_EQ(compound->getChildShape(1)->getShapeType(), EMPTY_SHAPE_PROXYTYPE);
    EXPECT_TRUE(compound->getChildTransform(1) == btTransform::getIdentity());
    EXPECT_FLOAT_EQ(compound->getMargin(), 0.001f);
}

// Bullet's uniform scaling wrapper passes setLocalScaling on to its child hull. If a compound's
// child wrapped the shared hull, scaling it by 3 would resize every other body of that mesh, which
// is why compounds hold copies.
TEST(BuildCompound, ScalingAChildLeavesTheSharedHullAlone) {
    auto mesh = tetrahedron();
    auto compound = buildCompound({mesh.get()});
    // Built before the scaling, so this body wraps the shared hull and would report 3 instead of 1
    // if the change leaked through.
    auto hullBody = buildShape(mesh.get(), CollisionType::ConvexHull);
    compound->getChildShape(0)->setLocalScaling(btVector3(3, 3, 3));
    EXPECT_EQ(compound->getChildShape(0)->getLocalScaling(), btVector3(3, 3, 3));
    EXPECT_EQ(Engine::epriv::collisionFactoryOf(*mesh)->convexHull()->getLocalScaling(), btVector3(1, 1, 1));
    EXPECT_EQ(hullBody->getLocalScaling(), btVector3(1, 1, 1));
}

TEST(CollisionRecord, InertiaFollowsTheKind) {
    auto mesh = tetrahedron();
    const struct {
        const char* name;
        CollisionType kind;
        bool hasInertia;
    } cases[] = {
        {"none", CollisionType::None, false},
        {"sphere", CollisionType::Sphere, true},
        {"box", CollisionType::Box, true},
        {"convex hull", CollisionType::ConvexHull, true},
        {"triangle shape", CollisionType::TriangleShape, true},
        {"static triangles never", CollisionType::TriangleShapeStatic, false},
        {"compound", CollisionType::Compound, true},
        {"code above 6", static_cast<CollisionType>(9), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The record takes ownership of the shape. Its mass of 5 is nonzero, so a zero inertia
        // here can come only from the kind.
        Collision record(buildShape(mesh.get(), c.kind), c.kind, 5.0f);
        EXPECT_EQ(record.getType(), c.kind);
        EXPECT_EQ(record.getInertia() != btVector3(0, 0, 0), c.hasInertia);
        // A zero mass must clear the inertia that the constructor computed, whatever the kind,
        // since Bullet treats a body without mass as static.
        record.setMass(0.0f);
        EXPECT_EQ(record.getInertia(), btVector3(0, 0, 0));
    }
}

TEST(CollisionRecord, SphereInertiaIsTwoFifthsMassRadiusSquared) {
    auto mesh = tetrahedron();
    Collision record(buildShape(mesh.get(), CollisionType::Sphere), CollisionType::Sphere, 5.0f);
    // With mass 5 and radius 2 this is 0.4 * 5 * 4 = 8.
    EXPECT_NEAR(record.getInertia().x(), 0.4f * 5.0f * 4.0f, 1e-4f);
}

TEST(CollisionRecord, EmptyShapeOfANonZeroKindHasNoInertia) {
    // The kind says Sphere, but the null mesh produced an empty shape, so neither the kind nor the
    // mass of 3 is enough to give inertia.
    Collision record(buildShape(nullptr, CollisionType::Sphere), CollisionType::Sphere, 3.0f);
    EXPECT_EQ(record.getInertia(), btVector3(0, 0, 0));
}

TEST(MeshCollisionFactory, MeshesWithoutGeometryGetNoSharedData) {
    Mesh empty;
    // Constructed directly, so the factory itself is shown to cope with a mesh that has no vertex
    // data.
    Engine::epriv::MeshCollisionFactory noData(empty);
    EXPECT_EQ(noData.convexHull(), nullptr);
    EXPECT_EQ(noData.bvhShape(), nullptr);

    auto flat = meshFrom({{0, 0, 0}, {1, 0, 0}}); // no whole triangle
    // Two corners do not make a triangle, so there is no hierarchy to build, and both triangle
    // kinds fall back to the empty shape.
    EXPECT_EQ(Engine::epriv::collisionFactoryOf(*flat)->bvhShape(), nullptr);
    EXPECT_EQ(buildShape(flat.get(), CollisionType::TriangleShape)->getShapeType(), EMPTY_SHAPE_PROXYTYPE);
    EXPECT_EQ(buildShape(flat.get(), CollisionType::TriangleShapeStatic)->getShapeType(), EMPTY_SHAPE_PROXYTYPE);
}

TEST(MeshCollisionFactory, TriangleDataSharesOneVertexPerDistinctPosition) {
    // Two faces of a box edge: the welded mesh keeps four vertices per face (their normals
    // differ), but the collision triangles need only the six distinct positions.
    const glm::vec3 p[6] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, -1}, {1, 1, -1}};
    Engine::epriv::MeshImportedData in;
    // Two triangles per face, twelve corners in all. p[1] and p[2] lie on the common edge and
    // occur in both faces.
    in.points = {p[0], p[1], p[2], p[2], p[3], p[0], p[1], p[4], p[5], p[5], p[2], p[1]};
    const glm::vec3 front(0, 0, 1), side(1, 0, 0);
    in.normals = {front, front, front, front, front, front, side, side, side, side, side, side};
    auto mesh = std::make_unique<Mesh>();
    Engine::epriv::finalizeVertexData(*mesh, in, Mesh::DEFAULT_THRESHOLD);
    // Four vertices per face give eight. The two edge points are counted twice because their
    // normals differ, so merging by position alone leaves 8 - 2 = 6.
    ASSERT_EQ(mesh->getVertexData()->getPositions().size(), 8u);

    const btTriangleMesh* triangles = Engine::epriv::collisionFactoryOf(*mesh)->triangleMesh();
    ASSERT_NE(triangles, nullptr);
    const btIndexedMesh& part = triangles->getIndexedMeshArray()[0];
    EXPECT_EQ(part.m_numVertices, 6);
    ASSERT_EQ(part.m_numTriangles, 4);
    // Every triangle keeps its corners' positions, in order.
    const auto* vertices = reinterpret_cast<const btVector3*>(part.m_vertexBase);
    // The casts assume the buffer layout: vertices spaced as btVector3 and tightly packed 32-bit
    // indices. A change to either in the factory's triangle mesh must be matched here.
    const auto* indices = reinterpret_cast<const std::uint32_t*>(part.m_triangleIndexBase);
    for (int corner = 0; corner < 12; ++corner) {
        const btVector3& v = vertices[indices[corner]];
        // Compared exactly, because merging may only redirect indices, not move a point; the
        // running corner number also checks the winding.
        EXPECT_EQ(glm::vec3(v.x(), v.y(), v.z()), in.points[static_cast<std::size_t>(corner)]) << corner;
    }
}

TEST(MeshCollisionFactory, IsBuiltWhenABodyFirstAsksAndSharedByLaterBodies) {
    auto mesh = tetrahedron();
    // Has to come before the first buildShape call on this mesh, as that call creates the data.
    EXPECT_EQ(mesh->collisionData(), nullptr) << "loading builds no collision data";

    // A mesh whose data has not arrived yet (a loading one) gets empty shapes and no data.
    Mesh waiting;
    EXPECT_EQ(buildShape(&waiting, CollisionType::ConvexHull)->getShapeType(), EMPTY_SHAPE_PROXYTYPE);
    // Asking too early leaves nothing behind on the mesh, so no empty result is kept from before
    // its data arrived.
    EXPECT_EQ(waiting.collisionData(), nullptr);

    const auto first = buildShape(mesh.get(), CollisionType::ConvexHull);
    ASSERT_NE(mesh->collisionData(), nullptr);
    const Engine::MeshCollisionData* built = mesh->collisionData();
    // A different kind is asked for on purpose: one factory serves them all, so the pointer must
    // not change.
    const auto second = buildShape(mesh.get(), CollisionType::TriangleShape);
    EXPECT_EQ(mesh->collisionData(), built);
    // The first body's hull must still be the factory's after the second request, or its wrapper
    // would point to a replaced shape.
    EXPECT_EQ(static_cast<const btUniformScalingShape*>(first.get())->getChildShape(),
              Engine::epriv::collisionFactoryOf(*mesh)->convexHull());
}
