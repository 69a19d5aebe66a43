#pragma once
// RodLight: a segment of light of `rodLength` centred on its body and lying along its forward
// vector; each pixel is lit from the nearest point of the segment. Drawn as a cylinder.

#include "render/lights/PointLight.h"

class RodLight : public PointLight {
public:
    /// A rod at (x, y, z) of `length` along the body's forward vector; enters `rodLights`.
    RodLight(float x, float y, float z, float length, Engine::Scene& scene);
    ~RodLight() override;

    /// The radius of the light's volume: the point-light reach plus the segment.
    float calculateLightRadius() override;

    float rodLength = 2.0f;
};
