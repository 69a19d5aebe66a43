#pragma once
// SceneManager: every scene of the engine, in construction order, and the current one. A scene
// enters the list when it is constructed and is owned by it from then on; the list deletes its
// scenes when it goes (their skyboxes give GL names back, so the context must still be there).
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class Scene;

class SceneManager final {
public:
    /// Publishes itself as the engine's scene list.
    SceneManager();
    /// Deletes every scene in construction order.
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    /// Called by the Scene constructor: appends the scene, whose id is its position plus one.
    /// The list owns the scene from then on.
    std::uint32_t addScene(Scene* scene);
    [[nodiscard]] Scene* getCurrentScene() const { return currentScene; }
    /// The first scene, in construction order, named `name`; null when there is none.
    [[nodiscard]] Scene* getScene(const std::string& name) const;
    /// The scene with the 1-based id `id`, or null.
    [[nodiscard]] Scene* getSceneByID(std::uint32_t id) const;
    [[nodiscard]] const std::vector<std::unique_ptr<Scene>>& scenes() const { return sceneList; }
    /// The scene change: announces it, logs it and moves the systems from the old scene to the
    /// new one. Null is ignored.
    void setCurrentScene(Scene* scene);
    /// Changes to the first scene named `name`; an unknown name keeps the current scene and
    /// prints one line saying so.
    void setCurrentScene(const std::string& name);

private:
    Scene* currentScene = nullptr;
    std::vector<std::unique_ptr<Scene>> sceneList;
};

} // namespace Engine
