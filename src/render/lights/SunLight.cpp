/*
 * Places a light in its scene through a body component and keeps the scene's list of raw pointers
 * in step with the light's lifetime. The constructor enters suns alone; a derived kind enters its
 * own list and takes itself out through the shared `leaveList`. Position and direction are read
 * from the body at each call, so a moved body moves its light.
 */
#include "render/lights/SunLight.h"

#include "render/lights/DirectionalLight.h"
#include "render/lights/RodLight.h"
#include "render/lights/SpotLight.h"

#include "core/EngineGlobals.h"
#include "ecs/ComponentBody.h"
#include "ecs/Scene.h"
#include "ecs/SceneManager.h"
#include "resources/ResourceManager.h"

#include <algorithm>

SunLight::SunLight(float x, float y, float z, Engine::LightType lightType, Engine::Scene& scene)
    : EntityWrapper(scene), type(lightType), m_Scene(&scene) {
    if (ComponentBody* body = addComponent<ComponentBody>()) body->setPosition(x, y, z);
    if (type == Engine::LightType::Sun) scene.sunLights().push_back(this);
}

// Runs after a derived kind's destructor too; the type check keeps those from searching a list
// they never entered.
SunLight::~SunLight() {
    if (type == Engine::LightType::Sun) leaveList(&Engine::Scene::sunLights);
}

template <class TList> void SunLight::leaveList(TList& (Engine::Scene::*list)()) {
    // A scene deleted before its lights has taken its lists with it.
    auto* scenes = Engine::epriv::Core::sceneManager;
    if (scenes == nullptr || scenes->getSceneByID(m_Scene->id()) != m_Scene) return;
    TList& lights = (m_Scene->*list)();
    std::erase_if(lights, [this](const SunLight* light) { return light == this; });
}

glm::vec3 SunLight::position() const {
    const ComponentBody* body = getComponent<ComponentBody>();
    return body ? body->position() : glm::vec3(0.0f);
}

glm::vec3 SunLight::forward() const {
    const ComponentBody* body = getComponent<ComponentBody>();
    // A unit vector even without a body, so callers still get a usable direction.
    return body ? body->forward() : glm::vec3(0.0f, 0.0f, -1.0f);
}

// The derived kinds' lists.
template void SunLight::leaveList(std::vector<SunLight*>& (Engine::Scene::*)());
// The template's body is visible in this file alone: a derived kind with a new list type needs its
// line here, or its destructor does not link.
template void SunLight::leaveList(std::vector<PointLight*>& (Engine::Scene::*)());
template void SunLight::leaveList(std::vector<DirectionalLight*>& (Engine::Scene::*)());
template void SunLight::leaveList(std::vector<SpotLight*>& (Engine::Scene::*)());
template void SunLight::leaveList(std::vector<RodLight*>& (Engine::Scene::*)());
