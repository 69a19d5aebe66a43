#include "ViewerScene.h"

#include "OrbitCamera.h"
#include "ViewedModel.h"

#include "ecs/ComponentAccess.h"
#include "ecs/ComponentBody.h"
#include "render/lights/PointLight.h"
#include "render/lights/SunLight.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace Viewer {

namespace {
// The sun stands far up and to the right of the front, so it lights the model from one side.
const glm::vec3 SUN_DIRECTION(0.6f, 1.0f, 0.5f);
constexpr float SUN_DISTANCE_RADII = 50.0f;
} // namespace

ViewerScene::ViewerScene(std::vector<Engine::Mesh*> meshes, Engine::Material* material, ModelInfo info,
                         const std::string& animation, float aspectRatio, std::vector<Engine::Material*> meshMaterials)
    : Engine::Scene(NAME), m_Meshes(std::move(meshes)), m_Material(material),
      m_MeshMaterials(std::move(meshMaterials)), m_Info(std::move(info)) {
    setBackgroundColor(BACKGROUND[0], BACKGROUND[1], BACKGROUND[2]);
    m_Camera = std::make_unique<OrbitCamera>(aspectRatio, *this);
    setActiveCamera(*m_Camera);

    // The head light: above and to the right of the camera, not at the eye itself, so that the
    // light never comes from exactly the viewing direction (see placeHeadLight).
    const glm::vec3 at = headLightPosition();
    m_HeadLight = std::make_unique<PointLight>(at.x, at.y, at.z, *this);
    m_HeadLight->color = glm::vec4(1.0f, 0.97f, 0.92f, 1.0f);
    m_HeadLight->diffuseIntensity = HEAD_LIGHT_INTENSITY;
    m_HeadLight->specularIntensity = 1.0f; // the shader scales the highlight by both intensities

    m_Sun = std::make_unique<SunLight>(0.0f, 0.0f, 0.0f, *this); // placed by play
    m_Sun->color = glm::vec4(1.0f, 0.95f, 0.85f, 1.0f);
    m_Sun->diffuseIntensity = SUN_INTENSITY;
    m_Sun->specularIntensity = 1.0f;

    play(animation);

    // A sheet drawn from one side only (its triangles mostly face one way) is shown from the
    // side it faces: from behind, back-face culling would leave the picture empty.
    const glm::vec3 facing = ModelBounds::facing(m_Meshes);
    if (glm::length(facing) > SHEET_FACING) {
        const glm::vec3 n = glm::normalize(facing);
        // Slightly off the normal, so the sheet's shading and edges show.
        m_Camera->startFrom(std::atan2(n.x, n.z) + 0.3f, std::asin(std::clamp(n.y, -1.0f, 1.0f)) + 0.2f);
        placeHeadLight();
    }
}

ViewerScene::~ViewerScene() {
    // The model and the lights before the camera, all before the scene itself.
    m_Model.reset();
    m_Sun.reset();
    m_HeadLight.reset();
    m_Camera.reset();
}

void ViewerScene::useBackgroundFor(bool linearPipeline) {
    float colour[3];
    for (int c = 0; c < 3; ++c) {
        const float v = BACKGROUND[c];
        colour[c] = !linearPipeline ? v : v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    }
    setBackgroundColor(colour[0], colour[1], colour[2]);
}

void ViewerScene::update(const double&) { placeHeadLight(); }

glm::vec3 ViewerScene::headLightPosition() const {
    const float d = m_Camera->distance();
    return m_Camera->eye() + m_Camera->upVector() * (HEAD_LIGHT_ABOVE * d) + m_Camera->rightVector() * (HEAD_LIGHT_RIGHT * d);
}

void ViewerScene::placeHeadLight() {
    // The falloff follows the zoom: a third of full strength at the camera's distance, and a
    // reach (where it fades below 1/51.2) several times that far.
    const float d = m_Camera->distance();
    m_HeadLight->constant = 1.0f;
    m_HeadLight->linear = 1.0f / d;
    m_HeadLight->exponent = 1.0f / (d * d);
    m_HeadLight->cullingRadius = m_HeadLight->calculateLightRadius();
    if (ComponentBody* body = m_HeadLight->getComponent<ComponentBody>()) body->setPosition(headLightPosition());
}

const std::string& ViewerScene::play(const std::string& name) {
    if (m_Model) Engine::destroyEntity(m_Model->entity()); // gone at the end of this frame's update
    // Centred and framed as it will move: a pose may lie far from the bind pose.
    m_Bounds = ModelBounds::of(m_Meshes, name);
    const float radius = m_Bounds.radius > 0.0f ? m_Bounds.radius : 1.0f;
    m_Model = std::make_unique<ViewedModel>(*this, m_Meshes, m_Material, m_Bounds.centre, name, m_MeshMaterials);
    m_Camera->frame(glm::vec3(0.0f), radius);
    if (ComponentBody* body = m_Sun->getComponent<ComponentBody>())
        body->setPosition(SUN_DIRECTION * (radius * SUN_DISTANCE_RADII));
    placeHeadLight();
    return playing();
}

const std::string& ViewerScene::playNext() {
    const std::vector<std::string>& names = m_Info.animations;
    if (names.empty()) return playing();
    const auto current = std::find(names.begin(), names.end(), playing());
    if (current == names.end()) return play(names.front()); // none playing: the first
    const auto next = std::next(current);
    return play(next == names.end() ? std::string() : *next);
}

const std::string& ViewerScene::playing() const { return m_Model->animation(); }

} // namespace Viewer
