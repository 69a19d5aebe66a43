/*
 * Places one mesh in its owner's space and supplies the per-draw uniforms of its shader program.
 * The constructor installs bind and unbind functors that point back at the instance; the bind
 * functor calls bindUniforms with the previous frame's time, which advances queued animations
 * before sending colours, animation state and matrices. The local matrix is cached, so a new
 * position, orientation or scale reaches the shader only once updateModelMatrix has run.
 */
#include "resources/MeshInstance.h"

#include "core/EngineCore.h"
#include "core/EngineGlobals.h"
#include "ecs/ComponentAccess.h"
#include "ecs/ComponentBody.h"
#include "render/Renderer.h"
#include "render/ShaderP.h"
#include "resources/Mesh.h"

#include <GL/glew.h>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>

namespace Engine {

namespace epriv {

// The inverse transpose keeps normals perpendicular to surfaces under uneven scaling: a model
// scale of (2, 1, 1) turns into (0.5, 1, 1) for normals. Taking the 3x3 part first drops the
// translation, which must not move a direction.
glm::mat3 normalMatrixOf(const glm::mat4& model) { return glm::inverseTranspose(glm::mat3(model)); }

// Without an engine the step is 0, so queued animations hold their time. Otherwise the counter is
// divided by a million: 16000 gives 0.016 seconds.
double previousFrameSeconds() {
    const EngineCore* engine = Core::engine;
    if (engine == nullptr) return 0.0;
    return static_cast<double>(engine->debugManager.totalTime) / 1000000.0;
}

namespace {
// Fills `bones` with the bone matrices of `animation` of `mesh` at `time` seconds.
// TODO(skeletal animation): ask the mesh's skeleton once it carries animations; until then an
// animated instance uploads no bone matrices and the shaders keep the bind pose.
void computeBoneTransforms(Mesh& mesh, const std::string& animation, float time, std::vector<glm::mat4>& bones) {
    static_cast<void>(mesh);
    static_cast<void>(animation);
    static_cast<void>(time);
    static_cast<void>(bones);
}
} // namespace

} // namespace epriv

MeshInstance::MeshInstance(const Entity& owner, Mesh* mesh, Material* material, ShaderP* program)
    : BindableResource(""), m_Owner(owner), m_ShaderProgram(program), m_Mesh(mesh), m_Material(material) {
    // A null program falls back to the renderer's deferred one; with no renderer either, it stays
    // null.
    if (m_ShaderProgram == nullptr && epriv::Core::renderer) m_ShaderProgram = epriv::Core::renderer->deferredProgram();
    updateModelMatrix();
    // Both functors keep this raw pointer, so the instance must stay at its address for as long as
    // they can be called.
    setCustomBindFunctor(DefaultMeshInstanceBindFunctor{this});
    setCustomUnbindFunctor(DefaultMeshInstanceUnbindFunctor{this});
}

MeshInstance::~MeshInstance() {
    m_AnimationQueue.clear();
    m_Owner = Entity();
}

void MeshInstance::updateModelMatrix() {
    glm::mat4 m(1.0f);
    // Points are scaled first, then rotated, then moved. With scale 2, no rotation and position
    // (5, 0, 0), the point (1, 0, 0) lands on (7, 0, 0).
    m = glm::translate(m, position);
    m *= glm::mat4_cast(orientation);
    m = glm::scale(m, scale);
    m_ModelMatrix = m;
}

void MeshInstance::queueAnimation(const std::string& name, float endTime, std::uint32_t loops, Mesh* mesh) {
    auto animation = std::make_unique<MeshInstanceAnimation>();
    animation->animationName = name;
    animation->endTime = endTime;
    animation->loopsWanted = loops;
    // A null mesh means the one the instance has now, fixed at queueing time; a later change of
    // m_Mesh does not retarget the entry.
    animation->mesh = mesh ? mesh : m_Mesh;
    m_AnimationQueue.push_back(std::move(animation));
}

void MeshInstance::bindUniforms(double dt) {
    // An owner without a body never passes culling, so it is never bound; the identity keeps
    // a direct call harmless.
    glm::mat4 body(1.0f);
    if (const ComponentBody* b = getComponent<ComponentBody>(m_Owner)) body = b->modelMatrix();

    if (const GLint l = getUniformLocation("Object_Color"); l != -1) glUniform4f(l, color.r, color.g, color.b, color.a);
    if (const GLint l = getUniformLocation("Gods_Rays_Color"); l != -1)
        glUniform3f(l, godsRaysColor.r, godsRaysColor.g, godsRaysColor.b);

    if (m_AnimationQueue.empty()) {
        if (const GLint l = getUniformLocation("AnimationPlaying"); l != -1) glUniform1i(l, 0);
    } else {
        std::vector<glm::mat4> bones;
        for (const auto& animation : m_AnimationQueue) {
            // Entries queued for another mesh stay in the queue with their time and loop count
            // frozen.
            if (animation->mesh != m_Mesh || m_Mesh == nullptr) continue;
            animation->currentTime += static_cast<float>(dt);
            epriv::computeBoneTransforms(*m_Mesh, animation->animationName, animation->currentTime, bones);
            if (animation->currentTime >= animation->endTime) {
                ++animation->loopsDone;
                animation->currentTime = 0.0f;
            }
        }
        if (const GLint l = getUniformLocation("AnimationPlaying"); l != -1) glUniform1i(l, 1);
        if (const GLint l = getUniformLocation("gBones[0]"); l != -1 && !bones.empty()) {
            // The shaders declare 100 bones; more would write past the array.
            const auto count = static_cast<GLsizei>(std::min<std::size_t>(bones.size(), 100));
            glUniformMatrix4fv(l, count, GL_FALSE, glm::value_ptr(bones.front()));
        }
        // Removal waits until the loop above has finished, since erasing inside it would
        // invalidate its iterator. With loopsWanted 2 an entry goes after its second completed
        // pass; 0 repeats without end.
        std::erase_if(m_AnimationQueue, [](const std::unique_ptr<MeshInstanceAnimation>& a) {
            return a->loopsWanted != 0 && a->loopsDone >= a->loopsWanted;
        });
    }

    // The instance's local matrix applies first and the body's second, so the instance moves along
    // with its owner.
    const glm::mat4 model = body * m_ModelMatrix;
    if (const GLint l = getUniformLocation("Model"); l != -1) glUniformMatrix4fv(l, 1, GL_FALSE, glm::value_ptr(model));
    if (const GLint l = getUniformLocation("NormalMatrix"); l != -1) {
        const glm::mat3 normal = epriv::normalMatrixOf(model);
        glUniformMatrix3fv(l, 1, GL_FALSE, glm::value_ptr(normal));
    }
}

void DefaultMeshInstanceBindFunctor::operator()() const { instance->bindUniforms(epriv::previousFrameSeconds()); }

} // namespace Engine
