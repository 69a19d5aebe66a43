/*
 * Turns a cone's half-angles from degrees into the cosines and the full opening that its readers
 * use, and keeps the light in its scene's spot list from construction to destruction.
 */
#include "render/lights/SpotLight.h"

#include "ecs/Scene.h"

#include <glm/trigonometric.hpp>

#include <cmath>

SpotLight::SpotLight(float x, float y, float z, Engine::Scene& scene, float cutoffDegrees, float outerCutoffDegrees)
    : PointLight(x, y, z, Engine::LightType::Spot, scene) {
    setCutoff(cutoffDegrees, outerCutoffDegrees);
    cullingRadius = calculateLightRadius();
    scene.spotLights().push_back(this);
}

SpotLight::~SpotLight() { leaveList(&Engine::Scene::spotLights); }

void SpotLight::setCutoff(float cutoffDegrees, float outerCutoffDegrees) {
    // Cosines fall as angles grow: 12.5 and 17.5 degrees give about 0.976 and 0.954, so the inner
    // value is the larger.
    cutoff = std::cos(glm::radians(cutoffDegrees));
    outerCutoff = std::cos(glm::radians(outerCutoffDegrees));
    m_ConeAngle = glm::radians(outerCutoffDegrees) * 2.0f;
}
