#include "render/lights/RodLight.h"

#include "ecs/ComponentBody.h"
#include "ecs/Scene.h"

RodLight::RodLight(float x, float y, float z, float length, Engine::Scene& scene)
    : PointLight(x, y, z, Engine::LightType::Rod, scene), rodLength(length) {
    cullingRadius = calculateLightRadius();
    scene.rodLights().push_back(this);
}

RodLight::~RodLight() { leaveList(&Engine::Scene::rodLights); }

float RodLight::calculateLightRadius() {
    // The unit cylinder spans z from -1 to 1: its length covers the segment and the reach
    // beyond both ends, its width the reach around it.
    const float radius = PointLight::calculateLightRadius();
    if (ComponentBody* body = getComponent<ComponentBody>())
        body->setScale(radius, radius, radius + rodLength * 0.5f);
    return radius;
}
