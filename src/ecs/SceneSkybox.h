#pragma once
// SceneSkybox: what a scene knows of its skybox: an object it owns and deletes with itself. The
// renderer, which draws it, derives the skybox from this.

namespace Engine {

class SceneSkybox {
public:
    virtual ~SceneSkybox() = default;
    SceneSkybox(const SceneSkybox&) = delete;
    SceneSkybox& operator=(const SceneSkybox&) = delete;

protected:
    SceneSkybox() = default;
};

} // namespace Engine
