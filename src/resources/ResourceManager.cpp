#include "resources/ResourceManager.h"

#include "core/EngineGlobals.h"
#include "core/EngineWindow.h"
#include "core/EventManager.h"
#include "ecs/Entity.h"
#include "ecs/Scene.h"
#include "render/GLObjectCensus.h"
#include "resources/EngineResource.h"
#include "resources/Material.h"
#include "resources/Texture.h"

#include <iostream>
#include <stdexcept>
#include <string>

namespace Engine {

ResourceManager::ResourceManager() : handleManager(std::make_unique<epriv::HandleManager>()) {
    epriv::Core::resourceManager = this;
}

ResourceManager::~ResourceManager() {
    handleManager.reset();
    deleteScenes();
    if (reportGLObjectsAtExit && window)
        std::cout << "GL objects left at exit: " << epriv::GLObjectCensus::take().text() << std::endl;
    if (window) window->close();
    window.reset();
    if (epriv::Core::resourceManager == this) epriv::Core::resourceManager = nullptr;
}

void ResourceManager::deleteScenes() {
    currentScene = nullptr;
    // Scenes are deleted in construction order; each leaves the list entry it owned empty.
    for (auto& scene : sceneList) scene.reset();
    sceneList.clear();
}

Handle ResourceManager::addTexture(Texture* texture) { return addResource(texture, ResourceType::Texture); }

Texture* ResourceManager::getTexture(const std::string& name) const { return findByName<Texture>(name); }

Handle ResourceManager::addMaterial(const std::string& name, const std::string& diffuse, const std::string& normal,
                                    const std::string& glow, const std::string& specular) {
    auto* material = new Material(name, diffuse, normal, glow, specular);
    const Handle handle = addResource(material, ResourceType::Material);
    if (handle.null()) {
        std::cout << "(Material) : " << name << " could not be registered: the resource table is full." << std::endl;
        delete material;
    }
    return handle;
}

EngineWindow& ResourceManager::createWindow(const std::string& title, bool visible, unsigned width, unsigned height) {
    window = std::make_unique<EngineWindow>(title, visible, width, height);
    return *window;
}

std::uint32_t ResourceManager::addScene(Scene* scene) {
    // An entity keeps 7 bits of its scene's id: a further scene would share an id with an
    // earlier one, and its entities would reach that scene's components.
    if (sceneList.size() >= Entity::SCENE_MASK)
        throw std::length_error("(Scene) : " + scene->name() + " - refused: there are already " +
                                std::to_string(Entity::SCENE_MASK) + " scenes, the most an entity can name.");
    sceneList.emplace_back(scene);
    return static_cast<std::uint32_t>(sceneList.size());
}

Scene* ResourceManager::getScene(const std::string& name) const {
    for (const auto& scene : sceneList)
        if (scene && scene->name() == name) return scene.get();
    return nullptr;
}

Scene* ResourceManager::getSceneByID(std::uint32_t id) const {
    if (id == 0 || id > sceneList.size()) return nullptr;
    return sceneList[id - 1].get();
}

void ResourceManager::setCurrentScene(Scene* newScene) {
    if (newScene == nullptr) return;
    Scene* oldScene = currentScene;

    Event changed(EventType::SceneChanged);
    changed.eventSceneChanged = {oldScene, newScene};
    if (epriv::Core::eventManager) epriv::Core::eventManager->dispatchEvent(changed);

    if (oldScene == nullptr) {
        std::cout << "---- Initial scene set to: " << newScene->name() << std::endl;
        currentScene = newScene;
        newScene->onSceneEntered();
        return;
    }
    if (oldScene == newScene) return;

    std::cout << "---- Scene Change started (" << oldScene->name() << ") to (" << newScene->name() << ") ----"
              << std::endl;
    oldScene->onSceneLeft();
    currentScene = newScene;
    newScene->onSceneEntered();
    std::cout << "-------- Scene Change ended --------" << std::endl;
}

void ResourceManager::setCurrentScene(const std::string& name) {
    Scene* scene = getScene(name);
    if (scene == nullptr) {
        std::cout << "---- Scene not found: " << name << " (the current scene stays)" << std::endl;
        return;
    }
    setCurrentScene(scene);
}

} // namespace Engine
