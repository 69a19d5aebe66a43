// What the viewer reads from a model's meshes: the counts and animation names of the overlay
// line, and the sphere it centres and frames, in the bind pose and over an animation (vertices
// skinned as the scene shaders skin them).

#include "ModelBounds.h"
#include "ModelInfo.h"
#include "ViewerTestSupport.h"

#include <cmath>
#include <limits>

namespace {

using Viewer::test::slidingSkeleton;

constexpr float kTolerance = 1e-4f;

void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = kTolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class ModelBoundsTest : public Viewer::test::EngineTest {};

TEST_F(ModelBoundsTest, CountsVerticesTrianglesDistinctBonesAndAnimationNames) {
    Engine::Mesh* plain = boxMesh(glm::vec3(-1.0f), glm::vec3(1.0f));
    // Two skinned meshes that share the bone name and one animation name.
    Engine::Mesh* a = boxMesh(glm::vec3(0.0f), glm::vec3(1.0f), slidingSkeleton({{"walk", glm::vec3(1, 0, 0)}}));
    Engine::Mesh* b = boxMesh(glm::vec3(0.0f), glm::vec3(1.0f),
                              slidingSkeleton({{"walk", glm::vec3(1, 0, 0)}, {"jump", glm::vec3(0, 1, 0)}}));
    b->getSkeleton()->m_BoneMapping["tail"] = 1;
    const Viewer::ModelInfo info = Viewer::ModelInfo::of({plain, a, nullptr, b});
    EXPECT_EQ(info.vertices, 24u);
    EXPECT_EQ(info.triangles, 36u);
    EXPECT_EQ(info.bones, 2u); // "bone" once, "tail"
    EXPECT_EQ(info.animations, (std::vector<std::string>{"jump", "walk"}));
    EXPECT_TRUE(info.hasAnimation("jump"));
    EXPECT_FALSE(info.hasAnimation("run"));
    EXPECT_EQ(info.describe("man.fbx", "walk"), "man.fbx: 24 vertices, 36 triangles, 2 bones, animation: walk");
    EXPECT_EQ(info.describe("man.fbx", ""), "man.fbx: 24 vertices, 36 triangles, 2 bones, animation: none");
}

TEST_F(ModelBoundsTest, BindPoseBoundsAreTheBoxCentreAndItsFarthestCorner) {
    Engine::Mesh* low = boxMesh(glm::vec3(0.0f), glm::vec3(2.0f, 2.0f, 2.0f));
    Engine::Mesh* high = boxMesh(glm::vec3(4.0f, 0.0f, 0.0f), glm::vec3(6.0f, 2.0f, 2.0f));
    const Viewer::ModelBounds bounds = Viewer::ModelBounds::of({low, high}, "");
    expectNear(bounds.centre, glm::vec3(3.0f, 1.0f, 1.0f));
    EXPECT_NEAR(bounds.radius, std::sqrt(9.0f + 1.0f + 1.0f), kTolerance);
}

TEST_F(ModelBoundsTest, NonFinitePointsAreLeftOutAndNoPointsGiveTheOrigin) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Viewer::ModelBounds bounds =
        Viewer::ModelBounds::around({glm::vec3(inf, 0, 0), glm::vec3(-1, 0, 0), glm::vec3(0, nan, 0), glm::vec3(3, 0, 0)});
    expectNear(bounds.centre, glm::vec3(1.0f, 0.0f, 0.0f));
    EXPECT_NEAR(bounds.radius, 2.0f, kTolerance);
    const Viewer::ModelBounds none = Viewer::ModelBounds::around({glm::vec3(nan)});
    expectNear(none.centre, glm::vec3(0.0f));
    EXPECT_EQ(none.radius, 0.0f);
}

// The bone slides from the origin to (8, 0, 0) in one second: at 0.5 s and at 1.25 s (wrapped
// to 0.25 s) every weighted vertex is 4 or 2 units along x. A weight of 0.5 scales the shader's
// homogeneous position, w included, so the drawn place is the same; a weight of 0 gives w = 0,
// a vertex drawn nowhere.
TEST_F(ModelBoundsTest, PosedPositionsAreWhereTheShadersDrawThem) {
    const struct {
        float weight;
        double seconds;
        glm::vec3 corner; // the posed (1, 1, 1) corner
    } cases[] = {
        {1.0f, 0.5, glm::vec3(5.0f, 1.0f, 1.0f)},
        {1.0f, 1.25, glm::vec3(3.0f, 1.0f, 1.0f)},
        {0.5f, 0.5, glm::vec3(5.0f, 1.0f, 1.0f)},
    };
    for (const auto& c : cases) {
        Engine::Mesh* mesh = boxMesh(glm::vec3(-1.0f), glm::vec3(1.0f), slidingSkeleton({{"slide", glm::vec3(8, 0, 0)}}),
                                     c.weight);
        const std::vector<glm::vec3> posed = Viewer::posedPositions(*mesh, "slide", c.seconds);
        ASSERT_EQ(posed.size(), 8u);
        expectNear(posed.back(), c.corner);
    }
    Engine::Mesh* loose = boxMesh(glm::vec3(-1.0f), glm::vec3(1.0f), slidingSkeleton({{"slide", glm::vec3(8, 0, 0)}}), 0.0f);
    for (const glm::vec3& p : Viewer::posedPositions(*loose, "slide", 0.5)) EXPECT_TRUE(std::isnan(p.x));
    EXPECT_EQ(Viewer::ModelBounds::of({loose}, "slide").radius, 0.0f);
}

TEST_F(ModelBoundsTest, PosedPositionsKeepTheBindPoseWithoutThatAnimationOrMatchingBoneData) {
    Engine::Mesh* skinned = boxMesh(glm::vec3(-1.0f), glm::vec3(1.0f), slidingSkeleton({{"slide", glm::vec3(8, 0, 0)}}));
    expectNear(Viewer::posedPositions(*skinned, "", 0.5).back(), glm::vec3(1.0f));
    expectNear(Viewer::posedPositions(*skinned, "fly", 0.5).back(), glm::vec3(1.0f));
    // Bone data for fewer vertices than the mesh has: the bind pose, nothing read past the end.
    skinned->getVertexData()->setData(5, std::vector<glm::vec4>(3, glm::vec4(0.0f)));
    expectNear(Viewer::posedPositions(*skinned, "slide", 0.5).back(), glm::vec3(1.0f));

    Engine::Mesh* plain = boxMesh(glm::vec3(-1.0f), glm::vec3(1.0f));
    expectNear(Viewer::posedPositions(*plain, "slide", 0.5).back(), glm::vec3(1.0f));
}

// Eight moments from 0 to 7/8 of the slide: the box reaches from x = -1 to x = 8 over them.
TEST_F(ModelBoundsTest, AnimatedBoundsCoverTheWholeMotion) {
    Engine::Mesh* mesh = boxMesh(glm::vec3(-1.0f), glm::vec3(1.0f), slidingSkeleton({{"slide", glm::vec3(8, 0, 0)}}));
    Engine::Mesh* still = boxMesh(glm::vec3(-1.0f), glm::vec3(1.0f)); // no skeleton: bind pose
    const Viewer::ModelBounds bounds = Viewer::ModelBounds::of({mesh, still}, "slide");
    expectNear(bounds.centre, glm::vec3(3.5f, 0.0f, 0.0f));
    EXPECT_NEAR(bounds.radius, std::sqrt(4.5f * 4.5f + 2.0f), kTolerance);
    // Without the animation the same meshes give the bind pose.
    const Viewer::ModelBounds bind = Viewer::ModelBounds::of({mesh, still}, "");
    expectNear(bind.centre, glm::vec3(0.0f));
    EXPECT_NEAR(bind.radius, std::sqrt(3.0f), kTolerance);
}

} // namespace
