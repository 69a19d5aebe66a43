#pragma once
// ComponentBody: an entity's place in the world: position, rotation, scale, the model matrix built
// from them and three cached unit vectors (forward, right, up). A plain body keeps its transform
// itself, inside the component, so that the per-frame passes over a pool read its bodies in
// order from one array; a physical body keeps it in a Bullet rigid body that the dynamics world
// moves, with a collision shape built from the meshes of the entity's model. The same operations
// serve both.
//
// Bodies are refreshed in parallel once per frame by their system (each worker touches its own
// chunk of bodies only); every other operation runs on the main thread. Physical bodies join the
// dynamics world when their scene is entered and leave it when the scene is left.

#include "ecs/ComponentBaseClass.h"
#include "ecs/ECSSystemCI.h"
#include "physics/CollisionType.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <memory>

class btRigidBody;

namespace Engine {
class Collision;
namespace epriv {
/// The transform storage of a body: PlainBodyData or PhysicsBodyData.
struct BodyData {
    virtual ~BodyData() = default;
};
struct PhysicsBodyData;
} // namespace epriv
} // namespace Engine

/// The transform of a plain body.
struct PlainBodyData final : Engine::epriv::BodyData {
    glm::vec3 scale{1.0f, 1.0f, 1.0f};
    glm::vec3 position{0.0f, 0.0f, 0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f}; // w, x, y, z: the identity
    glm::mat4 modelMatrix{1.0f};
};

class ComponentBody : public ComponentBaseClass {
public:
    /// A plain body at the origin with the identity rotation and unit scale.
    explicit ComponentBody(const Entity& owner);
    /// A physical body of collision kind `kind` and mass 1. Its rigid body joins the world when
    /// the scene is entered.
    ComponentBody(const Entity& owner, Engine::CollisionType kind);
    /// A physical body leaves the world and frees its rigid body and collision record.
    ~ComponentBody() override;
    ComponentBody(const ComponentBody&) = delete; // owns its data and rigid body
    ComponentBody& operator=(const ComponentBody&) = delete;
    /// Takes the data; the source keeps no data. The rigid body and shape are told the new address.
    ComponentBody(ComponentBody&& other) noexcept;
    /// Swaps the two bodies' contents (owners included).
    ComponentBody& operator=(ComponentBody&& other) noexcept;

    /// Plain: the translation of the model matrix. Physical: the motion state's origin.
    [[nodiscard]] glm::vec3 position() const;
    /// Plain: takes effect in position() at once; the rest of the matrix waits for the refresh.
    /// Physical: moves the rigid body (a static triangle mesh is rebuilt so its bounds follow).
    void setPosition(float x, float y, float z);
    void setPosition(const glm::vec3& p) { setPosition(p.x, p.y, p.z); }

    /// Plain: the scale. Physical: for a Compound, the scaling of its first scalable child;
    /// otherwise (1, 1, 1).
    [[nodiscard]] glm::vec3 getScale() const;
    /// Plain: sets the scale. Physical: scales the children of a Compound; other kinds ignore it.
    void setScale(float x, float y, float z);
    void setScale(const glm::vec3& s) { setScale(s.x, s.y, s.z); }

    /// Plain: the stored rotation. Physical: the rigid body's rotation.
    [[nodiscard]] glm::quat rotation() const;
    /// Normalised first (a zero quaternion becomes the identity); the vectors follow at once.
    void setRotation(float x, float y, float z, float w);
    void setRotation(const glm::quat& q) { setRotation(q.x, q.y, q.z, q.w); }
    /// Turns by -pitch about the body's X axis, -yaw about its Y axis and roll about its Z
    /// axis, in that order; angles below 0.00001 in size are skipped. A physical body's vectors
    /// and matrix show the turn after the next physics step.
    void rotate(float pitch, float yaw, float roll);

    // A plain body's vectors are derived from its rotation when first asked for after a turn:
    // most bodies turn every frame and are never asked. Main thread only, like the turns.
    [[nodiscard]] const glm::vec3& forward() const {
        if (m_VectorsStale) vectorsFromStoredRotation();
        return m_Forward;
    }
    [[nodiscard]] const glm::vec3& right() const {
        if (m_VectorsStale) vectorsFromStoredRotation();
        return m_Right;
    }
    [[nodiscard]] const glm::vec3& up() const {
        if (m_VectorsStale) vectorsFromStoredRotation();
        return m_Up;
    }

    /// Plain: the matrix of the last refresh. Physical: the motion state's transform times the
    /// scale of getScale().
    [[nodiscard]] glm::mat4 modelMatrix() const;

    /// Stores the mass and gives the collision's inertia for it to the rigid body. A static
    /// triangle mesh keeps mass 0 (a static body) whatever it is given.
    void setMass(float mass);
    [[nodiscard]] float getMass() const;
    /// Rebuilds the collision record for `kind` from the owner's model (Compound: every
    /// instance's mesh; other kinds: the first instance's mesh; no model: no mesh), hands it to
    /// the rigid body and frees the record it replaces. TriangleShapeStatic takes mass 0.
    void setCollision(Engine::CollisionType kind, float mass);
    /// The collision record (null for a plain body).
    [[nodiscard]] Engine::Collision* getCollision() const;
    /// The rigid body (null for a plain body), for settings such as damping.
    [[nodiscard]] btRigidBody* getRigidBody() const;
    [[nodiscard]] bool hasPhysics() const { return physics; }

    /// The per-frame refresh. Plain: model matrix = T * R * S. Physical: the vectors from the
    /// rigid body's motion state.
    void refresh();
    /// Adds the rigid body to the dynamics world unless it is there (physical bodies only).
    void addToWorld();
    /// Removes the rigid body from the dynamics world if it is there.
    void removeFromWorld();

private:
    [[nodiscard]] PlainBodyData* plain() { return physics ? nullptr : &m_Plain; }
    [[nodiscard]] const PlainBodyData* plain() const { return physics ? nullptr : &m_Plain; }
    [[nodiscard]] Engine::epriv::PhysicsBodyData* physical() const;
    void vectorsFromRotation(const glm::quat& q) const;
    /// The vectors of a plain body from its stored rotation; clears m_VectorsStale.
    void vectorsFromStoredRotation() const;
    void vectorsFromRigidBody();
    void createRigidBody();
    void relinkUserPointers();

    bool physics = false; // first, so that it shares a line with the plain position
    PlainBodyData m_Plain; // a plain body's transform; unused by a physical body
    std::unique_ptr<Engine::epriv::BodyData> data; // a physical body's data; null for a plain body
    /// Set when a plain body's rotation changed after its vectors were last derived from it.
    mutable bool m_VectorsStale = false;
    mutable glm::vec3 m_Forward{0.0f, 0.0f, -1.0f};
    mutable glm::vec3 m_Right{1.0f, 0.0f, 0.0f};
    mutable glm::vec3 m_Up{0.0f, 1.0f, 0.0f};
};

namespace Engine::epriv {

/// Per frame: refresh every body, in parallel chunks on the worker pool.
struct ComponentBody_UpdateFunction {
    void operator()(void* pool, const double& dt, Scene& scene) const;
};
struct ComponentBody_ComponentAddedToEntityFunction {
    void operator()(void* component, Entity& entity) const {}
};
/// A physical body rebuilds its collision, so that a model added after the body counts.
struct ComponentBody_EntityAddedToSceneFunction {
    void operator()(void* pool, Entity& entity, Scene& scene) const;
};
/// Every physical body's rigid body joins the world (once).
struct ComponentBody_SceneEnteredFunction {
    void operator()(void* pool, Scene& scene) const;
};
/// Every physical body's rigid body leaves the world.
struct ComponentBody_SceneLeftFunction {
    void operator()(void* pool, Scene& scene) const;
};

struct ComponentBody_System final : ECSSystemCI {
    ComponentBody_System();
};

} // namespace Engine::epriv
