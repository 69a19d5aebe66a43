/*
 * Sets up the ship's components and systems, and turns the F1 to F3 keys into camera changes. The
 * logic component calls update each frame, which handles the keys if this is the player's ship and
 * then updates the ship systems. The key handlers compare the camera's mode and target with this
 * ship and its own target to choose the next view. They centre the scene on an entity before
 * handing it to the camera.
 */
#include "Ship.h"

#include "GameCamera.h"
#include "GameResources.h"
#include "QuorvoSpace.h"

#include "core/EngineGlobals.h"
#include "core/EventManager.h"
#include "core/platform/WindowEvent.h"
#include "ecs/ComponentBody.h"
#include "ecs/ComponentLogic.h"
#include "ecs/ComponentModel.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

namespace {

using Keyboard = Engine::epriv::platform::Keyboard;

// Stops the build if these key numbers ever change.
static_assert(Keyboard::F1 == 85 && Keyboard::F2 == 86 && Keyboard::F3 == 87);

bool pressedThisFrame(Keyboard::Key key) {
    Engine::epriv::EventManager* events = Engine::epriv::Core::eventManager;
    return events != nullptr && events->isKeyDownOnce(static_cast<std::uint32_t>(key));
}

std::int32_t modeNumber(GameCameraMode mode) { return static_cast<std::int32_t>(mode); }

constexpr std::int32_t FOLLOW = static_cast<std::int32_t>(GameCameraMode::Follow);
constexpr std::int32_t FOLLOW_TARGET = static_cast<std::int32_t>(GameCameraMode::FollowTarget);

} // namespace

Ship::Ship(const std::string& name, const glm::vec3& position, const glm::vec3& scale, Engine::CollisionType kind,
           QuorvoSpace& scene)
    : EntityWrapper(scene), target(), m_Scene(&scene) {
    static_cast<void>(name);
    // Without its mesh the ship has no model: the camera then has nothing to frame and leaves
    // its view alone, and the body gets a shape of its kind without a mesh.
    if (!Game::resources.shipMesh.null())
        addComponent<ComponentModel>(Game::resources.shipMesh, Game::resources.dreadnaught);
    addComponent<ComponentBody>(kind);
    addComponent<ComponentLogic>(ShipLogicFunctor(), static_cast<void*>(this));

    glm::vec3 extent(0.0f);
    if (const ComponentModel* model = getComponent<ComponentModel>()) extent = model->radiusBox();
    if (ComponentBody* body = getComponent<ComponentBody>()) {
        // The mass grows with the model's box: an extent of 10 x 5 x 20 gives 1000 * 0.004 + 1 =
        // 5. The added 1 keeps it above zero when there is no model and the extent is zero.
        body->setMass(extent.x * extent.y * extent.z * 0.004f + 1.0f);
        body->setPosition(position);
        body->setScale(scale);
        // Zero damping means Bullet doesn't slow the ship's linear or angular motion by itself
        // over time.
        if (btRigidBody* rigidBody = body->getRigidBody()) rigidBody->setDamping(0.0f, 0.0f);
    }

    isPlayer = true;
    target = Entity();
    // The scene needs its active camera before the ship is built. If that camera is of another
    // type, the cast gives null and the camera keys do nothing.
    camera = dynamic_cast<GameCamera*>(scene.getActiveCamera());

    // Each system receives a raw pointer to this ship, so no system may outlive it.
    shipSystems.emplace(static_cast<std::uint32_t>(ShipSystemType::Reactor), std::make_unique<ShipSystemReactor>(this));
    shipSystems.emplace(static_cast<std::uint32_t>(ShipSystemType::PitchThrusters),
                        std::make_unique<ShipSystemPitchThrusters>(this));
    shipSystems.emplace(static_cast<std::uint32_t>(ShipSystemType::YawThrusters),
                        std::make_unique<ShipSystemYawThrusters>(this));
    shipSystems.emplace(static_cast<std::uint32_t>(ShipSystemType::RollThrusters),
                        std::make_unique<ShipSystemRollThrusters>(this));
    shipSystems.emplace(static_cast<std::uint32_t>(ShipSystemType::Shields), std::make_unique<ShipSystemShields>(this));
    shipSystems.emplace(static_cast<std::uint32_t>(ShipSystemType::MainThrusters),
                        std::make_unique<ShipSystemMainThrusters>(this));
    shipSystems.emplace(static_cast<std::uint32_t>(ShipSystemType::WarpDrive),
                        std::make_unique<ShipSystemWarpDrive>(this));
    shipSystems.emplace(static_cast<std::uint32_t>(ShipSystemType::Sensors), std::make_unique<ShipSystemSensors>(this));

    scene.adopt(this);
}

Ship::~Ship() {
    // Destroys the systems while the ship they point to still has all its members.
    shipSystems.clear();
    target = Entity();
}

void Ship::update(double dt) {
    if (isPlayer) handleCameraKeys();
    for (auto& [type, system] : shipSystems) system->update(dt);
}

void Ship::handleCameraKeys() {
    if (camera == nullptr) return;
    // Taken before any handler runs, so the decision rests on the mode the camera had when the key
    // went down.
    const std::int32_t mode = modeNumber(camera->mode);
    // Only the first key that went down this frame acts.
    if (pressedThisFrame(Keyboard::F1)) {
        // Already following this ship, so there is nothing to change. A camera following another
        // entity is brought back.
        if (mode == FOLLOW && camera->target == m_Entity) return;
        followShip();
    } else if (pressedThisFrame(Keyboard::F2)) {
        orbitShipOrTarget(mode);
    } else if (pressedThisFrame(Keyboard::F3)) {
        viewTarget(mode);
    }
}

void Ship::followShip() {
    m_Scene->centerSceneToObject(m_Entity);
    if (!m_Entity.null()) camera->follow(m_Entity);
}

// With a target set, repeated F2 presses alternate: orbiting the ship leaves camera->target on the
// ship, so the next press picks the target, and the one after that finds the camera elsewhere and
// returns to the ship. From Follow, the ship comes first.
void Ship::orbitShipOrTarget(std::int32_t mode) {
    // Orbit the target when the camera is on this ship but not following it; else the ship.
    const bool onTarget = mode != FOLLOW && !target.null() && camera->target == m_Entity;
    const Entity orbited = onTarget ? target : m_Entity;
    m_Scene->centerSceneToObject(orbited);
    if (!orbited.null()) camera->orbit(orbited);
}

void Ship::viewTarget(std::int32_t mode) {
    // F3 goes back to following the ship if the target view is already on, if the camera is on
    // something else, or if there is no target and the mode isn't Follow. When following this ship
    // without a target, it falls through to the return below and nothing changes.
    if (mode == FOLLOW_TARGET || (target.null() && mode != FOLLOW) || !(camera->target == m_Entity)) {
        followShip();
        return;
    }
    if (target.null()) return;
    // The scene is centred on the ship, not on the target being looked at.
    m_Scene->centerSceneToObject(m_Entity);
    camera->followTarget(m_Entity, target);
}

void ShipLogicFunctor::operator()(ComponentLogic& logic, const float& dt) const {
    // The user pointer is the ship given to the component in the constructor.
    if (auto* ship = static_cast<Ship*>(logic.getUserPointer())) ship->update(static_cast<double>(dt));
}
