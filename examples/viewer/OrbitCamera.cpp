#include "OrbitCamera.h"

#include "core/EngineGlobals.h"
#include "core/EventManager.h"
#include "ecs/ComponentBody.h"
#include "ecs/ComponentCamera.h"
#include "ecs/ComponentLogic.h"

#include <SFML/Window/Mouse.hpp>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <algorithm>
#include <cmath>

namespace Viewer {

namespace {
// Until a model is framed: a unit sphere's worth of planes.
constexpr float DEFAULT_NEAR = 0.01f;
constexpr float DEFAULT_FAR = 100.0f;
} // namespace

OrbitCamera::OrbitCamera(float aspectRatio, Engine::Scene& scene)
    : Camera(FIELD_OF_VIEW_DEGREES, aspectRatio, DEFAULT_NEAR, DEFAULT_FAR, scene) {
    // The Camera's logic carries this camera as its user pointer; the bound copy keeps it.
    if (ComponentLogic2* logic = getComponent<ComponentLogic2>()) logic->setFunctor(OrbitCameraLogicFunctor());
}

void OrbitCamera::frame(const glm::vec3& centre, float radius) {
    const float r = radius > 0.0f && std::isfinite(radius) ? radius : 1.0f;
    const float zoom = m_Distance / m_FramingDistance;
    m_Centre = centre;
    // The sphere fits the vertical field of view (the narrower one for a landscape window),
    // with a tenth to spare.
    m_FramingDistance = 1.1f * r / std::sin(glm::radians(FIELD_OF_VIEW_DEGREES) * 0.5f);
    if (ComponentCamera* camera = getComponent<ComponentCamera>()) {
        camera->nearPlane = std::max(CLOSEST * m_FramingDistance - r, r * 0.001f);
        camera->farPlane = FARTHEST * m_FramingDistance + 2.0f * r;
        camera->setProjection();
    }
    m_Distance = zoom * m_FramingDistance;
    apply();
}

void OrbitCamera::reset() {
    m_Distance = m_FramingDistance;
    m_Yaw = m_StartYaw;
    m_Pitch = m_StartPitch;
    apply();
}

void OrbitCamera::startFrom(float yaw, float pitch) {
    m_StartYaw = yaw;
    m_StartPitch = std::clamp(pitch, -PITCH_LIMIT, PITCH_LIMIT);
    reset();
}

void OrbitCamera::turn(float yawChange, float pitchChange) {
    m_Yaw += yawChange;
    m_Pitch = std::clamp(m_Pitch + pitchChange, -PITCH_LIMIT, PITCH_LIMIT);
}

void OrbitCamera::zoom(float factor) {
    if (!(factor > 0.0f) || !std::isfinite(factor)) return;
    m_Distance = std::clamp(m_Distance * factor, CLOSEST * m_FramingDistance, FARTHEST * m_FramingDistance);
}

glm::vec3 OrbitCamera::eye() const {
    const float c = std::cos(m_Pitch);
    return m_Centre + m_Distance * glm::vec3(c * std::sin(m_Yaw), std::sin(m_Pitch), c * std::cos(m_Yaw));
}

glm::vec3 OrbitCamera::rightVector() const {
    // The horizontal direction across the view; the pitch never reaches the vertical.
    return glm::vec3(std::cos(m_Yaw), 0.0f, -std::sin(m_Yaw));
}

glm::vec3 OrbitCamera::upVector() const {
    const glm::vec3 forward = glm::normalize(m_Centre - eye());
    return glm::cross(rightVector(), forward);
}

void OrbitCamera::update(double dt) {
    if (Engine::epriv::EventManager* events = Engine::epriv::Core::eventManager) {
        if (events->isMouseButtonDown(static_cast<std::uint32_t>(sf::Mouse::Left))) {
            const glm::vec2 moved = events->getMouseDifference();
            // Dragging right turns the model right, so the camera goes left around it.
            turn(-moved.x * TURN_PER_PIXEL, moved.y * TURN_PER_PIXEL);
        }
        // In steps the zoom limits absorb anyway, so that the factor stays a finite, positive float.
        const double exponent = std::clamp(-events->getMouseWheelDelta() * dt * WHEEL_ZOOM_RATE, -20.0, 20.0);
        zoom(static_cast<float>(std::exp(exponent)));
    }
    apply();
}

void OrbitCamera::apply() {
    const glm::vec3 from = eye();
    if (ComponentBody* body = getComponent<ComponentBody>()) body->setPosition(from);
    if (ComponentCamera* camera = getComponent<ComponentCamera>())
        camera->lookAt(from, m_Centre, glm::vec3(0.0f, 1.0f, 0.0f));
}

void OrbitCameraLogicFunctor::operator()(ComponentLogic2& logic, const float& dt) const {
    auto* camera = static_cast<OrbitCamera*>(static_cast<Camera*>(logic.getUserPointer()));
    if (camera != nullptr) camera->update(static_cast<double>(dt));
}

} // namespace Viewer
