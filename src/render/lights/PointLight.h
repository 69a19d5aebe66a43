#pragma once
// PointLight: a light from a point whose strength falls with distance. It lights the pixels
// inside a sphere of `cullingRadius` (the reach where the light drops below 1/51.2 of its
// brightest channel), drawn as a scaled icosphere. Spot and rod lights derive from it.

#include "render/lights/SunLight.h"

class PointLight : public SunLight {
public:
    /// A white point light at (x, y, z) with the default attenuation; enters `pointLights`.
    PointLight(float x, float y, float z, Engine::Scene& scene);
    ~PointLight() override;

    /**
     * @brief The distance at which the light falls to 1/51.2 of its brightest channel under the
     * constant-linear-exponent model (Engine::lightReach: finite, 0 for a light that reaches
     * nothing, which then draws nothing); the body's scale becomes that radius on all three axes.
     * Does not store `cullingRadius`: callers that change the colour or attenuation do.
     */
    virtual float calculateLightRadius();

    /// Copies a preset's constant, linear and exponent terms (the radius is not recomputed).
    void setAttenuation(const Engine::AttenuationPreset& preset);

    float constant = 0.1f;
    float linear = 0.1f;
    float exponent = 0.1f;
    float cullingRadius = 0.0f;
    Engine::LightAttenuation attenuationModel = Engine::LightAttenuation::ConstantLinearExponent;

protected:
    /// For the derived kinds: a point light of `type` that enters no list itself.
    PointLight(float x, float y, float z, Engine::LightType type, Engine::Scene& scene);
};
