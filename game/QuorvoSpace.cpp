/*
 * Builds the flight scene and animates it. The constructor sets up the camera first, because the
 * ship looks up the scene's active camera while it is being built, and creates the ship last, so
 * that the camera can follow it. Each unpaused frame then moves tubes and ribbons along +z, spins
 * tubes and end plates, puts back what has gone too far, pins the ship's body to the origin and
 * sways its model. The stars are only placed here; they move through their own logic component.
 * Raw pointers such as `outerTunnel` merely observe objects that the `objects` vector owns.
 */
#include "QuorvoSpace.h"

#include "GameCamera.h"
#include "GameResources.h"
#include "QuorvoEnd.h"
#include "QuorvoRibbon.h"
#include "QuorvoStar.h"
#include "QuorvoTunnel.h"
#include "Ship.h"

#include "engine/EngineCore.h"
#include "core/EngineGlobals.h"
#include "ecs/ComponentBody.h"
#include "ecs/ComponentModel.h"
#include "render/Renderer.h"
#include "render/lights/LightType.h"
#include "render/lights/PointLight.h"
#include "ecs/MeshInstance.h"
#include "ecs/SceneManager.h"
#include "resources/ResourceManager.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>

#include <cmath>
#include <cstdlib>

namespace {

constexpr float TUNNEL_SIZE = 5000.0f;
constexpr float DEGREES_TO_RADIANS = 0.01745329f;

// How far each kind of scenery streams per second, in units of its size.
constexpr float OUTER_TUNNEL_SPEED = 50.0f;
// With a size of 5000 the inner tube moves 80000 units per second and the outer one 250000, so the
// two walls slide past each other.
constexpr float INNER_TUNNEL_SPEED = 16.0f;
constexpr float RIBBON_SPEED = 14.0f;
// How far, in units of its size, a piece may stray before it is put back.
constexpr double TUNNEL_RECYCLE_DISTANCE = 12.112;
// For a size of 5000 the ribbons return at 100000 units, about 1.43 s after leaving z = 0 at 70000
// units per second.
constexpr float RIBBON_RECYCLE_DISTANCE = 20.0f;
constexpr float RIBBON_HEIGHT = 300.0f;

// Moves `object`'s body by `step` along z.
void streamZ(EntityWrapper* object, float step) {
    if (object == nullptr) return;
    if (ComponentBody* body = object->getComponent<ComponentBody>()) {
        const glm::vec3 p = body->position();
        body->setPosition(p.x, p.y, p.z + step);
    }
}

void roll(EntityWrapper* object, float angle) {
    if (object == nullptr) return;
    if (ComponentBody* body = object->getComponent<ComponentBody>()) body->rotate(0.0f, 0.0f, angle);
}

// Puts `object` back to `home` when its z has reached `limit` in either direction.
template <class T> void recycle(EntityWrapper* object, T limit, const glm::vec3& home) {
    if (object == nullptr) return;
    if (ComponentBody* body = object->getComponent<ComponentBody>()) {
        // T sets the precision of the comparison: the tubes compare in double, the ribbons in
        // float.
        const T z = static_cast<T>(body->position().z);
        // Reaching the limit exactly counts too. Any overshoot is dropped rather than carried
        // over, and only the position is reset, so a tube keeps the spin it has built up.
        if (z >= limit || z <= -limit) body->setPosition(home);
    }
}

} // namespace

QuorvoSpace::QuorvoSpace() : Engine::Scene("QuorvoSpace") {
    // Every object of the scene, reserved at once: adopting an object never reallocates, so it
    // cannot fail half-way through an object's constructor.
    objects.reserve(1 + 1 + 2 + 2 + 2 + 2 * STAR_COUNT + 1);

    auto* camera = new GameCamera(0.1f, 70000000.0f, *this);
    setActiveCamera(*camera);
    adopt(camera);

    elapsed = 0.0f; // and no skybox
    setBackgroundColor(1.0f, 0.0f, 0.0f);

    // Colour and attenuation are set before the radius is calculated, whereas a star's light has
    // its radius taken before it is tinted.
    auto* light = new PointLight(0.0f, 1.7f, 0.0f, *this);
    light->color = glm::vec4(2.5f, 1.96f, 2.1075f, 1.0f);
    light->specularIntensity = 0.0f;
    light->setAttenuation(Engine::LIGHT_ATTENUATION_PRESETS[3]);
    light->cullingRadius = light->calculateLightRadius();
    adopt(light);

    // The tunnel constructor adopts the object itself. Adopting it here again would put two owners
    // on one pointer and delete it twice.
    outerTunnel = new QuorvoTunnel(*this, Game::resources.quorvoA, TUNNEL_SIZE);
    innerTunnel = new QuorvoTunnel(*this, Game::resources.quorvoB, TUNNEL_SIZE);
    ribbon1 = new QuorvoRibbon(*this, Game::resources.ribbon1Mesh, TUNNEL_SIZE);
    ribbon2 = new QuorvoRibbon(*this, Game::resources.ribbon2Mesh, TUNNEL_SIZE);
    frontEnd = new QuorvoEnd(*this, glm::vec3(0.0f, 0.0f, -END_DISTANCE), glm::vec3(1.0f, 1.0f, 1.0f), 2250.0f);
    rearEnd = new QuorvoEnd(*this, glm::vec3(0.0f, 0.0f, END_DISTANCE), glm::vec3(0.0f, 0.0f, 0.0f), 1700.0f);

    // The rear plate faces the other way.
    if (ComponentBody* body = rearEnd->getComponent<ComponentBody>()) body->rotate(0.0f, glm::pi<float>(), 0.0f);

    // The inner tube is narrower than the outer one but as long.
    if (ComponentBody* body = innerTunnel->getComponent<ComponentBody>()) {
        // At size 5000 the shrink is 3100, which takes x and y from 5000 to 1900 and leaves z at
        // 5000.
        const glm::vec3 s = body->getScale();
        const float shrink = 0.62f * innerTunnel->size;
        body->setScale(s.x - shrink, s.y - shrink, s.z);
    }

    for (EntityWrapper* tube : {static_cast<EntityWrapper*>(outerTunnel), static_cast<EntityWrapper*>(innerTunnel)})
        if (ComponentBody* body = tube->getComponent<ComponentBody>()) body->setPosition(0.0f, 0.0f, 0.0f);
    // This is also the ribbons' home in streamAndRecycle; change both together, or the ribbons
    // jump sideways when first put back.
    for (EntityWrapper* ribbon : {static_cast<EntityWrapper*>(ribbon1), static_cast<EntityWrapper*>(ribbon2)})
        if (ComponentBody* body = ribbon->getComponent<ComponentBody>()) body->setPosition(0.0f, RIBBON_HEIGHT, 0.0f);

    placeStars();

    ship = new Ship("Dreadnaught", glm::vec3(0.0f), glm::vec3(1.0f), Engine::CollisionType::None, *this);
    if (!ship->entity().null()) camera->follow(ship->entity());
    centerSceneToObject(ship->entity());
}

// The camera goes first and the ship last, so no object's destructor may use one adopted before
// it. A star's light, for instance, is already gone when the star is deleted.
QuorvoSpace::~QuorvoSpace() {
    // In creation order, not the vector's reverse order.
    for (auto& object : objects) object.reset();
    objects.clear();
}

// Each object may be adopted only once, and it must have been created with new, since the
// unique_ptr deletes it.
void QuorvoSpace::adopt(EntityWrapper* object) { objects.emplace_back(object); }

Engine::Mesh* QuorvoSpace::planeMesh() {
    Engine::epriv::Renderer* renderer = Engine::epriv::Core::renderer;
    return renderer ? renderer->builtinMesh(Engine::epriv::BuiltinMesh::Plane) : nullptr;
}

// The lookup goes through the scene id stored in the entity, so it needs no pointer from an object
// to its scene.
Engine::Scene* QuorvoSpace::sceneOf(const Entity& entity) {
    const Engine::SceneManager* scenes = Engine::epriv::Core::sceneManager;
    return scenes ? scenes->getSceneByID(entity.sceneID) : nullptr;
}

void QuorvoSpace::placeStars() {
    stars.reserve(STAR_COUNT);
    for (int i = 0; i < STAR_COUNT; ++i) {
        // Multiplied by 50 below, z runs from -500 for the first star to -90200 for the last, 300
        // units apart. 300 stars at that spacing fill 90000 units, exactly the length of the loop
        // from -45000 to 45000 that a star wraps around.
        const float z = static_cast<float>(-10 - 6 * i);
        // Two statements fix which draw becomes x and which y; inside one argument list the order
        // of the calls would be unspecified.
        const float a = QuorvoStar::randomLateralOffset();
        const float b = QuorvoStar::randomLateralOffset();
        stars.push_back(new QuorvoStar(*this, glm::vec3(50.0f * a, 50.0f * b, 50.0f * z), 50.0f));
    }
}

void QuorvoSpace::update(const double& dt) {
    // Returning before `elapsed` advances freezes the sway phase too, so the ship resumes from the
    // same pose.
    if (Engine::paused()) return;
    elapsed = static_cast<float>(static_cast<double>(elapsed) + dt);
    streamAndRecycle(dt);
    // Undoes whatever the physics did to the body since the last frame. The sway is applied to the
    // mesh instance instead, so this reset does not cancel it.
    if (ship != nullptr)
        if (ComponentBody* body = ship->getComponent<ComponentBody>()) body->setPosition(0.0f, 0.0f, 0.0f);
    swayShip();
}

void QuorvoSpace::streamAndRecycle(double dt) {
    // Both tubes are dereferenced without a check, so they must exist before the first update; the
    // constructor creates them.
    const float A = outerTunnel->size;
    const float B = innerTunnel->size;
    // The products are formed in float and rounded to float after the multiplication by dt.
    streamZ(outerTunnel, static_cast<float>(OUTER_TUNNEL_SPEED * A * dt));
    streamZ(innerTunnel, static_cast<float>(INNER_TUNNEL_SPEED * B * dt));
    streamZ(ribbon1, static_cast<float>(RIBBON_SPEED * A * dt));
    streamZ(ribbon2, static_cast<float>(RIBBON_SPEED * A * dt));

    // Fresh spin rates every frame make the tubes shimmer.
    const int ra = std::rand() % 3 + 2;
    // The outer factor is 2, 3 or 4 and the inner one 2 or 3, giving 30, 45 or 60 degrees per
    // second one way and 30 or 45 the other way.
    const int rb = std::rand() % 2 + 2;
    roll(outerTunnel, static_cast<float>(ra * 15.0f * dt) * DEGREES_TO_RADIANS);
    roll(innerTunnel, static_cast<float>(rb * -15.0f * dt) * DEGREES_TO_RADIANS);
    // The end plates take their angle in radians directly: 4 radians per second, or 0.04 for a dt
    // of 0.01.
    roll(rearEnd, static_cast<float>(4.0 * dt));
    roll(frontEnd, static_cast<float>(-4.0 * dt));

    // Recycling follows the move, so a tube that crosses the limit (60560 for a size of 5000) is
    // back at the origin within the same update.
    recycle<double>(outerTunnel, TUNNEL_RECYCLE_DISTANCE * A, glm::vec3(0.0f));
    recycle<double>(innerTunnel, TUNNEL_RECYCLE_DISTANCE * B, glm::vec3(0.0f));
    recycle<float>(ribbon1, RIBBON_RECYCLE_DISTANCE * A, glm::vec3(0.0f, RIBBON_HEIGHT, 0.0f));
    recycle<float>(ribbon2, RIBBON_RECYCLE_DISTANCE * A, glm::vec3(0.0f, RIBBON_HEIGHT, 0.0f));
}

void QuorvoSpace::swayShip() {
    if (ship == nullptr) return;
    const ComponentModel* model = ship->getComponent<ComponentModel>();
    if (model == nullptr || model->getNumModels() == 0) return;
    Engine::MeshInstance& instance = *model->getMeshInstance(0);

    // One full sway takes 2π / 2.4, about 2.6 seconds.
    const float t = elapsed * 2.4f;
    const float s = std::sin(t);
    // Sine for x and cosine for y make the model trace a small ellipse, up to 0.084 sideways and
    // 0.05 vertically, rather than a straight line.
    instance.position = glm::vec3(s * 0.07f * 1.2f, -0.05f * std::cos(t), 0.0f);
    instance.updateModelMatrix();

    // Pitch peaks at 3.7 degrees (0.065 radians) and roll at 5 (0.087). Both use the same sine as
    // the sideways shift, so all three peak together.
    const float pitch = glm::radians(s * 3.7f);
    const float rollAngle = glm::radians(s * 5.0f);
    if (std::abs(pitch) > 0.001f) instance.orientation = glm::angleAxis(-pitch, glm::vec3(1.0f, 0.0f, 0.0f));
    if (std::abs(rollAngle) > 0.001f)
        instance.orientation = instance.orientation * glm::angleAxis(rollAngle, glm::vec3(0.0f, 0.0f, 1.0f));
    instance.updateModelMatrix();
}
