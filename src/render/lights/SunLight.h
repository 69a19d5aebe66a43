#pragma once
// SunLight: a light from a point without attenuation, lighting every lit pixel of the screen.
// It is also the base of the other light kinds, which share its colour and intensities. A light
// is a game object with a body that places it; it enters its scene's list of its kind when built
// and leaves it when destroyed. The scene does not own its lights. Main thread only.

#include "ecs/EntityWrapper.h"
#include "render/lights/LightType.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace Engine {
class Scene;
}

class SunLight : public EntityWrapper {
public:
    /// A light of `type` with a body at (x, y, z). A sun enters the scene's `sunLights`; the
    /// derived kinds enter their own lists.
    SunLight(float x, float y, float z, Engine::LightType type, Engine::Scene& scene);
    SunLight(float x, float y, float z, Engine::Scene& scene) : SunLight(x, y, z, Engine::LightType::Sun, scene) {}
    ~SunLight() override;

    /// The body's position (the origin when the body is gone).
    [[nodiscard]] glm::vec3 position() const;
    /// The body's forward vector, the direction of directional, spot and rod lights.
    [[nodiscard]] glm::vec3 forward() const;
    [[nodiscard]] Engine::Scene& scene() const { return *m_Scene; }

    bool active = true;
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    Engine::LightType type;
    float ambientIntensity = 0.005f; ///< sent to the shaders, which do not use it
    float diffuseIntensity = 2.0f;
    float specularIntensity = 1.0f;

protected:
    /// Takes this light out of whichever list of its scene holds it, when the scene still exists.
    template <class TList> void leaveList(TList& (Engine::Scene::*list)());

private:
    Engine::Scene* m_Scene;
};
