/*
 * Derives a point light's reach from its colour and attenuation and keeps the light in its scene's
 * point list while it lives.
 */
#include "render/lights/PointLight.h"

#include "ecs/ComponentBody.h"
#include "ecs/Scene.h"
#include "render/lights/LightReach.h"

#include <algorithm>
#include <cmath>

PointLight::PointLight(float x, float y, float z, Engine::LightType lightType, Engine::Scene& scene)
    : SunLight(x, y, z, lightType, scene) {}

PointLight::PointLight(float x, float y, float z, Engine::Scene& scene)
    : PointLight(x, y, z, Engine::LightType::Point, scene) {
    // A virtual call during construction runs this class's version, not an override.
    cullingRadius = calculateLightRadius();
    scene.pointLights().push_back(this);
}

PointLight::~PointLight() {
    // Derived kinds carry another type and never entered this list.
    if (type == Engine::LightType::Point) leaveList(&Engine::Scene::pointLights);
}

float PointLight::calculateLightRadius() {
    // Solve constant + linear d + exponent d^2 = 51.2 m for d: beyond it the light adds less
    // than 1/51.2 of its brightest channel.
    const float brightest = std::max({color.r, color.g, color.b});
    // White with all three terms at 0.1 reaches about 22.1 units.
    const float radius = Engine::lightReach(constant, linear, exponent, brightest);
    if (ComponentBody* body = getComponent<ComponentBody>()) body->setScale(radius, radius, radius);
    return radius;
}

void PointLight::setAttenuation(const Engine::AttenuationPreset& preset) {
    constant = preset.constant;
    linear = preset.linear;
    exponent = preset.exponent;
}
