// ComponentCamera and Camera: projection, view, frustum planes, sphere tests, resize.
#include "EcsTestSupport.h"

#include "core/ThreadManager.h"
#include "ecs/Camera.h"
#include "ecs/ComponentBody.h"
#include "ecs/ComponentCamera.h"
#include "ecs/ComponentLogic.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <cmath>

using namespace Engine;

namespace {

// The angle goes in as degrees and is stored in radians. Expected numbers in the tests below
// depend on these arguments, such as the 4:3 aspect ratio and the far plane at 1000, so a change
// here means recalculating them.
ComponentCamera gameCamera() { return ComponentCamera(Entity(), 60.0f, 1024.0f / 768.0f, 0.1f, 1000.0f); }

} // namespace

TEST(ComponentCamera, PerspectiveProjectionValues) {
    const ComponentCamera camera = gameCamera();
    // Type 0 selects the perspective projection and type 1, used further down, the orthographic
    // one.
    EXPECT_EQ(camera.type, 0u);
    EXPECT_NEAR(camera.angle, 1.0471976f, 1e-6f);
    const glm::mat4& p = camera.projectionMatrix;
    // glm matrices are indexed by column first, so [3][2] is the z translation and [2][3] the -1
    // that copies -z into w. With near 0.1 and far 1000, [2][2] is -(1000 + 0.1) / (1000 - 0.1)
    // and [3][2] is -2 * 1000 * 0.1 / 999.9, which gives the -200 / 999.9 in the table.
    const struct {
        const char* name;
        int column, row;
        float value;
    } cases[] = {
        {"[1][1] = 1 / tan(30 degrees)", 1, 1, 1.7320508f},
        {"[0][0] divides by the aspect ratio", 0, 0, 1.7320508f * 0.75f},
        {"[2][2]", 2, 2, -1000.1f / 999.9f},
        {"[2][3]", 2, 3, -1.0f},
        {"[3][2]", 3, 2, -200.0f / 999.9f},
        {"[3][3]", 3, 3, 0.0f},
        {"[1][0]", 1, 0, 0.0f},
    };
    for (const auto& c : cases) EXPECT_NEAR(p[c.column][c.row], c.value, 1e-5f) << c.name;
}

// With type 1 the angle field holds the left bound and aspectRatio the right one. The width is 4 -
// (-4) = 8, so [0][0] is 2 / 8 = 0.25; the height is 4, so [1][1] is 0.5; the depth is 10, so
// [2][2] is -0.2 and [3][2] is -(10 + 0) / 10 = -1.
TEST(ComponentCamera, OrthographicProjectionUsesAngleAndAspectAsLeftAndRight) {
    ComponentCamera camera = gameCamera();
    camera.type = 1;
    camera.angle = -4.0f;
    camera.aspectRatio = 4.0f;
    camera.bottom = -2.0f;
    camera.top = 2.0f;
    camera.nearPlane = 0.0f;
    camera.farPlane = 10.0f;
    // The bounds are plain fields, so writing them leaves the matrix as it was until the
    // projection is set again.
    camera.setProjection();
    EXPECT_FLOAT_EQ(camera.projectionMatrix[0][0], 0.25f);
    EXPECT_FLOAT_EQ(camera.projectionMatrix[1][1], 0.5f);
    EXPECT_FLOAT_EQ(camera.projectionMatrix[2][2], -0.2f);
    EXPECT_FLOAT_EQ(camera.projectionMatrix[3][2], -1.0f);
    EXPECT_FLOAT_EQ(camera.projectionMatrix[3][3], 1.0f);
}

TEST(ComponentCamera, StartsLookingDownMinusZ) {
    const ComponentCamera camera = gameCamera();
    EXPECT_EQ(camera.viewMatrix, glm::mat4(1.0f));
    EXPECT_EQ(camera.viewMatrixNoTranslation, glm::mat4(1.0f));
    EXPECT_EQ(camera.up, glm::vec3(0, 1, 0));
}

TEST(ComponentCamera, LookAtMovesTheEyeToTheOriginOfViewSpace) {
    ComponentCamera camera = gameCamera();
    camera.lookAt({5, 0, 0}, {5, 0, -10}, {0, 1, 0});
    EXPECT_EQ(camera.eye, glm::vec3(5, 0, 0));
    const glm::vec4 eyeInView = camera.viewMatrix * glm::vec4(5, 0, 0, 1);
    EXPECT_NEAR(glm::length(glm::vec3(eyeInView)), 0.0f, 1e-6f);
    // The second view matrix must keep the rotation and drop the translation. The eye sits away
    // from the origin, so a translation left in column 3 would show up here.
    EXPECT_EQ(glm::vec3(camera.viewMatrixNoTranslation[3]), glm::vec3(0.0f));
    EXPECT_EQ(glm::mat3(camera.viewMatrixNoTranslation), glm::mat3(camera.viewMatrix));
}

// The result is 0 for outside, 1 for fully inside and 2 for crossing a plane. A sphere is culled
// from twice its radius outside a plane, not from one radius. At depth 10 the left border is at x
// = -7.70: a centre at -8.5 is about 0.64 outside the slanted plane and is kept, while one at
// -10.5 is about 2.2 outside and is culled. The two last cases cross the left plane, so the answer
// must wait until the far plane has been tested too.
TEST(ComponentCamera, SphereTestsAgainstTheFrustum) {
    ComponentCamera camera = gameCamera();
    // The sphere test works from the stored planes, so they have to be derived from the current
    // view and projection first.
    camera.updatePlanes();
    const struct {
        const char* name;
        glm::vec3 center;
        float radius;
        unsigned expected;
    } cases[] = {
        {"ahead, inside", {0, 0, -10}, 1.0f, 1},
        {"behind the eye", {0, 0, 10}, 1.0f, 0},
        {"radius zero is outside", {0, 0, -10}, 0.0f, 0},
        {"negative radius is outside", {0, 0, -10}, -1.0f, 0},
        {"on the near plane: crossing", {0, 0, -0.1f}, 1.0f, 2},
        {"beyond the far plane by three radii", {0, 0, -1003}, 1.0f, 0},
        {"far to the left", {-100, 0, -10}, 1.0f, 0},
        {"left of the border within twice the radius: kept", {-8.5f, 0, -10}, 1.0f, 2},
        {"left of the border beyond twice the radius", {-10.5f, 0, -10}, 1.0f, 0},
        {"straddling the left border beyond the far plane", {-773.5f, 0, -1003}, 1.0f, 0},
        {"straddling the left border before the far plane", {-771.0f, 0, -999.5f}, 1.0f, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(camera.sphereIntersectTest(c.center, c.radius), c.expected) << c.name;
}

TEST(ComponentCamera, SpheresAcrossAnEdgeAreKeptForAnyAspectAndFieldOfView) {
    // A sphere of radius 0.5 at depth 10, its centre 0.9 radii outside a side plane (so it
    // straddles the edge) is kept; 2.5 radii outside it is culled. The side planes are built here
    // from the half angles, independently of the projection matrix.
    constexpr float r = 0.5f;
    for (const float aspect : {4.0f / 3.0f, 0.5f, 2.0f, 0.25f}) {
        for (const float fov : {60.0f, 10.0f, 120.0f}) {
            ComponentCamera camera(Entity(), fov, aspect, 0.1f, 1000.0f);
            camera.updatePlanes();
            // The field of view is vertical, so its half angle gives the top and bottom edges, and
            // the aspect ratio widens it to the sides. For 60 degrees and aspect 2, tanV is 0.577
            // and tanH 1.155. The left normal (-1, 0, tanH) is perpendicular to the edge direction
            // (-tanH, 0, -1), since the products cancel out.
            const float tanV = std::tan(glm::radians(fov) * 0.5f);
            const float tanH = tanV * aspect;
            const struct {
                const char* name;
                glm::vec3 border; // a point of the edge at depth 10
                glm::vec3 outward;
            } edges[] = {
                {"left", {-tanH * 10.0f, 0, -10}, glm::normalize(glm::vec3(-1, 0, tanH))},
                {"right", {tanH * 10.0f, 0, -10}, glm::normalize(glm::vec3(1, 0, tanH))},
                {"bottom", {0, -tanV * 10.0f, -10}, glm::normalize(glm::vec3(0, -1, tanV))},
                {"top", {0, tanV * 10.0f, -10}, glm::normalize(glm::vec3(0, 1, tanV))},
            };
            for (const auto& e : edges) {
                SCOPED_TRACE(testing::Message() << "aspect " << aspect << ", fov " << fov << ", " << e.name);
                // The normals have unit length, so the centre lies exactly 0.45 outside the plane
                // here and 1.25 in the next check, which is past the limit of twice the radius,
                // 1.0. Either non-zero result counts as kept.
                EXPECT_NE(camera.sphereIntersectTest(e.border + 0.9f * r * e.outward, r), 0u) << "straddling: kept";
                EXPECT_EQ(camera.sphereIntersectTest(e.border + 2.5f * r * e.outward, r), 0u) << "outside: culled";
            }
        }
    }
}

TEST(ComponentCamera, PlanesPointOutOfTheFrustum) {
    ComponentCamera camera = gameCamera();
    camera.updatePlanes();
    // The index order of the planes is fixed: left, right, bottom, top, near, far.
    const glm::vec3 outward[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int i = 0; i < 6; ++i) {
        const glm::vec3 normal = glm::normalize(glm::vec3(camera.planes[static_cast<std::size_t>(i)]));
        // The side planes are tilted by the half angle, so their normals match the axis only in
        // part: about 0.79 for left and right and 0.87 for bottom and top. The 0.4 limit allows
        // for that tilt but fails on a flipped normal or on swapped planes.
        EXPECT_GT(glm::dot(normal, outward[i]), 0.4f) << "plane " << i;
    }
}

using CameraSceneTest = test::SceneFixture;

TEST_F(CameraSceneTest, ResizeChangesPerspectiveAspectAndKeepsOrthographicBounds) {
    Scene& scene = makeScene("resize");
    Camera perspective(60.0f, 1024.0f / 768.0f, 0.1f, 1000.0f, scene);
    Camera orthographic(60.0f, 1.0f, 0.1f, 1000.0f, scene);
    // The pointer is taken after both cameras exist, because adding a component can reallocate the
    // pool and leave earlier pointers dangling.
    ComponentCamera* ortho = orthographic.getComponent<ComponentCamera>();
    ortho->type = 1;
    ortho->angle = -3.0f;
    ortho->aspectRatio = 3.0f;
    ortho->bottom = -1.0f;
    ortho->top = 1.0f;

    // The orthographic bounds were written without a call to setProjection, so the resize itself
    // has to rebuild that matrix. The width 3 - (-3) = 6 gives 2 / 6 = 1/3; had the resize stored
    // 800 / 600 in aspectRatio, the right bound would have been lost.
    scene.onResize(800, 600);
    const ComponentCamera* p = perspective.getComponent<ComponentCamera>();
    EXPECT_FLOAT_EQ(p->aspectRatio, 1.3333334f);
    EXPECT_NEAR(p->projectionMatrix[0][0], 1.7320508f * 0.75f, 1e-5f);
    EXPECT_FLOAT_EQ(ortho->aspectRatio, 3.0f);
    EXPECT_FLOAT_EQ(ortho->projectionMatrix[0][0], 1.0f / 3.0f); // recomputed from its bounds

    scene.onResize(800, 0); // minimised: the aspect ratio stays finite
    EXPECT_FLOAT_EQ(p->aspectRatio, 1.3333334f);
}

TEST_F(CameraSceneTest, CameraObjectCarriesCameraBodyAndLogic) {
    Scene& scene = makeScene("camera");
    Camera camera(45.0f, 1.0f, 0.5f, 100.0f, scene);
    const ComponentCamera* component = camera.getComponent<ComponentCamera>();
    ASSERT_NE(component, nullptr);
    ASSERT_NE(camera.getComponent<ComponentBody>(), nullptr);
    ASSERT_NE(camera.getComponent<ComponentLogic2>(), nullptr);
    EXPECT_EQ(camera.getComponent<ComponentLogic2>()->getUserPointer(), &camera);
    EXPECT_FALSE(camera.getComponent<ComponentBody>()->hasPhysics());
    EXPECT_EQ(component->viewMatrix, glm::mat4(1.0f));
    // Constructing a camera does not make it the active one; that takes a separate setActiveCamera
    // call.
    EXPECT_EQ(scene.getActiveCamera(), nullptr);
}

TEST_F(CameraSceneTest, SystemUpdateFillsThePlanesOnAnyWorkerCount) {
    ComponentCamera reference = gameCamera();
    reference.lookAt({1, 2, 3}, {0, 0, -5}, {0, 1, 0});
    reference.updatePlanes();
    for (unsigned workers : {1u, 2u}) {
        SCOPED_TRACE(workers);
        epriv::ThreadManager pool(workers);
        Scene& scene = makeScene("planes");
        std::vector<Entity> cameras;
        // Nine cameras are more than either worker count, so with two workers there is enough to
        // share out. The entity handles are stored because the wrapper goes out of scope on each
        // turn.
        for (int i = 0; i < 9; ++i) {
            EntityWrapper holder(scene);
            holder.addComponent<ComponentCamera>(60.0f, 1024.0f / 768.0f, 0.1f, 1000.0f)
                ->lookAt({1, 2, 3}, {0, 0, -5}, {0, 1, 0});
            cameras.push_back(holder.entity());
        }
        scene.updateFrame(0.016);
        // Nothing here calls updatePlanes on these cameras, so the frame update has to do it. The
        // comparison is exact: the worker count must not change a single bit of the result.
        for (const Entity& e : cameras) EXPECT_EQ(getComponent<ComponentCamera>(e)->planes, reference.planes);
    }
}
