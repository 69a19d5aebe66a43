/*
 * Builds a star with its light and moves both each frame. The logic component calls update, which
 * turns the plane to the camera, then, unless paused, streams or recycles the star, updates its
 * whoosh and finally places and switches its light. The scene owns both objects, and the star
 * keeps a plain pointer to the light.
 */
#include "QuorvoStar.h"

#include "GameResources.h"
#include "GameSound.h"
#include "QuorvoSpace.h"

#include "engine/EngineCore.h"
#include "ecs/Camera.h"
#include "ecs/ComponentBody.h"
#include "ecs/ComponentCamera.h"
#include "ecs/ComponentLogic.h"
#include "ecs/ComponentModel.h"
#include "render/lights/LightType.h"
#include "render/lights/PointLight.h"
#include "ecs/MeshInstance.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

#include <cstdlib>

QuorvoStar::QuorvoStar(QuorvoSpace& scene, const glm::vec3& position, float size) : EntityWrapper(scene) {
    if (Engine::Mesh* plane = QuorvoSpace::planeMesh()) {
        if (ComponentModel* model = addComponent<ComponentModel>(plane, Game::resources.sunFlare))
            model->getMeshInstance(0)->color = glm::vec4(1.0f, 0.92156f, 0.8078f, 1.0f);
    }
    if (ComponentBody* body = addComponent<ComponentBody>()) {
        body->setPosition(position);
        body->setScale(size, size, size);
    }
    addComponent<ComponentLogic>(QuorvoStarLogicFunctor(), static_cast<void*>(this));

    const glm::vec3 lightPosition = position / 100.0f;
    light = new PointLight(lightPosition.x, lightPosition.y, lightPosition.z, scene);
    light->setAttenuation(Engine::LIGHT_ATTENUATION_PRESETS[4]);
    // The reach is taken while the light is still white; the orange tint comes after.
    light->cullingRadius = light->calculateLightRadius();
    light->color = glm::vec4(1.0f, 0.486f, 0.106f, 1.0f);
    // Objects die in the order adopted, so the light is gone before its star. The star's
    // destructor must therefore not use the light pointer.
    scene.adopt(light);
    scene.adopt(this);
}

QuorvoStar::~QuorvoStar() = default;

float QuorvoStar::randomLateralOffset() {
    // Example: a remainder of 150 gives 0.5 * 3.7 = 1.85, pushed out to 3.35, which places the
    // star 167.5 units off the axis on that coordinate. The gap around zero keeps most stars out
    // of the ship's path.
    float a = static_cast<float>(std::rand() % 200 - 100) / 100.0f * 3.7f;
    if (a > 0.0f) a += 1.5f;
    if (a < 0.0f) a -= 1.5f;
    return a;
}

void QuorvoStar::update(float dt) {
    ComponentBody* body = getComponent<ComponentBody>();
    if (body == nullptr) return;
    Engine::Scene* scene = QuorvoSpace::sceneOf(m_Entity);
    Camera* camera = scene ? scene->getActiveCamera() : nullptr;
    const ComponentCamera* view = camera ? camera->getComponent<ComponentCamera>() : nullptr;

    // Billboarding, also while paused: the inverse of the view's rotation turns the plane to
    // face the camera.
    if (view != nullptr) {
        // The mat3 drops the view's translation. Negating x, y and z inverts a unit quaternion, so
        // no matrix inverse is needed.
        glm::quat q = glm::quat_cast(glm::mat3(view->viewMatrix));
        q.x = -q.x;
        q.y = -q.y;
        q.z = -q.z;
        body->setRotation(q);
    }
    if (Engine::paused()) return;

    // This is the place before the move, and both the wrap test and the light use it. A star that
    // crosses WRAP_Z in this frame is therefore recycled in the next.
    const glm::vec3 p = body->position();
    body->setPosition(p.x, p.y, p.z + SPEED * dt);
    if (p.z >= WRAP_Z) {
        // Separate statements fix which rand() call gives x and which gives y; as function
        // arguments their order would be unspecified.
        const float a = randomLateralOffset();
        const float b = randomLateralOffset();
        body->setPosition(50.0f * a, 50.0f * b, -WRAP_Z);
    }

    const ComponentBody* cameraBody = camera ? camera->getComponent<ComponentBody>() : nullptr;
    // Reads the position again, so a star recycled in this frame is judged by its new place.
    if (cameraBody != nullptr) Game::sound::updateWhoosh(*this, body->position(), cameraBody->position());

    if (light == nullptr) return;
    if (ComponentBody* lightBody = light->getComponent<ComponentBody>()) lightBody->setPosition(p * LIGHT_POSITION_FACTOR);
    // Without a camera body the light keeps its last state. A culling radius of 2 keeps it on up
    // to 150 units away.
    if (cameraBody != nullptr)
        light->active = glm::distance(cameraBody->position(), light->position()) <= LIGHT_REACH_RADII * light->cullingRadius;
}

void QuorvoStarLogicFunctor::operator()(ComponentLogic& logic, const float& dt) const {
    if (auto* star = static_cast<QuorvoStar*>(logic.getUserPointer())) star->update(dt);
}
