#pragma once
// DirectionalLight: parallel light along its body's forward vector, over every lit pixel.

#include "render/lights/SunLight.h"

class DirectionalLight : public SunLight {
public:
    /// A white light at (x, y, z) shining along the body's forward vector (-Z for a new body);
    /// enters `directionalLights`.
    DirectionalLight(float x, float y, float z, Engine::Scene& scene);
    ~DirectionalLight() override;
};
