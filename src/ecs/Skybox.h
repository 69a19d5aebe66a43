#pragma once
// Skybox: what a scene draws behind everything when it has one. The scene owns it through this
// base and deletes it; the renderer's skybox derives from it.

namespace Engine {

class Skybox {
public:
    Skybox() = default;
    virtual ~Skybox() = default;
    Skybox(const Skybox&) = delete; // owned by one scene
    Skybox& operator=(const Skybox&) = delete;
};

} // namespace Engine
