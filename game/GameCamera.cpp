/*
 * Places the game's camera anew on each update, from the bodies and models of the entities it
 * watches. The logic functor calls update(), which reads the wheel once and hands over to the
 * routine for the current mode; the three modes that watch an entity compute an eye point, move
 * the camera's own body there and aim the camera component. follow(), orbit() and followTarget()
 * only store entities and a mode, so their effect shows at the next update. The zoom in distance
 * is shared by these modes and survives a switch between them.
 */
#include "GameCamera.h"

#include "core/EngineGlobals.h"
#include "core/EngineWindow.h"
#include "core/EventManager.h"
#include "ecs/ComponentAccess.h"
#include "ecs/ComponentBody.h"
#include "ecs/ComponentCamera.h"
#include "ecs/ComponentLogic.h"
#include "ecs/ComponentModel.h"
#include "resources/ResourceManager.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace {

constexpr float FIELD_OF_VIEW_DEGREES = 60.0f;

// Width over height, for example 1920 by 1080 gives about 1.78. With no resource manager, no
// window or a height of zero it falls back to 1024/768, about 1.33, which also avoids dividing by
// zero.
float windowAspectRatio() {
    const Engine::ResourceManager* resources = Engine::epriv::Core::resourceManager;
    const Engine::EngineWindow* window = resources ? resources->getWindow() : nullptr;
    if (window != nullptr) {
        const Engine::epriv::platform::Vector2u size = window->getSize();
        if (size.y != 0) return static_cast<float>(size.x) / static_cast<float>(size.y);
    }
    return 1024.0f / 768.0f;
}

// The zoom sum is formed in double and clamped in float.
float zoomed(float distance, double change, float largest) {
    // Zero is the closest zoom, not a zero distance, since the callers scale by distance + 1: 0.1
    // with a change of -0.3 gives 0, a scale of 1.
    return std::clamp(static_cast<float>(static_cast<double>(distance) + change), 0.0f, largest);
}

// The body and model of an entity, when it has both.
struct Placed {
    const ComponentBody* body = nullptr;
    const ComponentModel* model = nullptr;
    [[nodiscard]] bool complete() const { return body != nullptr && model != nullptr; }
};

// Either pointer can be null, so callers test complete() first. They are looked up on each update
// and not kept, so a component that has gone is noticed.
Placed placed(const Entity& entity) {
    return Placed{Engine::getComponent<ComponentBody>(entity), Engine::getComponent<ComponentModel>(entity)};
}

} // namespace

// The aspect ratio is read once, at construction; nothing in this class follows a later window
// resize.
GameCamera::GameCamera(float nearPlane, float farPlane, Engine::Scene& scene)
    : Camera(FIELD_OF_VIEW_DEGREES, windowAspectRatio(), nearPlane, farPlane, scene) {
    // The Camera's logic already carries this camera as its user pointer; binding the functor
    // now takes a copy that includes it.
    if (ComponentLogic2* logic = getComponent<ComponentLogic2>()) logic->setFunctor(GameCameraLogicFunctor());
}

GameCamera::~GameCamera() = default;

void GameCamera::follow(const Entity& entity) {
    target = entity;
    player = entity;
    mode = GameCameraMode::Follow;
}

void GameCamera::orbit(const Entity& entity) {
    target = entity;
    player = entity;
    // Clears any turn left from an earlier orbit, which would otherwise carry on by itself. The
    // body's rotation is left as it is.
    orbitPitch = 0.0f;
    orbitYaw = 0.0f;
    mode = GameCameraMode::Orbit;
}

// The eye sits behind the player and looks at the target. Both parameters are entities, so swapped
// arguments still compile.
void GameCamera::followTarget(const Entity& playerEntity, const Entity& targetEntity) {
    target = targetEntity;
    player = playerEntity;
    mode = GameCameraMode::FollowTarget;
}

void GameCamera::update(double dt) {
    const Engine::epriv::EventManager* events = Engine::epriv::Core::eventManager;
    const double wheel = events ? events->getMouseWheelDelta() : 0.0;
    switch (mode) {
    case GameCameraMode::Free: updateFree(); break;
    case GameCameraMode::Orbit: updateOrbit(wheel, dt); break;
    case GameCameraMode::Follow: updateFollow(wheel); break;
    case GameCameraMode::FollowTarget: updateFollowTarget(wheel); break;
    }
}

void GameCamera::updateFree() {
    ComponentCamera* camera = getComponent<ComponentCamera>();
    const ComponentBody* body = getComponent<ComponentBody>();
    if (camera == nullptr || body == nullptr) return;
    const glm::vec3 eye = body->position();
    camera->lookAt(eye, eye + body->forward(), body->up());
}

void GameCamera::updateFollow(double wheel) {
    ComponentCamera* camera = getComponent<ComponentCamera>();
    ComponentBody* body = getComponent<ComponentBody>();
    const Placed followed = placed(target);
    if (camera == nullptr || body == nullptr || !followed.complete()) return;

    // The clamp also pulls in a zoom left by orbit mode if it exceeds this mode's limit.
    distance = zoomed(distance, wheel * 0.02, MAX_FOLLOW_DISTANCE);
    const glm::vec3 P = followed.body->position();
    const glm::vec3 f = followed.body->forward();
    const glm::vec3 u = followed.body->up();
    const float R = std::abs(followed.model->radius());
    // The eye is on the target's +forward side and looks towards -forward. With R = 2 and distance
    // 0 it is 3.4 units along f and 0.6 along u; at distance 1 both double.
    const glm::vec3 eye = P + (1.7f * f + 0.3f * u) * R * (distance + 1.0f);
    body->setPosition(eye);
    // Aiming 50 units past the target, not at it, keeps the view nearly parallel to f, so the
    // target appears a little below the centre.
    camera->lookAt(eye, P - 50.0f * f, u);
}

void GameCamera::updateFollowTarget(double wheel) {
    ComponentCamera* camera = getComponent<ComponentCamera>();
    ComponentBody* body = getComponent<ComponentBody>();
    const Placed ship = placed(player);
    const ComponentBody* targetBody = Engine::getComponent<ComponentBody>(target);
    if (camera == nullptr || body == nullptr || !ship.complete() || targetBody == nullptr) return;

    const glm::vec3 Q = ship.body->position();
    const glm::vec3 u = ship.body->up();
    const glm::vec3 T = targetBody->position();
    const float length = glm::length(T - Q);
    // A target on top of the player gives no direction to look along.
    if (!(length > 0.0f)) return;

    // Comes after the early return, so a frame without a direction leaves both zoom and camera
    // unchanged.
    distance = zoomed(distance, wheel * 0.02, MAX_FOLLOW_DISTANCE);
    const glm::vec3 n = (T - Q) / length;
    const float r = ship.model->radius(); // signed along n, by its size along u
    const float R = std::abs(r);
    // Only the part along n grows with the zoom. For r = 2 the eye is 5.4 units behind the player
    // at distance 0 and 10.8 at distance 1, but 0.6 above it in both cases.
    const glm::vec3 eye = Q - n * (2.7f * r) * (distance + 1.0f) + 0.3f * R * u;
    body->setPosition(eye);
    camera->lookAt(eye, T, u);
}

void GameCamera::updateOrbit(double wheel, double dt) {
    ComponentCamera* camera = getComponent<ComponentCamera>();
    ComponentBody* body = getComponent<ComponentBody>();
    const Placed orbited = placed(target);
    if (camera == nullptr || body == nullptr || !orbited.complete()) return;

    distance = zoomed(distance, wheel * dt * 0.92, MAX_ORBIT_DISTANCE);

    const Engine::epriv::EventManager* events = Engine::epriv::Core::eventManager;
    const glm::vec2 mouse = events ? events->getMouseDifference() : glm::vec2(0.0f);
    // orbitPitch and orbitYaw are turns per update, not angles. A mouse step of 20 at dt = 0.016
    // changes the rate by 0.032.
    orbitPitch -= static_cast<float>(static_cast<double>(mouse.y) * dt * 0.1);
    orbitYaw -= static_cast<float>(static_cast<double>(mouse.x) * dt * 0.1);
    body->rotate(orbitPitch, orbitYaw, 0.0f);

    // Inertia: the turn rates fade instead of stopping with the mouse.
    // Exponential in the frame time, so a long frame fades the turn without reversing it.
    const float damping = static_cast<float>(std::exp(-std::max(dt, 0.0)) * 0.997);
    // At dt = 0.016 the factor is about 0.981, so roughly a third of the turn is left after 60
    // frames without mouse movement.
    orbitPitch *= damping;
    orbitYaw *= damping;

    const glm::vec3 P = orbited.body->position();
    const float r = orbited.model->radius();
    // Read after rotate(), so the eye already reflects this frame's turn.
    const glm::quat q = body->rotation();
    // The second term is a fixed margin: r = 2 gives 2.74 at distance 0 and 4.74 at distance 1.
    const glm::vec3 offset(0.0f, 0.0f, std::abs((distance + 1.0f) * r) + 0.37f * std::abs(r));
    const glm::vec3 eye = P + q * offset;
    body->setPosition(eye);
    // The body's own up vector turns with the orbit, so the view stays defined when looking
    // straight down, where a fixed up would line up with the view.
    camera->lookAt(eye, P, body->up());
}

void GameCameraLogicFunctor::operator()(ComponentLogic2& logic, const float& dt) const {
    // The user pointer was stored as a Camera*, so it goes back to that type before the downcast.
    // The downcast is unchecked: this functor belongs only on the logic of a GameCamera.
    auto* camera = static_cast<GameCamera*>(static_cast<Camera*>(logic.getUserPointer()));
    if (camera != nullptr) camera->update(static_cast<double>(dt));
}
