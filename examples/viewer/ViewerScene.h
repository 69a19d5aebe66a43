#pragma once
// ViewerScene: the viewer's one scene. It holds the model on show (centred on the origin), an
// orbiting camera framing it, a point light that stays with the camera and a sun above and to
// the side, over a dark blue-grey background. Playing another animation replaces the model
// object with one that plays it.
//
// Main thread only.

#include "ModelBounds.h"
#include "ModelInfo.h"

#include "ecs/Scene.h"

#include <glm/vec3.hpp>

#include <memory>
#include <string>
#include <vector>

class PointLight;
class SunLight;
namespace Engine {
class Material;
class Mesh;
} // namespace Engine

namespace Viewer {

class OrbitCamera;
class ViewedModel;

class ViewerScene : public Engine::Scene {
public:
    static constexpr const char* NAME = "Viewer";
    /// Where the head light sits, in camera distances above and to the right of the eye.
    static constexpr float HEAD_LIGHT_ABOVE = 0.25f;
    static constexpr float HEAD_LIGHT_RIGHT = 0.15f;
    /// A model whose triangles' area-weighted mean normal is longer than this (1 for a flat
    /// sheet, 0 for a closed surface) is first seen from the side it faces.
    static constexpr float SHEET_FACING = 0.5f;
    /// The plain background as the screen shows it (sRGB, 0-1).
    static constexpr float BACKGROUND[3] = {0.09f, 0.1f, 0.13f};
    /// The lights' strengths: modest beside the environment, which gives most of the light.
    static constexpr float HEAD_LIGHT_INTENSITY = 0.3f;
    static constexpr float SUN_INTENSITY = 0.6f;

    /**
     * @brief Builds the scene "Viewer" (which enters the scene list) around `meshes`, described
     * by `info`, with `animation` playing when a mesh has it ("" for none).
     */
    /// `meshMaterials[i]`, when there and not null, draws mesh i instead of `material`.
    ViewerScene(std::vector<Engine::Mesh*> meshes, Engine::Material* material, ModelInfo info,
                const std::string& animation, float aspectRatio, std::vector<Engine::Material*> meshMaterials = {});
    ~ViewerScene() override;

    /**
     * @brief Sets the scene's background to BACKGROUND as the colour pipeline needs it: as it
     * is for the designed pipeline, its linear light for the linear one (which encodes it back
     * to BACKGROUND on the screen).
     */
    void useBackgroundFor(bool linearPipeline);

    /// The point light follows the camera (placeHeadLight).
    void update(const double& dt) override;

    /**
     * @brief Plays `name` from its start ("" for none) on a new model object, centred on the
     * bounds of that animation (ModelBounds) and framed by the camera at its present angles and
     * zoom; the sun keeps its distance in model radii. A name no mesh has plays nothing.
     * @return the animation now playing.
     */
    const std::string& play(const std::string& name);
    /// The next animation after the playing one in `info().animations`, then none, then the
    /// first again.
    const std::string& playNext();
    [[nodiscard]] const std::string& playing() const;

    [[nodiscard]] OrbitCamera& camera() { return *m_Camera; }
    [[nodiscard]] ViewedModel& model() { return *m_Model; }
    [[nodiscard]] PointLight& headLight() { return *m_HeadLight; }
    [[nodiscard]] SunLight& sun() { return *m_Sun; }
    [[nodiscard]] const ModelInfo& info() const { return m_Info; }
    /// The sphere the model is centred on and framed by, for the playing animation.
    [[nodiscard]] const ModelBounds& bounds() const { return m_Bounds; }

private:
    [[nodiscard]] glm::vec3 headLightPosition() const;
    /**
     * @brief Puts the head light above and to the right of the camera, with a falloff scaled to
     * the camera's distance. Off the eye, because the lighting shaders' Fresnel term turns
     * pixels black (NaN) when light and view directions are equal to the last bit.
     */
    void placeHeadLight();

    std::vector<Engine::Mesh*> m_Meshes;
    Engine::Material* m_Material;
    std::vector<Engine::Material*> m_MeshMaterials;
    ModelInfo m_Info;
    ModelBounds m_Bounds;
    std::unique_ptr<OrbitCamera> m_Camera;
    std::unique_ptr<PointLight> m_HeadLight;
    std::unique_ptr<SunLight> m_Sun;
    std::unique_ptr<ViewedModel> m_Model;
};

} // namespace Viewer
