#include "ecs/Scene.h"

#include "core/EngineGlobals.h"
#include "resources/ResourceManager.h"

namespace Engine {

Scene::Scene(const std::string& name) : EngineResource(name) {
    m_ID = epriv::Core::resourceManager->addScene(this);
    registerEvent(EventType::SceneChanged);
}

Scene::~Scene() { unregisterEvent(EventType::SceneChanged); }

void Scene::update(const double&) {}

void Scene::updateFrame(const double& dt) { update(dt); }

void Scene::onSceneEntered() {}

void Scene::onSceneLeft() {}

void Scene::onResize(unsigned, unsigned) {}

} // namespace Engine
