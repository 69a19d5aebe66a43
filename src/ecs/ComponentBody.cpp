/*
 * Keeps each entity's transform in one of two stores: the component's own m_Plain, or a Bullet
 * rigid body with its motion state and collision record. The `physics` flag picks the store, and
 * the operations ask plain() and physical() which one applies. A plain body records changes and
 * builds its matrix in refresh(), while a physical body writes into Bullet and reads back from the
 * motion state. The dynamics world holds raw pointers to rigid bodies, so a body has to leave the
 * world before it is freed or its shape is exchanged. The system functions at the end refresh the
 * pool and move bodies in and out of the world with their scene.
 */
#include "ecs/ComponentBody.h"

#include "core/EngineGlobals.h"
#include "ecs/ComponentAccess.h"
#include "ecs/ComponentModel.h"
#include "ecs/ParallelUpdate.h"
#include "physics/Collision.h"
#include "physics/MeshCollisionFactory.h"
#include "physics/PhysicsManager.h"
#include "ecs/MeshInstance.h"
#include "ecs/SceneManager.h"

#include <btBulletDynamicsCommon.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

using Engine::CollisionType;

namespace Engine::epriv {

/// The transform storage of a physical body. The motion state lives here, so its address is
/// stable for the rigid body however the component moves.
struct PhysicsBodyData final : BodyData {
    // Members are destroyed in reverse order of declaration, so left to itself motionState would
    // go before the rigid body that points to it. The explicit resets make the rigid body go
    // first, then the shape it used.
    ~PhysicsBodyData() override {
        rigidBody.reset(); // refers to the shape and the motion state
        collision.reset();
    }
    std::unique_ptr<Collision> collision;
    std::unique_ptr<btRigidBody> rigidBody;
    btDefaultMotionState motionState{btTransform::getIdentity()};
    // The mass last handed to Bullet; 0 makes the body static.
    float mass = 0.0f;
};

} // namespace Engine::epriv

using Engine::epriv::PhysicsBodyData;

namespace {

// In radians, and compared per call with nothing carried over: repeated turns of 0.000005 leave
// the rotation as it was.
constexpr float MIN_ROTATION = 0.00001f;

// glm's constructor takes w first and Bullet's takes it last, so these helpers are the place where
// the order changes.
glm::quat toGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }
btQuaternion toBullet(const glm::quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
glm::vec3 toGlm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }

/// Unit quaternion, or the identity for a zero one.
glm::quat normalizedOrIdentity(const glm::quat& q) {
    const float length = glm::length(q);
    // Written as a negated comparison so that a NaN length also ends in the identity; `length <=
    // 0.0f` would let NaN through to the division.
    if (!(length > 0.0f)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    return q / length;
}

/// r * (pitch about -X) * (yaw about -Y) * (roll about +Z), each skipped when negligible.
glm::quat turned(glm::quat r, float pitch, float yaw, float roll) {
    // Multiplying on the right turns about the body's own axes as the earlier factors left them,
    // so the order matters: the yaw axis is already tilted by the pitch.
    if (std::abs(pitch) >= MIN_ROTATION) r = r * glm::angleAxis(-pitch, glm::vec3(1, 0, 0));
    if (std::abs(yaw) >= MIN_ROTATION) r = r * glm::angleAxis(-yaw, glm::vec3(0, 1, 0));
    if (std::abs(roll) >= MIN_ROTATION) r = r * glm::angleAxis(roll, glm::vec3(0, 0, 1));
    return r;
}

// getScale and setScale share this test, so the child that is read back is one that was written.
// Children of other shape types keep their scaling.
bool isScalableChild(const btCollisionShape* shape) {
    const int type = shape->getShapeType();
    return type == UNIFORM_SCALING_SHAPE_PROXYTYPE || type == SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE;
}

// --- What the body needs of its entity's model ------------------------------------------------
// The model owns mesh instances; these two functions are the body's only view of it.

/// The meshes of the owner's model in instance order; nullopt when the owner has no model.
std::optional<std::vector<Engine::Mesh*>> modelMeshes(const Entity& owner) {
    // No model and a model without instances are different answers: setCollision builds a Compound
    // through buildShape for the first and through buildCompound with an empty list for the
    // second.
    const ComponentModel* model = Engine::getComponent<ComponentModel>(owner);
    if (model == nullptr) return std::nullopt;
    std::vector<Engine::Mesh*> meshes;
    meshes.reserve(model->getNumModels());
    for (std::size_t i = 0; i < model->getNumModels(); ++i) meshes.push_back(model->getMeshInstance(i)->mesh());
    return meshes;
}

/// A rescaled body changes the bounding radius of its model.
void refreshModelRadius(const Entity& owner) {
    if (ComponentModel* model = Engine::getComponent<ComponentModel>(owner)) model->calculateRadius();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction, moves, destruction
// ---------------------------------------------------------------------------------------------

ComponentBody::ComponentBody(const Entity& owner) : ComponentBaseClass(owner) {}

// The data exists before the body of the constructor runs, so physical() is not null here. There
// is no rigid body yet while setCollision and setMass run, so they fill in only the record and the
// mass; createRigidBody comes last because it reads both. For TriangleShapeStatic both calls turn
// the 1 into 0.
ComponentBody::ComponentBody(const Entity& owner, CollisionType kind)
    : ComponentBaseClass(owner), physics(true), data(std::make_unique<PhysicsBodyData>()) {
    PhysicsBodyData& p = *physical();
    p.mass = 1.0f;
    setCollision(kind, 1.0f);
    setMass(1.0f);
    createRigidBody();
}

// The world must drop its pointer while the rigid body still exists, hence the removal before the
// reset. A plain body and a moved-from one have no data and skip it.
ComponentBody::~ComponentBody() {
    if (physics && data) removeFromWorld();
    data.reset();
}

// The rigid body stays at its heap address, so a body in the world remains there through the move
// and only the user pointers need correcting. A physical source keeps `physics` true with null
// data; plain() and physical() then both return null, which is the case the final fallbacks in the
// getters serve.
ComponentBody::ComponentBody(ComponentBody&& other) noexcept
    : ComponentBaseClass(std::move(other)),
      physics(other.physics),
      m_Plain(other.m_Plain),
      data(std::move(other.data)),
      m_VectorsStale(other.m_VectorsStale),
      m_Forward(other.m_Forward),
      m_Right(other.m_Right),
      m_Up(other.m_Up) {
    other.m_Plain = PlainBodyData(); // the source keeps no transform, as a physical one keeps no data
    relinkUserPointers();
}

// Nothing is freed here: the previous contents of this body pass to `other` and go when it does.
// The base part is exchanged through a sliced copy, and since both components may now hold a
// different rigid body, both relink.
ComponentBody& ComponentBody::operator=(ComponentBody&& other) noexcept {
    if (this == &other) return *this;
    const ComponentBaseClass owner = *this;
    ComponentBaseClass::operator=(other);
    static_cast<ComponentBaseClass&>(other) = owner;
    std::swap(m_Plain, other.m_Plain);
    std::swap(data, other.data);
    std::swap(physics, other.physics);
    std::swap(m_VectorsStale, other.m_VectorsStale);
    std::swap(m_Forward, other.m_Forward);
    std::swap(m_Right, other.m_Right);
    std::swap(m_Up, other.m_Up);
    relinkUserPointers();
    other.relinkUserPointers();
    return *this;
}

// Bullet keeps the component's address as a bare pointer in the rigid body and in the shape. Any
// operation that changes which component holds the data has to call this, or code that reads the
// user pointer after a collision gets the old component.
void ComponentBody::relinkUserPointers() {
    PhysicsBodyData* p = physical();
    if (!p) return;
    if (p->rigidBody) p->rigidBody->setUserPointer(this);
    if (p->collision && p->collision->getShape()) p->collision->getShape()->setUserPointer(this);
}

// Null for a plain body and also for a moved-from physical one, so callers test the result and not
// just `physics`. The cast holds because `data` is only ever given a PhysicsBodyData.
PhysicsBodyData* ComponentBody::physical() const {
    return physics ? static_cast<PhysicsBodyData*>(data.get()) : nullptr;
}

// Needs physical data with a collision record. Bullet takes the starting transform from the motion
// state, so a caller that wants the body elsewhere writes the motion state first. It replaces any
// earlier rigid body, which must already be out of the world, and does not add the new one.
void ComponentBody::createRigidBody() {
    PhysicsBodyData& p = *physical();
    btRigidBody::btRigidBodyConstructionInfo info(p.mass, &p.motionState, p.collision->getShape(),
                                                  p.collision->getInertia());
    p.rigidBody = std::make_unique<btRigidBody>(info);
    btRigidBody& body = *p.rigidBody;
    body.setFriction(0.3f);
    body.setSleepingThresholds(0.015f, 0.015f);
    body.setDamping(0.1f, 0.4f);
    body.setMassProps(p.mass, p.collision->getInertia());
    body.updateInertiaTensor();
    body.setUserPointer(this);
}

// ---------------------------------------------------------------------------------------------
// Transform
// ---------------------------------------------------------------------------------------------

glm::vec3 ComponentBody::position() const {
    // The translation column of the matrix always equals `position`: both are set together, and
    // the refresh copies one into the other.
    if (const PlainBodyData* b = plain()) return b->position;
    // Read from the motion state, whereas rotation() reads the rigid body. The two can differ:
    // rotate() turns only the rigid body, and the motion state follows when the world steps.
    if (const PhysicsBodyData* p = physical()) {
        btTransform t;
        p->motionState.getWorldTransform(t);
        return toGlm(t.getOrigin());
    }
    return glm::vec3(0.0f);
}

void ComponentBody::setPosition(float x, float y, float z) {
    if (PlainBodyData* b = plain()) {
        b->position = glm::vec3(x, y, z);
        // Only the translation column is written, so position and matrix agree at once while a
        // pending rotation or scale still waits for refresh().
        b->modelMatrix[3] = glm::vec4(x, y, z, b->modelMatrix[3].w);
        return;
    }
    PhysicsBodyData* p = physical();
    if (!p || !p->rigidBody) return;
    // Keeps the rigid body's rotation and replaces only its origin.
    btTransform t(p->rigidBody->getWorldTransform().getRotation(), btVector3(x, y, z));

    // The world does not refresh a static triangle mesh's bounds when it moves, so that body
    // is built again around the new transform.
    const bool rebuild = p->collision->getType() == CollisionType::TriangleShapeStatic;
    bool wasInWorld = false;
    if (rebuild) {
        // Remembered before the removal, so that a body whose scene has not been entered is not
        // put into the world by a mere move.
        wasInWorld = Engine::epriv::Core::physicsManager &&
                     Engine::epriv::Core::physicsManager->contains(p->rigidBody.get());
        removeFromWorld();
        p->rigidBody.reset();
    }
    // Must come before createRigidBody, which starts the new body from this transform; addToWorld
    // then sees it in its new place.
    p->motionState.setWorldTransform(t);
    if (rebuild) {
        createRigidBody();
        if (wasInWorld) addToWorld();
    }
    p->rigidBody->setMotionState(&p->motionState);
    p->rigidBody->setWorldTransform(t);
    // Besides the world transform this sets the interpolation transform, from which Bullet writes
    // motion states; without it a later sync could start from the old place.
    p->rigidBody->setCenterOfMassTransform(t);
}

glm::vec3 ComponentBody::getScale() const {
    if (const PlainBodyData* b = plain()) return b->scale;
    const PhysicsBodyData* p = physical();
    // The kind alone does not prove the class of the shape, since without a model a Compound's
    // shape comes from buildShape. isCompound() is what makes the cast below valid.
    if (p && p->collision && p->collision->getType() == CollisionType::Compound && p->collision->getShape() &&
        p->collision->getShape()->isCompound()) {
        const auto* compound = static_cast<const btCompoundShape*>(p->collision->getShape());
        for (int i = 0; i < compound->getNumChildShapes(); ++i) {
            const btCollisionShape* child = compound->getChildShape(i);
            // The first match speaks for all, because setScale gives the same scaling to each
            // scalable child.
            if (isScalableChild(child)) return toGlm(child->getLocalScaling());
        }
    }
    return glm::vec3(1.0f);
}

void ComponentBody::setScale(float x, float y, float z) {
    if (PlainBodyData* b = plain()) {
        // Shows in getScale() now but in modelMatrix() only after the next refresh().
        b->scale = glm::vec3(x, y, z);
    } else if (PhysicsBodyData* p = physical()) {
        if (p->collision && p->collision->getType() == CollisionType::Compound && p->collision->getShape() &&
            p->collision->getShape()->isCompound()) {
            auto* compound = static_cast<btCompoundShape*>(p->collision->getShape());
            for (int i = 0; i < compound->getNumChildShapes(); ++i) {
                btCollisionShape* child = compound->getChildShape(i);
                if (isScalableChild(child)) child->setLocalScaling(btVector3(x, y, z));
            }
            // A compound caches its local bounds and is not told when a child is scaled directly,
            // so they are recomputed once after the loop.
            compound->recalculateLocalAabb();
        }
    } else {
        // A moved-from physical body has nothing to scale, and its model's radius is left alone.
        return;
    }
    refreshModelRadius(owner());
}

glm::quat ComponentBody::rotation() const {
    if (const PlainBodyData* b = plain()) return b->rotation;
    if (const PhysicsBodyData* p = physical(); p && p->rigidBody)
        return toGlm(p->rigidBody->getWorldTransform().getRotation());
    return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

// The parameters come as x, y, z, w, while the glm constructor wants w first.
void ComponentBody::setRotation(float x, float y, float z, float w) {
    const glm::quat q = normalizedOrIdentity(glm::quat(w, x, y, z));
    if (PlainBodyData* b = plain()) {
        b->rotation = q;
        // The vectors are left to the first forward(), right() or up() call, which sees this flag.
        m_VectorsStale = true;
        return;
    }
    PhysicsBodyData* p = physical();
    if (!p || !p->rigidBody) return;
    btRigidBody& body = *p->rigidBody;
    const btTransform t(toBullet(q), body.getWorldTransform().getOrigin());
    body.setWorldTransform(t);
    body.setCenterOfMassTransform(t);
    // Has to precede vectorsFromRigidBody, which reads the motion state; in the other order the
    // vectors would show the rotation from before this call.
    p->motionState.setWorldTransform(t);
    vectorsFromRigidBody();
    body.activate();
    // Stops any spin, so that the body keeps the rotation it was given; the linear velocity is
    // left as it is.
    body.setAngularVelocity(btVector3(0, 0, 0));
}

void ComponentBody::rotate(float pitch, float yaw, float roll) {
    if (PlainBodyData* b = plain()) {
        b->rotation = turned(b->rotation, pitch, yaw, roll);
        m_VectorsStale = true;
        return;
    }
    PhysicsBodyData* p = physical();
    if (!p || !p->rigidBody) return;
    const glm::quat current = normalizedOrIdentity(toGlm(p->rigidBody->getWorldTransform().getRotation()));
    // getWorldTransform returns a reference, so this turns the rigid body in place and leaves its
    // origin alone. Unlike setRotation, it keeps the angular velocity and does not write the
    // motion state.
    p->rigidBody->getWorldTransform().setRotation(toBullet(turned(current, pitch, yaw, roll)));
    p->rigidBody->activate(); // a sleeping body would never hand the turn to its motion state
    vectorsFromRigidBody();
}

// Const because the getters call it; the flag and the vectors are mutable for that reason. A
// physical body never sets the flag.
void ComponentBody::vectorsFromStoredRotation() const {
    m_VectorsStale = false;
    if (const PlainBodyData* b = plain()) vectorsFromRotation(b->rotation);
}

void ComponentBody::vectorsFromRotation(const glm::quat& q) const {
    // The rotation matrix's columns are the turned axes: one conversion instead of three
    // quaternion-vector products.
    const glm::mat3 r = glm::mat3_cast(q);
    // For the identity r[2] is (0, 0, 1), so forward is (0, 0, -1), right (1, 0, 0) and up (0, 1,
    // 0), the same as the initial values of the members. Normalising restores unit length when
    // rounding over many turns has moved q slightly off it.
    m_Forward = glm::normalize(-r[2]);
    m_Right = glm::normalize(r[0]);
    m_Up = glm::normalize(r[1]);
}

// Works from the motion state, not from the rigid body's own transform, so the result is only as
// recent as the last write to the motion state.
void ComponentBody::vectorsFromRigidBody() {
    const PhysicsBodyData* p = physical();
    if (!p) return;
    btTransform t;
    p->motionState.getWorldTransform(t);
    const btMatrix3x3& basis = t.getBasis();
    m_Forward = glm::normalize(toGlm(basis.getColumn(2)));
    m_Right = glm::normalize(toGlm(basis.getColumn(0)));
    m_Up = glm::normalize(toGlm(basis.getColumn(1)));
}

glm::mat4 ComponentBody::modelMatrix() const {
    if (const PlainBodyData* b = plain()) return b->modelMatrix;
    const PhysicsBodyData* p = physical();
    if (!p) return glm::mat4(1.0f);
    btTransform t;
    p->motionState.getWorldTransform(t);
    btScalar m[16];
    // Bullet writes the sixteen values column by column, the layout make_mat4 expects.
    t.getOpenGLMatrix(m);
    glm::mat4 matrix = glm::make_mat4(m);
    // A Bullet transform carries no scale, so the shape's scale is put back here. Multiplied on
    // the right, it acts along the body's own axes before the rotation.
    if (p->collision && p->collision->getShape()) matrix = glm::scale(matrix, getScale());
    return matrix;
}

void ComponentBody::refresh() {
    if (PlainBodyData* b = plain()) {
        // T * R * S written out: the rotation's columns scaled, the position as the last column.
        const glm::mat3 r = glm::mat3_cast(b->rotation);
        // The zero in w keeps translation out of directions. With no rotation, scale (2, 1, 1) and
        // position (5, 0, 0), the point (1, 0, 0) goes to 2 + 5 = (7, 0, 0). m_VectorsStale is not
        // touched, so a refresh does not derive the vectors.
        b->modelMatrix[0] = glm::vec4(r[0] * b->scale.x, 0.0f);
        b->modelMatrix[1] = glm::vec4(r[1] * b->scale.y, 0.0f);
        b->modelMatrix[2] = glm::vec4(r[2] * b->scale.z, 0.0f);
        b->modelMatrix[3] = glm::vec4(b->position, 1.0f);
    } else if (physics && data) {
        vectorsFromRigidBody();
    }
}

// ---------------------------------------------------------------------------------------------
// Mass, collision, world
// ---------------------------------------------------------------------------------------------

float ComponentBody::getMass() const {
    const PhysicsBodyData* p = physical();
    return p ? p->mass : 0.0f;
}

void ComponentBody::setMass(float mass) {
    PhysicsBodyData* p = physical();
    if (!p) return;
    // A static triangle mesh is a static body: mass 0, which Bullet never moves.
    if (p->collision && p->collision->getType() == CollisionType::TriangleShapeStatic) mass = 0.0f;
    p->mass = mass;
    // The record gets the mass before getInertia is read below, so that the rigid body receives
    // the inertia belonging to the new mass.
    if (p->collision) p->collision->setMass(mass);
    if (p->rigidBody && p->collision) {
        p->rigidBody->setMassProps(mass, p->collision->getInertia());
        p->rigidBody->updateInertiaTensor();
    }
}

// Runs in three situations: from the constructor with no rigid body, on a body outside the world,
// and on one inside it. Only the last needs to leave and rejoin. It does nothing for a plain body.
void ComponentBody::setCollision(CollisionType kind, float mass) {
    PhysicsBodyData* p = physical();
    if (!p) return;
    if (kind == CollisionType::TriangleShapeStatic) mass = 0.0f; // static: never moved by what hits it
    const auto meshes = modelMeshes(owner());
    Engine::epriv::ShapePtr shape;
    if (!meshes) {
        shape = Engine::epriv::buildShape(nullptr, kind);
    } else if (kind == CollisionType::Compound) {
        // release() passes ownership of the compound to `shape`, so there is a single owner
        // throughout.
        shape.reset(Engine::epriv::buildCompound(*meshes).release());
    } else {
        // With several instances only the first mesh counts here; a model without instances gives
        // a null mesh, just as having no model does.
        shape = Engine::epriv::buildShape(meshes->empty() ? nullptr : meshes->front(), kind);
    }
    auto record = std::make_unique<Engine::Collision>(std::move(shape), kind, mass);
    // Set on the new shape here because relinkUserPointers runs only when a component moves.
    record->getShape()->setUserPointer(this);

    // The old record stays alive until the rigid body and the world no longer refer to it.
    std::unique_ptr<Engine::Collision> replaced = std::exchange(p->collision, std::move(record));
    p->mass = mass;
    if (p->rigidBody) {
        btRigidBody& body = *p->rigidBody;
        // The broadphase pairs of a body in the world hold algorithms built for the old shape.
        const bool inWorld =
            Engine::epriv::Core::physicsManager && Engine::epriv::Core::physicsManager->contains(&body);
        if (inWorld) removeFromWorld();
        body.setCollisionShape(p->collision->getShape());
        body.setMassProps(mass, p->collision->getInertia());
        body.updateInertiaTensor();
        // Rejoins after shape, mass and inertia are all in place, so the world takes in the
        // finished body.
        if (inWorld) addToWorld();
    }
    replaced.reset();
}

Engine::Collision* ComponentBody::getCollision() const {
    const PhysicsBodyData* p = physical();
    return p ? p->collision.get() : nullptr;
}

btRigidBody* ComponentBody::getRigidBody() const {
    const PhysicsBodyData* p = physical();
    return p ? p->rigidBody.get() : nullptr;
}

// Does nothing for a plain body, a moved-from one, or when there is no physics manager;
// removeFromWorld follows the same rule, which lets the destructor call it at any time.
void ComponentBody::addToWorld() {
    if (btRigidBody* body = getRigidBody(); body && Engine::epriv::Core::physicsManager)
        Engine::epriv::Core::physicsManager->addRigidBody(body);
}

void ComponentBody::removeFromWorld() {
    if (btRigidBody* body = getRigidBody(); body && Engine::epriv::Core::physicsManager)
        Engine::epriv::Core::physicsManager->removeRigidBody(body);
}

// ---------------------------------------------------------------------------------------------
// System
// ---------------------------------------------------------------------------------------------

namespace Engine::epriv {

void ComponentBody_UpdateFunction::operator()(void* pool, const double&, Scene&) const {
    auto bodies = poolCast<ComponentBody>(pool).dense();
    // Captures nothing and touches only the bodies at its own indices, which is what allows the
    // chunks to run at the same time. The serial branch gives the same result.
    const auto refreshChunk = [](IndexRange indices, std::span<ComponentBody> all) {
        for (const std::uint32_t i : indices) all[i].refresh();
    };
    if (worthUpdatingInParallel(Core::threadManager, bodies.size())) {
        updateInParallel(*Core::threadManager, bodies, refreshChunk);
    } else {
        for (ComponentBody& body : bodies) body.refresh();
    }
}

void ComponentBody_EntityAddedToSceneFunction::operator()(void* pool, Entity& entity, Scene& scene) const {
    ComponentBody* body = poolCast<ComponentBody>(pool).getComponent(entity);
    if (!body || !body->hasPhysics()) return;
    // Same kind and mass as before; only the meshes may have changed. It comes before addToWorld
    // so that the body joins with its final shape.
    if (body->getCollision()) body->setCollision(body->getCollision()->getType(), body->getMass());
    // Entering a scene adds the bodies it has then; one added to the current scene joins now.
    if (Core::sceneManager && Core::sceneManager->getCurrentScene() == &scene) body->addToWorld();
}

void ComponentBody_SceneEnteredFunction::operator()(void* pool, Scene&) const {
    // May meet bodies that joined earlier through the entity-added function; addToWorld leaves
    // those as they are.
    for (ComponentBody& body : poolCast<ComponentBody>(pool))
        if (body.hasPhysics()) body.addToWorld();
}

void ComponentBody_SceneLeftFunction::operator()(void* pool, Scene&) const {
    for (ComponentBody& body : poolCast<ComponentBody>(pool))
        if (body.hasPhysics()) body.removeFromWorld();
}

// The component-added function is empty: a body builds its collision in its constructor and again
// when its entity joins a scene.
ComponentBody_System::ComponentBody_System() {
    setUpdateFunction(ComponentBody_UpdateFunction());
    setOnComponentAddedToEntityFunction(ComponentBody_ComponentAddedToEntityFunction());
    setOnEntityAddedToSceneFunction(ComponentBody_EntityAddedToSceneFunction());
    setOnSceneEnteredFunction(ComponentBody_SceneEnteredFunction());
    setOnSceneLeftFunction(ComponentBody_SceneLeftFunction());
}

} // namespace Engine::epriv
