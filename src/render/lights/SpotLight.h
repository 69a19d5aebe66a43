#pragma once
// SpotLight: a point light limited to a cone around its body's forward vector, drawn as a cone.
// The light is full inside `cutoff` and fades out towards `outerCutoff`.

#include "render/lights/PointLight.h"

class SpotLight : public PointLight {
public:
    /// A spot at (x, y, z) along the body's forward vector with an inner half-angle of
    /// `cutoffDegrees` and an outer one of `outerCutoffDegrees`; enters `spotLights`.
    SpotLight(float x, float y, float z, Engine::Scene& scene, float cutoffDegrees = 12.5f,
              float outerCutoffDegrees = 17.5f);
    ~SpotLight() override;

    /// Sets both half-angles, in degrees.
    void setCutoff(float cutoffDegrees, float outerCutoffDegrees);

    /// Cosine of the inner half-angle: the light shader compares it with the angle's cosine.
    float cutoff = 0.0f;
    /// Cosine of the outer half-angle.
    float outerCutoff = 0.0f;
    /// The cone's full opening in radians, which the volume mesh is widened to.
    [[nodiscard]] float coneAngle() const { return m_ConeAngle; }

private:
    float m_ConeAngle = 0.0f;
};
