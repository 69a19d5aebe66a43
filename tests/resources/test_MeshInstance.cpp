// Mesh instances on llvmpipe: the per-object uniforms read back from the bound program (colours,
// model and normal matrices, the animation flag), the local matrix, and the animation queue.

#include "MaterialTestSupport.h"

#include "ecs/ComponentAccess.h"
#include "ecs/ComponentBody.h"
#include "ecs/EntityWrapper.h"
#include "ecs/Scene.h"
#include "resources/Mesh.h"
#include "resources/MeshInstance.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

using Engine::Mesh;
using Engine::MeshInstance;

namespace {

// Compares element by element with an absolute tolerance, column index first as glm stores
// matrices. A mismatch is reported and the loop goes on, so one run lists every wrong element.
void expectNear(const glm::mat4& a, const glm::mat4& b, float tolerance = 1e-5f) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(a[c][r], b[c][r], tolerance) << "element [" << c << "][" << r << "]";
}
void expectNear(const glm::mat3& a, const glm::mat3& b, float tolerance = 1e-5f) {
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) EXPECT_NEAR(a[c][r], b[c][r], tolerance) << "element [" << c << "][" << r << "]";
}

// Gives each test one entity with a body, and two meshes that are never filled: the tests need
// them only as distinct addresses to bind and to queue animations for.
class MeshInstanceTest : public Engine::test::MaterialGLTest {
protected:
    void SetUp() override {
        MaterialGLTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so it has to be
        // checked here before anything is built on it.
        if (HasFatalFailure()) return;
        scene = new Engine::Scene("Instances"); // owned by the resource manager
        object = std::make_unique<EntityWrapper>(*scene);
        entity = object->entity();
        ASSERT_NE(Engine::addComponent<ComponentBody>(entity), nullptr);
    }
    void TearDown() override {
        // Reset by hand because the member's own destructor would run only after the base
        // TearDown.
        object.reset();
        MaterialGLTest::TearDown();
    }
    // Looks the component up on each call. The dereference relies on SetUp having asserted that
    // the body was added.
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
    // With unequal scales the inverse transpose differs from the upper 3x3 of the model matrix, so
    // passing the wrong one as NormalMatrix would show.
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
    // The looser tolerance leaves room for rounding in the matrix inverse.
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
    // Unequal x and y scales with a turn about z make rotate * scale differ from scale * rotate,
    // so a wrong order fails.
    instance.scale = glm::vec3(2.0f, 1.0f, 4.0f);
    // The fields above are written directly; this call rebuilds the local matrix from them.
    instance.updateModelMatrix();
    const glm::mat4 local = glm::translate(glm::mat4(1.0f), instance.position) * glm::mat4_cast(q) *
                            glm::scale(glm::mat4(1.0f), instance.scale);
    // The instance's own matrix leaves out the body's offset of 5 in y; the body is multiplied in
    // from the left only in the Model uniform.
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
    // For a rotation R scaled by 2 the inverse is transpose(R) / 2, and its transpose is R / 2.
    // This holds because the body is left without rotation or scale.
    const glm::quat q = glm::angleAxis(0.9f, glm::normalize(glm::vec3(0, 1, 1)));
    instance.orientation = q;
    instance.scale = glm::vec3(2.0f);
    instance.updateModelMatrix();
    instance.bind();
    expectNear(mat3Uniform("NormalMatrix"), 0.5f * glm::mat3_cast(q));
}

TEST_F(MeshInstanceTest, LimitedAnimationAdvancesLoopsAndLeavesTheQueue) {
    MeshInstance instance(entity, &mesh, nullptr, program.get());
    instance.queueAnimation("Run", 1.0f, 1);
    ASSERT_EQ(instance.animationQueue().size(), 1u);
    // Refers to the queued entry itself, so it must not be read after the third bind, which
    // removes that entry.
    const Engine::MeshInstanceAnimation& run = *instance.animationQueue().front();

    instance.bindUniforms(0.4);
    EXPECT_EQ(intUniform("AnimationPlaying"), 1);
    EXPECT_FLOAT_EQ(run.currentTime, 0.4f);
    instance.bindUniforms(0.4);
    EXPECT_FLOAT_EQ(run.currentTime, 0.8f);
    EXPECT_EQ(run.loopsDone, 0u);
    instance.bindUniforms(0.4); // 1.2 reaches the end: one loop done, entry removed in this bind
    EXPECT_EQ(intUniform("AnimationPlaying"), 1);
    EXPECT_TRUE(instance.animationQueue().empty());

    // The bind that finished the animation still reported it as playing; the flag drops only with
    // the next bind, when the queue is already empty.
    instance.bindUniforms(0.4);
    EXPECT_EQ(intUniform("AnimationPlaying"), 0);
}

TEST_F(MeshInstanceTest, EndlessAnimationWrapsAndStays) {
    MeshInstance instance(entity, &mesh, nullptr, program.get());
    // A loop count of 0 means no limit.
    instance.queueAnimation("Idle", 0.5f, 0);
    // The time restarts from zero at the end and drops the excess: 0.3, then 0.6 passes 0.5 and
    // gives 0, then 0.3, 0, 0.3. That makes two loops and leaves 0.3; carrying the excess over
    // would end elsewhere.
    for (int i = 0; i < 5; ++i) instance.bindUniforms(0.3);
    ASSERT_EQ(instance.animationQueue().size(), 1u);
    EXPECT_EQ(instance.animationQueue().front()->loopsDone, 2u);
    EXPECT_NEAR(instance.animationQueue().front()->currentTime, 0.3f, 1e-6f);
}

TEST_F(MeshInstanceTest, AnimationOfAnotherMeshIsNotAdvancedButStillPlays) {
    MeshInstance instance(entity, &mesh, nullptr, program.get());
    instance.queueAnimation("Wave", 1.0f, 1, &otherMesh);
    // Cleared first, so that the 1 read below can only come from this bind. glUniform1i writes to
    // the program in use, which must therefore be this one.
    glUniform1i(glGetUniformLocation(id(), "AnimationPlaying"), 0);
    instance.bindUniforms(0.4);
    EXPECT_EQ(intUniform("AnimationPlaying"), 1);
    ASSERT_EQ(instance.animationQueue().size(), 1u);
    // The time stays exactly 0 and the entry stays queued, since only animations of the instance's
    // own mesh move on.
    EXPECT_EQ(instance.animationQueue().front()->currentTime, 0.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
