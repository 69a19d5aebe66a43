/*
 * Owns the scenes in a list whose positions determine their ids, and switches the current one.
 * Scenes enter through the global pointer published by the constructor here, so a manager must
 * exist before the first scene is made. A change by name looks the scene up and then takes the
 * same path as a change by pointer.
 */
#include "ecs/SceneManager.h"

#include "core/EngineGlobals.h"
#include "core/EventManager.h"
#include "ecs/Entity.h"
#include "ecs/Scene.h"

#include <iostream>
#include <stdexcept>
#include <string>

namespace Engine {

SceneManager::SceneManager() { epriv::Core::sceneManager = this; }

SceneManager::~SceneManager() {
    // Cleared first, so that code running while the scenes are deleted finds no current scene.
    currentScene = nullptr;
    // Scenes are deleted in construction order; each leaves the list entry it owned empty.
    for (auto& scene : sceneList) scene.reset();
    sceneList.clear();
    // Withdrawn only if it is still this manager, since one made later would have replaced the
    // pointer.
    if (epriv::Core::sceneManager == this) epriv::Core::sceneManager = nullptr;
}

std::uint32_t SceneManager::addScene(Scene* scene) {
    // An entity keeps 7 bits of its scene's id: a further scene would share an id with an
    // earlier one, and its entities would reach that scene's components.
    if (sceneList.size() >= Entity::SCENE_MASK)
        throw std::length_error("(Scene) : " + scene->name() + " - refused: there are already " +
                                std::to_string(Entity::SCENE_MASK) + " scenes, the most an entity can name.");
    // Entries are only appended until the destructor runs, so id - 1 stays the scene's index: id 3
    // is entry 2.
    sceneList.emplace_back(scene);
    return static_cast<std::uint32_t>(sceneList.size());
}

Scene* SceneManager::getScene(const std::string& name) const {
    for (const auto& scene : sceneList)
        if (scene && scene->name() == name) return scene.get();
    return nullptr;
}

Scene* SceneManager::getSceneByID(std::uint32_t id) const {
    if (id == 0 || id > sceneList.size()) return nullptr;
    return sceneList[id - 1].get();
}

void SceneManager::setCurrentScene(Scene* newScene) {
    if (newScene == nullptr) return;
    Scene* oldScene = currentScene;

    Event changed(EventType::SceneChanged);
    changed.eventSceneChanged = {oldScene, newScene};
    // Sent while currentScene is still the old scene, and also when the new scene is the current
    // one; that case then returns below without running the hooks.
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
    // The old scene is still current while it is left, and the new one is already current when it
    // is entered.
    oldScene->onSceneLeft();
    currentScene = newScene;
    newScene->onSceneEntered();
    std::cout << "-------- Scene Change ended --------" << std::endl;
}

void SceneManager::setCurrentScene(const std::string& name) {
    Scene* scene = getScene(name);
    if (scene == nullptr) {
        std::cout << "---- Scene not found: " << name << " (the current scene stays)" << std::endl;
        return;
    }
    setCurrentScene(scene);
}

} // namespace Engine
