/*
 * Builds an instance's local matrix, keeps its animation queue and supplies its per-object values
 * to draws in one of two ways. A bind runs the default functor, which passes the stored frameStep
 * to bindUniforms; that advances the queue and uploads uniforms. For instances that
 * drawsAsPlainInstance accepts, writeInstanceRecord can fill an instanced draw's record instead.
 * Both ways use the cached local matrix, so code that writes position, orientation or scale
 * directly must call updateModelMatrix afterwards.
 */
#include "ecs/MeshInstance.h"

#include "core/EngineGlobals.h"
#include "ecs/ComponentAccess.h"
#include "ecs/ComponentBody.h"
#include "gl/GLProgram.h"
#include "resources/Mesh.h"
#include "resources/MeshSkeleton.h"

#include <GL/glew.h>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <iostream>

namespace Engine {

namespace epriv {

// Keeps normals perpendicular under uneven scale: a scale of (2, 1, 1) gives the diagonal (0.5, 1,
// 1). The 3x3 part must be invertible, so no scale axis may be zero.
glm::mat3 normalMatrixOf(const glm::mat4& model) { return glm::inverseTranspose(glm::mat3(model)); }

namespace {
// Composes the bone matrices of `animation` of `mesh` at `time` seconds onto `bones`. A mesh
// that lost its skeleton (unloaded) adds nothing; names were checked when they were queued.
void computeBoneTransforms(Mesh& mesh, const std::string& animation, float time, std::vector<glm::mat4>& bones) {
    MeshSkeleton* skeleton = mesh.getSkeleton();
    if (skeleton == nullptr || !skeleton->hasAnimation(animation)) return;
    skeleton->boneTransforms(bones, animation, time);
}
} // namespace

} // namespace epriv

MeshInstance::MeshInstance(const Entity& owner, Mesh* mesh, Material* material, ShaderP* program)
    : BindableResource(""), m_Owner(owner), m_ShaderProgram(program), m_Mesh(mesh), m_Material(material) {
    // The default is read once, here: a later setDefaultProgram does not reach existing instances,
    // and the program stays null if none was set.
    if (m_ShaderProgram == nullptr) m_ShaderProgram = s_DefaultProgram;
    updateModelMatrix();
    // Both functors keep this raw pointer, so the instance must stay at its address while they are
    // installed.
    setCustomBindFunctor(DefaultMeshInstanceBindFunctor{this});
    setCustomUnbindFunctor(DefaultMeshInstanceUnbindFunctor{this});
}

MeshInstance::~MeshInstance() {
    m_AnimationQueue.clear();
    m_Owner = Entity();
}

void MeshInstance::updateModelMatrix() {
    glm::mat4 m(1.0f);
    // Each step multiplies on the right, so a vertex is scaled first, then rotated, then moved:
    // with scale 2, no rotation and position (5, 0, 0), the point (1, 0, 0) lands at (7, 0, 0).
    m = glm::translate(m, position);
    m *= glm::mat4_cast(orientation);
    m = glm::scale(m, scale);
    m_ModelMatrix = m;
}

std::uint32_t MeshInstance::queueAnimation(const std::string& name, float startTime, float endTime,
                                          std::uint32_t loops, Mesh* mesh) {
    Mesh* target = mesh ? mesh : m_Mesh;
    const MeshSkeleton* skeleton = target ? target->getSkeleton() : nullptr;
    if (skeleton == nullptr || !skeleton->hasAnimation(name)) {
        std::cout << "(MeshInstance) " << (target ? target->name() : std::string("no mesh")) << ": "
                  << (skeleton ? "no animation \"" + name + "\"" : std::string("no skeleton to animate"))
                  << "; nothing queued" << std::endl;
        return 0;
    }
    auto animation = std::make_unique<MeshInstanceAnimation>();
    animation->animationName = name;
    animation->startTime = startTime;
    animation->currentTime = startTime;
    animation->endTime = endTime < 0.0f ? static_cast<float>(skeleton->animationLength(name)) : endTime;
    animation->loopsWanted = loops;
    animation->mesh = target;
    // Ids only grow, so a finished animation's id is never mistaken for a newer one.
    if (++m_LastAnimationID == 0) ++m_LastAnimationID;
    // The increment above steps over 0 on wrap-around, because 0 means a refused request.
    animation->id = m_LastAnimationID;
    m_AnimationQueue.push_back(std::move(animation));
    return m_LastAnimationID;
}

bool MeshInstance::isAnimationQueued(std::uint32_t id) const {
    if (id == 0) return false;
    return std::any_of(m_AnimationQueue.begin(), m_AnimationQueue.end(),
                       [id](const std::unique_ptr<MeshInstanceAnimation>& a) { return a->id == id; });
}

// Every call moves the queue on by dt, so binding twice in a frame advances the animations twice.
void MeshInstance::bindUniforms(double dt) {
    // An owner without a body never passes culling, so it is never bound; the identity keeps
    // a direct call harmless.
    glm::mat4 body(1.0f);
    if (const ComponentBody* b = getComponent<ComponentBody>(m_Owner)) body = b->modelMatrix();

    if (const GLint l = getUniformLocation("Object_Color"); l != -1) glUniform4f(l, color.r, color.g, color.b, color.a);
    if (const GLint l = getUniformLocation("Gods_Rays_Color"); l != -1)
        glUniform3f(l, godsRaysColor.r, godsRaysColor.g, godsRaysColor.b);

    if (m_AnimationQueue.empty()) {
        // A program keeps its uniform values between draws; without this 0, an instance drawn
        // after an animated one would inherit its 1.
        if (const GLint l = getUniformLocation("AnimationPlaying"); l != -1) glUniform1i(l, 0);
    } else {
        std::vector<glm::mat4> bones;
        for (const auto& animation : m_AnimationQueue) {
            // An entry for another mesh adds no bones, and its time stands still.
            if (animation->mesh != m_Mesh || m_Mesh == nullptr) continue;
            animation->currentTime += static_cast<float>(dt);
            epriv::computeBoneTransforms(*m_Mesh, animation->animationName, animation->currentTime, bones);
            // The pose is computed before the time goes back, and the overshoot is dropped: from
            // 0.95 with dt 0.1 and endTime 1, the pose is taken at 1.05, then the time returns to
            // startTime, not 0.05 past it.
            if (animation->currentTime >= animation->endTime) {
                ++animation->loopsDone;
                animation->currentTime = animation->startTime;
            }
        }
        if (const GLint l = getUniformLocation("AnimationPlaying"); l != -1) glUniform1i(l, 1);
        if (const GLint l = getUniformLocation("gBones[0]"); l != -1 && !bones.empty()) {
            // More than the shaders declare would write past the array.
            const auto count = static_cast<GLsizei>(std::min(bones.size(), MAX_SHADER_BONES));
            glUniformMatrix4fv(l, count, GL_FALSE, glm::value_ptr(bones.front()));
        }
        // Erasing waits until the loop over the queue has ended, since it would invalidate the
        // iterators. An entry with loopsWanted 2 survives its first loop and leaves on its second.
        std::erase_if(m_AnimationQueue, [](const std::unique_ptr<MeshInstanceAnimation>& a) {
            return a->loopsWanted != 0 && a->loopsDone >= a->loopsWanted;
        });
    }

    const glm::mat4 model = body * m_ModelMatrix;
    if (const GLint l = getUniformLocation("Model"); l != -1) glUniformMatrix4fv(l, 1, GL_FALSE, glm::value_ptr(model));
    if (const GLint l = getUniformLocation("NormalMatrix"); l != -1) {
        const glm::mat3 normal = epriv::normalMatrixOf(model);
        glUniformMatrix3fv(l, 1, GL_FALSE, glm::value_ptr(normal));
    }
}

bool MeshInstance::drawsAsPlainInstance() const {
    if (!m_AnimationQueue.empty() || m_Mesh == nullptr || m_Mesh->getSkeleton() != nullptr) return false;
    // target() gives null unless the stored functor has exactly this type, so installing a custom
    // one rules out instancing.
    const auto* bind = bindFunctor().target<DefaultMeshInstanceBindFunctor>();
    const auto* unbind = unbindFunctor().target<DefaultMeshInstanceUnbindFunctor>();
    return bind != nullptr && bind->instance == this && unbind != nullptr && unbind->instance == this;
}

void MeshInstance::writeInstanceRecord(InstanceRecord& record, const glm::vec3& origin) const {
    glm::mat4 body(1.0f);
    if (const ComponentBody* b = getComponent<ComponentBody>(m_Owner)) body = b->modelMatrix();
    // The same products as bindUniforms, so that both ways of drawing see the same numbers.
    glm::mat4 model = body * m_ModelMatrix;
    const glm::mat3 normal = epriv::normalMatrixOf(model);
    // Column 3 holds the translation, so only the position shifts: x 1005 with origin 1000 becomes
    // 5.
    model[3][0] -= origin.x;
    model[3][1] -= origin.y;
    model[3][2] -= origin.z;
    record.model = model;
    record.color = color;
    record.normal0 = glm::vec4(normal[0], godsRaysColor.r);
    record.normal1 = glm::vec4(normal[1], godsRaysColor.g);
    record.normal2 = glm::vec4(normal[2], godsRaysColor.b);
}

// Reads frameStep when the bind happens, so it uses the latest value.
void DefaultMeshInstanceBindFunctor::operator()() const { instance->bindUniforms(instance->frameStep); }

} // namespace Engine
