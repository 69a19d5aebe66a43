#pragma once
// MeshInstance: one drawable piece of an entity: a mesh, a material and a shader program, placed
// relative to the entity's body by a local position, orientation and scale, with a colour, a
// god-rays colour and a queue of skeletal animations. Binding an instance uploads its per-object
// uniforms to the current program: the final model matrix, the normal matrix, the colours and,
// while animations are queued, the bone matrices.
//
// Instances belong to the ComponentModel that made them; they are not registered with the
// resource manager and print no load lines. Main thread only (the culling flag is written by the
// model system's workers while the main thread waits).

#include "ecs/Entity.h"
#include "ecs/InstanceRecord.h"
#include "resources/EngineResource.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class Mesh;
class Material;
class ShaderP;

/// One queued skeletal animation of an instance.
struct MeshInstanceAnimation {
    std::uint32_t loopsDone = 0;
    /// 0 repeats forever.
    std::uint32_t loopsWanted = 0;
    float currentTime = 0.0f;
    /// Where a loop starts, in seconds of the animation.
    float startTime = 0.0f;
    float endTime = 0.0f;
    /// The number `queueAnimation` returned for it.
    std::uint32_t id = 0;
    /// A key of the mesh skeleton's animations.
    std::string animationName;
    /// The mesh the animation belongs to.
    Mesh* mesh = nullptr;
};

class MeshInstance final : public BindableResource {
public:
    /**
     * @brief An instance of `mesh` with `material` for the entity `owner`, drawn with `program`,
     * or with the default program (see `setDefaultProgram`) when `program` is null.
     */
    MeshInstance(const Entity& owner, Mesh* mesh, Material* material, ShaderP* program = nullptr);

    /// The program of instances made without one: the renderer sets its "Deferred" program here
    /// when it creates it and clears it when it deletes it. Main thread only.
    static void setDefaultProgram(ShaderP* program) { s_DefaultProgram = program; }
    [[nodiscard]] static ShaderP* defaultProgram() { return s_DefaultProgram; }
    /// Deletes the queued animations and clears the owner.
    ~MeshInstance() override;

    /// Local model matrix = translate(position) x rotation(orientation) x scale(scale).
    void updateModelMatrix();

    void setPosition(const glm::vec3& p) {
        position = p;
        updateModelMatrix();
    }
    void setOrientation(const glm::quat& q) {
        orientation = q;
        updateModelMatrix();
    }
    void setScale(const glm::vec3& s) {
        scale = s;
        updateModelMatrix();
    }

    /**
     * @brief Uploads the per-object uniforms, where the current program has them: "Object_Color",
     * "Gods_Rays_Color", "AnimationPlaying" (advancing the queued animations by `dt` seconds,
     * uploading "gBones[0]" and dropping finished limited ones), "Model" = body matrix x local
     * matrix and "NormalMatrix". The default bind functor calls it with the previous frame's
     * duration.
     */
    void bindUniforms(double dt);

    /**
     * @brief Whether this instance can be drawn in an instanced call: it still has the default
     * bind and unbind functors (bound to itself), no queued animation and a mesh without a
     * skeleton. Anything else needs its own bind around its own draw.
     */
    [[nodiscard]] bool drawsAsPlainInstance() const;

    /**
     * @brief Writes what `bindUniforms` would upload for a draw, as one instanced draw's record:
     * "Model" minus `origin` in its translation (the position the geometry vertex source
     * subtracts), "NormalMatrix", "Object_Color" and "Gods_Rays_Color". Reads the owner's body;
     * safe on a worker while the main thread waits.
     */
    void writeInstanceRecord(InstanceRecord& record, const glm::vec3& origin) const;

    /**
     * @brief Queues animation `name` of the skeleton of `mesh` (this instance's mesh when null).
     *
     * Each bind advances it by the previous frame's duration, from `startTime` seconds; on
     * reaching `endTime` a loop is counted and the time goes back to `startTime`. After `loops`
     * loops it leaves the queue (0: it plays until the instance is destroyed). Animations queued
     * together compose in queue order.
     *
     * @param endTime seconds; a negative value stands for the animation's whole length.
     * @return a non-zero id for `isAnimationQueued`; 0, with one line on standard output, when
     * the mesh has no skeleton or its skeleton no animation of that name (nothing is queued).
     */
    std::uint32_t queueAnimation(const std::string& name, float startTime = 0.0f, float endTime = -1.0f,
                                 std::uint32_t loops = 0, Mesh* mesh = nullptr);
    /// Whether the animation `id` is still queued: false once it has played its loops (and for
    /// the 0 of a refused request).
    [[nodiscard]] bool isAnimationQueued(std::uint32_t id) const;
    [[nodiscard]] const std::vector<std::unique_ptr<MeshInstanceAnimation>>& animationQueue() const {
        return m_AnimationQueue;
    }

    [[nodiscard]] const Entity& owner() const { return m_Owner; }
    [[nodiscard]] Mesh* mesh() const { return m_Mesh; }
    [[nodiscard]] Material* material() const { return m_Material; }
    [[nodiscard]] ShaderP* shaderProgram() const { return m_ShaderProgram; }
    void setShaderProgram(ShaderP* program) { m_ShaderProgram = program; }
    [[nodiscard]] const glm::mat4& modelMatrix() const { return m_ModelMatrix; }

    /// Render stage (0: the geometry pass); set by ComponentModel.
    std::uint32_t renderStage = 0;
    glm::vec3 position{0.0f};
    glm::vec3 scale{1.0f};
    glm::vec3 godsRaysColor{0.0f};
    glm::quat orientation{1.0f, 0.0f, 0.0f, 0.0f}; // w, x, y, z: the identity
    glm::vec4 color{1.0f};
    /// Set each frame by visibility culling; the geometry pass draws only instances that passed.
    bool passedRenderCheck = false;
    /// The step of the model system's last update (the frame's dt): what the queued animations
    /// advance by at the next draw.
    double frameStep = 0.0;
    /// Cleared by the game to hide the instance.
    bool visible = true;

    /// The bounding radius of the model that owns the instance (0 without one), kept by the
    /// model whenever it computes its radius: the ordering reads it beside the culling flag
    /// instead of looking the model up.
    [[nodiscard]] float modelRadius() const { return m_ModelRadius; }
    void setModelRadius(float radius) { m_ModelRadius = radius; }

private:
    static inline ShaderP* s_DefaultProgram = nullptr;
    // Beside the culling flag, read with it every frame.
    Entity m_Owner;
    float m_ModelRadius = 0.0f;
    std::vector<std::unique_ptr<MeshInstanceAnimation>> m_AnimationQueue;
    ShaderP* m_ShaderProgram;
    Mesh* m_Mesh;
    Material* m_Material;
    glm::mat4 m_ModelMatrix{1.0f};
    std::uint32_t m_LastAnimationID = 0;
};

/// Binds an instance: its uniforms with the duration of the previous frame.
struct DefaultMeshInstanceBindFunctor {
    MeshInstance* instance;
    void operator()() const;
};
/// Does nothing.
struct DefaultMeshInstanceUnbindFunctor {
    MeshInstance* instance;
    void operator()() const {}
};

namespace epriv {
/// The inverse transpose of the upper-left 3x3 of `model` (cofactors over the determinant).
[[nodiscard]] glm::mat3 normalMatrixOf(const glm::mat4& model);
} // namespace epriv

} // namespace Engine
