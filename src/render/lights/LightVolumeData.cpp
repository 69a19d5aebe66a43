/*
 * Turns a point, spot or rod light into what the passes need: a yes or no for drawing, packed
 * shader data and a bounding sphere. Each function branches on the light's type and casts to the
 * matching class, so the type must agree with the object's real class. Packed positions and bounds
 * are relative to the camera, while the visibility test works with the light's own position.
 */
#include "render/lights/LightVolumeData.h"

#include "ecs/ComponentCamera.h"
#include "render/lights/PointLight.h"
#include "render/lights/RodLight.h"
#include "render/lights/SpotLight.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace Engine::epriv {

namespace {

glm::vec4 intensities(const SunLight& light, float w) {
    return {light.ambientIntensity, light.diffuseIntensity, light.specularIntensity, w};
}

} // namespace

float lightCullingRadius(const PointLight& light) {
    // A rod with reach 5 and length 4 gives 14.
    if (light.type == LightType::Rod) return 2.0f * light.cullingRadius + static_cast<const RodLight&>(light).rodLength;
    return light.cullingRadius;
}

bool lightVolumeDrawn(const PointLight& light, const ComponentCamera& lens, const glm::vec3& cameraPosition) {
    // A light that reaches nothing (radius 0) draws nothing, whatever its kind.
    if (!light.active || !(light.cullingRadius > 0.0f)) return false;
    const float r = lightCullingRadius(light);
    if (!(r > 0.0f)) return false;
    const glm::vec3 position = light.position();
    // A positive plane value means outside. The margin is twice the radius, so a light of radius 5
    // is kept up to a plane value of 10.
    for (const glm::vec4& plane : lens.planes)
        if (glm::dot(glm::vec3(plane), position) + plane.w > 2.0f * r) return false;
    // The limit grows with the light: radius 5 is drawn up to 5500 units away.
    return glm::distance(cameraPosition, position) <= r * LIGHT_DRAW_DISTANCE_RADII;
}

LightVolumeData packLightVolume(const PointLight& light, const glm::vec3& cameraPosition) {
    LightVolumeData packed;
    auto& d = packed.data;
    const glm::vec3 relative = light.position() - cameraPosition;
    const glm::vec3 forward = light.forward();
    const glm::vec3 color(light.color);
    const auto model = static_cast<float>(light.attenuationModel);
    switch (light.type) {
    case LightType::Spot: {
        const auto& spot = static_cast<const SpotLight&>(light);
        // The direction is split over this w and the next vector's x and y, to fill the gaps
        // beside the intensities and attenuation terms.
        d[0] = intensities(light, forward.x);
        d[1] = {forward.y, forward.z, light.constant, light.linear};
        d[2] = glm::vec4(light.exponent, relative);
        // The w component is the light type as a float, here the value of LightType::Spot.
        d[3] = glm::vec4(color, 3.0f);
        d[4] = {spot.cutoff, spot.outerCutoff, model, light.cullingRadius};
        packed.vertexShaderData = {spot.coneAngle(), light.cullingRadius};
        packed.vertexType = 2.0f;
        break;
    }
    case LightType::Rod: {
        const auto& rod = static_cast<const RodLight&>(light);
        // The body's position is the rod's middle, so a rod of length 4 has its ends 2 units away
        // each way along forward. They take the slots a spot uses for direction and position.
        const glm::vec3 a = relative + forward * (rod.rodLength * 0.5f);
        const glm::vec3 b = relative - forward * (rod.rodLength * 0.5f);
        d[0] = intensities(light, a.x);
        d[1] = {a.y, a.z, light.constant, light.linear};
        d[2] = glm::vec4(light.exponent, b);
        d[3] = glm::vec4(color, 4.0f);
        d[4] = {rod.rodLength, 0.0f, model, light.cullingRadius};
        break;
    }
    default:
        // A light without direction leaves those slots at zero.
        d[0] = intensities(light, 0.0f);
        d[1] = {0.0f, 0.0f, light.constant, light.linear};
        d[2] = glm::vec4(light.exponent, relative);
        d[3] = glm::vec4(color, static_cast<float>(light.type));
        d[4] = {0.0f, 0.0f, model, light.cullingRadius};
        break;
    }
    return packed;
}

glm::vec4 lightVolumeBounds(const PointLight& light, const glm::vec3& cameraPosition) {
    const glm::vec3 relative = light.position() - cameraPosition;
    const float r = light.cullingRadius;
    switch (light.type) {
    case LightType::Spot: {
        // The cone's apex is the light; its rim lies r along the axis and r tan(half angle) off it.
        const float half = std::min(static_cast<const SpotLight&>(light).coneAngle() * 0.5f, 1.5f);
        return {relative, r / std::cos(half)};
    }
    case LightType::Rod: {
        // Length 4 and reach 3 give a half length of 5, and the corner lies at sqrt(25 + 9), about
        // 5.83.
        const float halfLength = static_cast<const RodLight&>(light).rodLength * 0.5f + r;
        return {relative, std::sqrt(halfLength * halfLength + r * r)};
    }
    default: return {relative, r};
    }
}

} // namespace Engine::epriv
