#pragma once
// LightVolumeData: what the light fragment reads of a point, spot or rod light (the data
// LightDataA to LightDataE, in the camera-relative frame pixel positions are reconstructed in),
// whether the light is drawn at all this frame, and the sphere that bounds its volume. The
// volume pass sends the data as uniforms, the tiled pass as buffer texels; both take them from
// here, so both shade the same lights with the same data.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>

class PointLight;
class ComponentCamera;

namespace Engine::epriv {

/// Lights farther than this many volume radii from the camera are skipped.
inline constexpr float LIGHT_DRAW_DISTANCE_RADII = 1100.0f;

struct LightVolumeData {
    /// LightDataA to LightDataE; LightDataE.w is the light's reach (`cullingRadius`), beyond
    /// which the fragment adds nothing, so that both passes light the same pixels.
    std::array<glm::vec4, 5> data{};
    /// The volume vertex stage's "VertexShaderData" (spot lights: cone angle and length).
    glm::vec2 vertexShaderData{0.0f};
    /// The volume vertex stage's "Type": 1 for a sphere or cylinder, 2 for a cone.
    float vertexType = 1.0f;
};

/// The radius the light's volume is culled with: the light's reach, and for a rod the reach
/// on both sides plus the segment.
[[nodiscard]] float lightCullingRadius(const PointLight& light);

/**
 * @brief Whether the light is drawn this frame: active, with a positive radius, not beyond a
 * frustum plane by more than twice that radius, and within LIGHT_DRAW_DISTANCE_RADII radii of
 * the camera at `cameraPosition`.
 */
[[nodiscard]] bool lightVolumeDrawn(const PointLight& light, const ComponentCamera& lens, const glm::vec3& cameraPosition);

/// The light's data for the light fragment, positions less `cameraPosition`.
[[nodiscard]] LightVolumeData packLightVolume(const PointLight& light, const glm::vec3& cameraPosition);

/**
 * @brief A sphere (camera-relative centre, radius) that holds the light's volume: the reach
 * around a point light, around a spot light's apex out to its cone's rim, around a rod's middle
 * out to its cylinder's corners.
 */
[[nodiscard]] glm::vec4 lightVolumeBounds(const PointLight& light, const glm::vec3& cameraPosition);

} // namespace Engine::epriv
