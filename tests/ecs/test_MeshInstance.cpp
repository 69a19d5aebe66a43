// Mesh instances on llvmpipe: the per-object uniforms read back from the bound program (colours,
// model and normal matrices, the animation flag, the bone matrices), the local matrix, and the
// animation queue.

#include "resources/MaterialTestSupport.h"

#include "ecs/ComponentAccess.h"
#include "ecs/ComponentBody.h"
#include "ecs/EntityWrapper.h"
#include "ecs/Scene.h"
#include "resources/Mesh.h"
#include "engine/EngineCore.h"
#include "ecs/MeshInstance.h"
#include "resources/MeshSkeleton.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>

using Engine::Mesh;
using Engine::MeshInstance;

namespace {

// glm indexes the column first, so a failure message reads as [column][row]. The tolerance is
// absolute, not scaled to the size of the elements.
void expectNear(const glm::mat4& a, const glm::mat4& b, float tolerance = 1e-5f) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(a[c][r], b[c][r], tolerance) << "element [" << c << "][" << r << "]";
}
void expectNear(const glm::mat3& a, const glm::mat3& b, float tolerance = 1e-5f) {
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) EXPECT_NEAR(a[c][r], b[c][r], tolerance) << "element [" << c << "][" << r << "]";
}

/// A skeleton of one bone, "Bone", under a root, with animations of the given names. Each moves
/// the bone along x from 0 to 10 over 10 ticks at 10 ticks a second (1 s long).
std::unique_ptr<Engine::MeshSkeleton> oneBoneSkeleton(std::initializer_list<const char*> animations) {
    auto skeleton = std::make_unique<Engine::MeshSkeleton>();
    auto root = std::make_shared<Engine::BoneNode>();
    root->Name = "Root";
    auto bone = std::make_shared<Engine::BoneNode>();
    bone->Name = "Bone";
    // The parent link is a raw pointer, while the children are held by shared pointers. The root
    // keeps the bone alive without a reference cycle, so the root must stay alive as long as the
    // bone is used.
    bone->Parent = root.get();
    root->Children.push_back(bone);
    skeleton->m_RootNode = root;
    skeleton->m_NumBones = 1;
    skeleton->m_BoneInfo.resize(1);
    // The name ties the parts together: node, mapping and animation channel all use "Bone", and
    // index 0 selects both m_BoneInfo[0] and the uniform gBones[0]. Changing one of them alone
    // would cut the bone off from its animation.
    skeleton->m_BoneMapping.emplace("Bone", 0u);
    for (const char* name : animations) {
        Engine::AnimationData animation;
        animation.TicksPerSecond = 10.0;
        animation.DurationInTicks = 10.0;
        Engine::AnimationChannel channel;
        channel.PositionKeys = {{0.0, glm::vec3(0.0f)}, {10.0, glm::vec3(10.0f, 0.0f, 0.0f)}};
        animation.KeyframeMap.emplace("Bone", channel);
        skeleton->addAnimation(name, animation);
    }
    return skeleton;
}

// Gives the tests one entity with a body and two meshes with different animations: `mesh` knows
// Run and Idle, `otherMesh` only Wave. A test can thus queue an animation that the instance's own
// mesh lacks.
class MeshInstanceTest : public Engine::test::MaterialGLTest {
protected:
    void SetUp() override {
        MaterialGLTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the setup would carry on without a working base.
        if (HasFatalFailure()) return;
        mesh.setSkeleton(oneBoneSkeleton({"Run", "Idle"}));
        otherMesh.setSkeleton(oneBoneSkeleton({"Wave"}));
        scene = new Engine::Scene("Instances"); // owned by the scene list
        object = std::make_unique<EntityWrapper>(*scene);
        entity = object->entity();
        ASSERT_NE(Engine::addComponent<ComponentBody>(entity), nullptr);
    }
    void TearDown() override {
        // The wrapper goes before the base class tears down what it was built on. If SetUp stopped
        // early the pointer is null and reset does nothing.
        object.reset();
        MaterialGLTest::TearDown();
    }
    // Looks the component up again at each call and doesn't check for null. That holds because
    // SetUp asserts that the body was added.
    ComponentBody& body() { return *Engine::getComponent<ComponentBody>(entity); }

    Engine::Scene* scene = nullptr;
    std::unique_ptr<EntityWrapper> object;
    Entity entity;
    Mesh mesh;
    Mesh otherMesh;
};

TEST_F(MeshInstanceTest, FreshInstanceBindsDefaultsAndTheBodyMatrix) {
    body().setPosition(1.0f, 2.0f, 3.0f);
    body().setRotation(glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, 2, 3))));
    // The unequal scale makes the normal matrix differ from the rotation and from the model
    // matrix, so uploading either of those instead would fail the comparison below.
    body().setScale(1.0f, 2.0f, 0.5f);
    body().refresh();

    MeshInstance instance(entity, &mesh, nullptr, program.get());
    EXPECT_EQ(instance.shaderProgram(), program.get());
    EXPECT_FALSE(instance.passedRenderCheck);
    EXPECT_TRUE(instance.visible);
    EXPECT_EQ(instance.renderStage, 0u);
    instance.bind();

    EXPECT_EQ(vec4Uniform("Object_Color"), glm::vec4(1.0f));
    EXPECT_EQ(vec3Uniform("Gods_Rays_Color"), glm::vec3(0.0f));
    EXPECT_EQ(intUniform("AnimationPlaying"), 0);
    expectNear(mat4Uniform("Model"), body().modelMatrix());
    // Normals need the inverse transpose of the upper 3x3 part to stay perpendicular to a surface
    // under unequal scale. The tolerance is wider because inverting adds rounding error.
    expectNear(mat3Uniform("NormalMatrix"), glm::transpose(glm::inverse(glm::mat3(body().modelMatrix()))), 1e-4f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MeshInstanceTest, LocalMatrixIsTranslateRotateScaleAfterTheBody) {
    body().setPosition(0.0f, 5.0f, 0.0f);
    body().refresh();
    MeshInstance instance(entity, &mesh, nullptr, program.get());
    const glm::quat q = glm::angleAxis(1.2f, glm::vec3(0, 0, 1));
    instance.position = glm::vec3(3.0f, 0.0f, -1.0f);
    instance.orientation = q;
    instance.scale = glm::vec3(2.0f, 1.0f, 4.0f);
    // Position, orientation and scale are assigned directly, and this call builds the matrix from
    // them. It must follow the last assignment.
    instance.updateModelMatrix();
    // Read from right to left: scale, rotate, translate. The point (1, 0, 0) becomes (2, 0, 0),
    // turns to about (0.725, 1.864, 0) and moves to (3.725, 1.864, -1). The body's matrix, applied
    // last, then lifts it by 5.
    const glm::mat4 local = glm::translate(glm::mat4(1.0f), instance.position) * glm::mat4_cast(q) *
                            glm::scale(glm::mat4(1.0f), instance.scale);
    expectNear(instance.modelMatrix(), local);

    instance.color = glm::vec4(0.25f, 0.5f, 0.75f, 1.0f);
    instance.godsRaysColor = glm::vec3(0.1f, 0.2f, 0.3f);
    instance.bind();
    expectNear(mat4Uniform("Model"), body().modelMatrix() * local);
    EXPECT_EQ(vec4Uniform("Object_Color"), instance.color);
    EXPECT_EQ(vec3Uniform("Gods_Rays_Color"), instance.godsRaysColor);
}

TEST_F(MeshInstanceTest, UniformScaleTwoHalvesTheNormalMatrix) {
    MeshInstance instance(entity, &mesh, nullptr, program.get());
    const glm::quat q = glm::angleAxis(0.9f, glm::normalize(glm::vec3(0, 1, 1)));
    instance.orientation = q;
    instance.scale = glm::vec3(2.0f);
    instance.updateModelMatrix();
    instance.bind();
    // The inverse transpose of a rotation is the rotation itself, and that of a scale of 2 is 0.5.
    // The uploaded matrix is not normalised, so unit normals come out with length 0.5.
    expectNear(mat3Uniform("NormalMatrix"), 0.5f * glm::mat3_cast(q));
}

TEST_F(MeshInstanceTest, LimitedAnimationAdvancesLoopsAndLeavesTheQueue) {
    MeshInstance instance(entity, &mesh, nullptr, program.get());
    EXPECT_NE(instance.queueAnimation("Run", 0.0f, 1.0f, 1), 0u);
    ASSERT_EQ(instance.animationQueue().size(), 1u);
    // Refers to an entry inside the queue, so it must not be read after the third bind, which
    // removes that entry.
    const Engine::MeshInstanceAnimation& run = *instance.animationQueue().front();

    instance.bindUniforms(0.4);
    EXPECT_EQ(intUniform("AnimationPlaying"), 1);
    EXPECT_FLOAT_EQ(run.currentTime, 0.4f);
    instance.bindUniforms(0.4);
    EXPECT_FLOAT_EQ(run.currentTime, 0.8f);
    EXPECT_EQ(run.loopsDone, 0u);
    instance.bindUniforms(0.4); // 1.2 reaches the end: one loop done, entry removed in this bind
    // The bind that finishes the last loop still draws with the animation on. Only the next bind,
    // which finds the queue empty, turns the flag off.
    EXPECT_EQ(intUniform("AnimationPlaying"), 1);
    EXPECT_TRUE(instance.animationQueue().empty());

    instance.bindUniforms(0.4);
    EXPECT_EQ(intUniform("AnimationPlaying"), 0);
}

TEST_F(MeshInstanceTest, EndlessAnimationWrapsAndStays) {
    MeshInstance instance(entity, &mesh, nullptr, program.get());
    // A loop count of 0 means no limit.
    instance.queueAnimation("Idle", 0.0f, 0.5f, 0);
    for (int i = 0; i < 5; ++i) instance.bindUniforms(0.3);
    ASSERT_EQ(instance.animationQueue().size(), 1u);
    // The times run 0.3, 0.6 (loop 1, back to 0), 0.3, 0.6 (loop 2, back to 0), 0.3. The 0.1
    // beyond the end is dropped at each wrap; carrying it over would end at 0.5.
    EXPECT_EQ(instance.animationQueue().front()->loopsDone, 2u);
    EXPECT_NEAR(instance.animationQueue().front()->currentTime, 0.3f, 1e-6f);
}

TEST_F(MeshInstanceTest, AnimationOfAnotherMeshIsNotAdvancedButStillPlays) {
    MeshInstance instance(entity, &mesh, nullptr, program.get());
    instance.queueAnimation("Wave", 0.0f, 1.0f, 1, &otherMesh);
    // A matrix with 7 on its diagonal, which these animations can't produce since they only
    // translate. Finding it unchanged after the bind shows that gBones[0] wasn't written.
    const glm::mat4 marker(7.0f);
    glUniformMatrix4fv(glGetUniformLocation(id(), "gBones[0]"), 1, GL_FALSE, &marker[0][0]);
    // Cleared first, so that the 1 read back below must come from the bind. glUniform calls write
    // to the program in use, so the program has to be current here.
    glUniform1i(glGetUniformLocation(id(), "AnimationPlaying"), 0);
    instance.bindUniforms(0.4);
    EXPECT_EQ(intUniform("AnimationPlaying"), 1);
    ASSERT_EQ(instance.animationQueue().size(), 1u);
    EXPECT_EQ(instance.animationQueue().front()->currentTime, 0.0f);
    EXPECT_EQ(mat4Uniform("gBones[0]"), marker); // nothing computed, nothing uploaded
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MeshInstanceTest, BindUploadsTheSkeletonsBoneMatricesAtTheAnimationsTime) {
    MeshInstance instance(entity, &mesh, nullptr, program.get());
    // With only a name given, the animation starts at 0, runs to its full length and repeats
    // without limit.
    ASSERT_NE(instance.queueAnimation("Run"), 0u);
    const struct {
        double dt;
        // Time adds up over the binds: 0.25 s gives 2.5, and 0.25 + 0.5 = 0.75 s gives 7.5.
        float x; ///< the bone's translation after the bind: 10 per second
    } frames[] = {{0.25, 2.5f}, {0.5, 7.5f}};
    for (const auto& f : frames) {
        instance.bindUniforms(f.dt);
        EXPECT_EQ(intUniform("AnimationPlaying"), 1);
        expectNear(mat4Uniform("gBones[0]"), glm::translate(glm::mat4(1.0f), glm::vec3(f.x, 0.0f, 0.0f)));
    }
    // Two animations of the mesh compose: the second adds its own translation on top.
    MeshInstance twice(entity, &mesh, nullptr, program.get());
    twice.queueAnimation("Run");
    twice.queueAnimation("Idle", 0.5f);
    twice.bindUniforms(0.25); // Run at 0.25 s: 2.5; Idle at 0.75 s: 7.5
    // The result is 2.5 + 7.5 = 10. If the second animation replaced the first, x would be 7.5.
    expectNear(mat4Uniform("gBones[0]"), glm::translate(glm::mat4(1.0f), glm::vec3(10.0f, 0.0f, 0.0f)));
}

TEST_F(MeshInstanceTest, QueueRefusesWhatTheSkeletonCannotPlayWithOneLine) {
    Mesh bare;
    bare.setName("Bare");
    mesh.setName("Runner");
    MeshInstance instance(entity, &mesh, nullptr, program.get());
    // A null mesh means the instance's own, hence "Runner" in the first line. The second case asks
    // for "Run", which the instance's own mesh does have, so the refusal must come from the mesh
    // that was passed.
    struct Case {
        const char* animation;
        Mesh* mesh;
        const char* line;
    } cases[] = {
        {"Dance", nullptr, "(MeshInstance) Runner: no animation \"Dance\"; nothing queued\n"},
        {"Run", &bare, "(MeshInstance) Bare: no skeleton to animate; nothing queued\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.animation);
        // Created anew in each round, so the comparison sees the output of one call and a second
        // line would fail it.
        Engine::test::CaptureStdout out;
        EXPECT_EQ(instance.queueAnimation(c.animation, 0.0f, -1.0f, 0, c.mesh), 0u);
        EXPECT_EQ(out.text(), c.line);
    }
    EXPECT_TRUE(instance.animationQueue().empty());
    // 0 is what a refused queueAnimation returns, so a caller can pass that result on and simply
    // learn that nothing is playing.
    EXPECT_FALSE(instance.isAnimationQueued(0));
    instance.bindUniforms(0.1); // nothing queued: nothing to throw over
    EXPECT_EQ(intUniform("AnimationPlaying"), 0);
}

TEST_F(MeshInstanceTest, QueuedAnimationsSayWhenTheyHaveEnded) {
    MeshInstance instance(entity, &mesh, nullptr, program.get());
    const std::uint32_t once = instance.queueAnimation("Run", 0.25f, -1.0f, 1); // 0.25 s to 1 s
    const std::uint32_t twice = instance.queueAnimation("Idle", 0.0f, 0.5f, 2);
    // Its end of 0.3 s lies below the step of 0.4 s, so each of the four binds completes one loop
    // and the final count is 4.
    const std::uint32_t forever = instance.queueAnimation("Run", 0.0f, 0.3f);
    ASSERT_NE(once, 0u);
    EXPECT_NE(once, twice);
    EXPECT_NE(twice, forever);
    // Valid only until the second bind, which removes this entry. From then on the test asks by
    // ID, which keeps working after the entry is gone.
    const Engine::MeshInstanceAnimation& first = *instance.animationQueue().front();
    EXPECT_FLOAT_EQ(first.endTime, 1.0f); // the whole animation
    EXPECT_FLOAT_EQ(first.currentTime, 0.25f);

    instance.bindUniforms(0.4); // once: 0.65; twice: 0.4; forever: 0.4 -> loop, back to 0
    EXPECT_FLOAT_EQ(first.currentTime, 0.65f);
    EXPECT_TRUE(instance.isAnimationQueued(once));
    instance.bindUniforms(0.4); // once: 1.05 -> done; twice: 0.8 -> loop 1
    EXPECT_FALSE(instance.isAnimationQueued(once));
    EXPECT_TRUE(instance.isAnimationQueued(twice));
    instance.bindUniforms(0.4); // twice: 0.4
    instance.bindUniforms(0.4); // twice: 0.8 -> loop 2, done
    EXPECT_FALSE(instance.isAnimationQueued(twice));
    EXPECT_TRUE(instance.isAnimationQueued(forever));
    ASSERT_EQ(instance.animationQueue().size(), 1u);
    EXPECT_EQ(instance.animationQueue().front()->loopsDone, 4u);
}

TEST_F(MeshInstanceTest, ALoopStartsAgainAtTheStartTime) {
    MeshInstance instance(entity, &mesh, nullptr, program.get());
    instance.queueAnimation("Run", 0.5f, 0.8f);
    instance.bindUniforms(0.2); // 0.7
    instance.bindUniforms(0.2); // 0.9: a loop, back to 0.5
    ASSERT_EQ(instance.animationQueue().size(), 1u);
    // The loop returns to the start time given when queueing, not to 0, and the overshoot of 0.1
    // is dropped: 0.9 becomes 0.5, not 0.6.
    EXPECT_FLOAT_EQ(instance.animationQueue().front()->currentTime, 0.5f);
    EXPECT_EQ(instance.animationQueue().front()->loopsDone, 1u);
}

} // namespace
