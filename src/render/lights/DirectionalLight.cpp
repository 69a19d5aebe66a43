/*
 * Enters the light in its scene's directional list on construction and takes it out on
 * destruction.
 */
#include "render/lights/DirectionalLight.h"

#include "ecs/Scene.h"

DirectionalLight::DirectionalLight(float x, float y, float z, Engine::Scene& scene)
    : SunLight(x, y, z, Engine::LightType::Directional, scene) {
    scene.directionalLights().push_back(this);
}

DirectionalLight::~DirectionalLight() { leaveList(&Engine::Scene::directionalLights); }
