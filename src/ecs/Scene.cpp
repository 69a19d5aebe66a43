/*
 * Keeps a world's state in a private struct and drives its entity registry through construction,
 * frames, scene changes and destruction. The constructor needs a scene manager to exist, takes the
 * scene's id from it and then registers the component types in a fixed order. A frame runs the
 * registry's early step, the scene's own update, the systems and the closing step, in that order.
 * Cameras, lights and mesh instances are held as plain pointers that the scene does not own.
 */
#include "ecs/Scene.h"

#include "core/EngineGlobals.h"
#include "ecs/ComponentBody.h"
#include "ecs/ComponentCamera.h"
#include "ecs/ComponentLogic.h"
#include "ecs/ComponentModel.h"
#include "ecs/ComponentName.h"
#include "ecs/ECS.h"
#include "ecs/SceneManager.h"
#include "resources/ResourceManager.h"

#include <stdexcept>

namespace Engine {

struct Scene::impl {
    // The owner keeps the skybox alive, while the plain pointer below is the same object under the
    // type that callers get; adoptSkybox sets both together.
    std::unique_ptr<SceneSkybox> skyboxOwner;
    Skybox* skybox = nullptr;
    Camera* activeCamera = nullptr;
    glm::vec3 backgroundColor{0.0f, 0.0f, 0.0f};
    std::uint32_t id = 0;
    std::vector<epriv::RenderGraph> renderGraphs = std::vector<epriv::RenderGraph>(RENDER_STAGE_COUNT);
    std::vector<SunLight*> sunLights;
    std::vector<DirectionalLight*> directionalLights;
    std::vector<PointLight*> pointLights;
    std::vector<SpotLight*> spotLights;
    std::vector<RodLight*> rodLights;
    // Declared last so that it is destroyed first: the light lists and render graphs above still
    // exist while the components go.
    epriv::ECS<Entity> ecs;

    // The component types in id order: registering them in this order gives ids 0 to 7 to the
    // first scene, and every later scene finds the same ids.
    template <class T, class CI> void addComponentType() { ecs.registerComponentType<T>(CI()); }
};

Scene::Scene(const std::string& name) : EngineResource(""), m_i(std::make_unique<impl>()) {
    // Named before entering the list, because addScene puts the scene's name in its message when
    // it refuses.
    setName(name);
    m_ECS = &m_i->ecs;
    if (epriv::Core::sceneManager == nullptr)
        throw std::logic_error("scene \"" + name + "\" made without a scene list to own it (make a SceneManager first)");
    m_i->id = epriv::Core::sceneManager->addScene(this);

    // This order is also the order in which the systems run, so moving a line changes the frame as
    // well as the ids: bodies come before cameras, and cameras before models.
    m_i->addComponentType<ComponentLogic, epriv::ComponentLogic_System>();
    m_i->addComponentType<ComponentBody, epriv::ComponentBody_System>();
    m_i->addComponentType<ComponentLogic1, epriv::ComponentLogic1_System>();
    m_i->addComponentType<ComponentCamera, epriv::ComponentCamera_System>();
    m_i->addComponentType<ComponentLogic2, epriv::ComponentLogic2_System>();
    m_i->addComponentType<ComponentModel, epriv::ComponentModel_System>();
    m_i->addComponentType<ComponentLogic3, epriv::ComponentLogic3_System>();
    m_i->addComponentType<ComponentName, epriv::ComponentName_System>();

    if (epriv::Core::eventManager) registerEvent(EventType::SceneChanged);
}

Scene::~Scene() {
    unregisterEvent(EventType::SceneChanged);
    m_i->skybox = nullptr;
    m_i->skyboxOwner.reset();
    // Emptied while the registry still exists, so a removal of mesh instances during its
    // destruction has no nodes left to search.
    for (auto& graph : m_i->renderGraphs) graph.clear();
    // m_i then destroys the registry (systems first, then pools) and the light lists.
}

void Scene::update(const double&) {}

void Scene::updateFrame(const double& dt) {
    m_i->ecs.preUpdate(*this, dt);
    update(dt);
    m_i->ecs.update(dt, *this);
    m_i->ecs.postUpdate();
}

void Scene::onSceneEntered() { m_i->ecs.onSceneEntered(*this); }

void Scene::onSceneLeft() { m_i->ecs.onSceneLeft(*this); }

void Scene::onResize(unsigned width, unsigned height) {
    epriv::resizeCameras(m_i->ecs.componentPool<ComponentCamera>(), width, height);
}

std::uint32_t Scene::id() const { return m_i->id; }

Camera* Scene::getActiveCamera() const { return m_i->activeCamera; }
// Only the address is kept, so the camera must outlive its time as the active one.
void Scene::setActiveCamera(Camera& camera) { m_i->activeCamera = &camera; }
const glm::vec3& Scene::getBackgroundColor() const { return m_i->backgroundColor; }
void Scene::setBackgroundColor(float r, float g, float b) { m_i->backgroundColor = glm::vec3(r, g, b); }
Skybox* Scene::skybox() const { return m_i->skybox; }
void Scene::adoptSkybox(std::unique_ptr<SceneSkybox> owner, Skybox* skybox) {
    // The plain pointer moves to the new skybox before the assignment below deletes the old one,
    // so it never points at a deleted object.
    m_i->skybox = skybox;
    m_i->skyboxOwner = std::move(owner);
}

std::vector<SunLight*>& Scene::sunLights() { return m_i->sunLights; }
std::vector<DirectionalLight*>& Scene::directionalLights() { return m_i->directionalLights; }
std::vector<PointLight*>& Scene::pointLights() { return m_i->pointLights; }
std::vector<SpotLight*>& Scene::spotLights() { return m_i->spotLights; }
std::vector<RodLight*>& Scene::rodLights() { return m_i->rodLights; }

void Scene::centerSceneToObject(const Entity& center) {
    auto& ecs = m_i->ecs;
    const ComponentBody* centerBody = ecs.getComponent<ComponentBody>(center);
    if (centerBody == nullptr) return;
    // A copy of the offset, taken before anything moves. With the centre at (10, 0, 0), a body at
    // (12, 0, 5) ends at (2, 0, 5).
    const glm::vec3 c = centerBody->position();
    for (const Entity& e : ecs.entityPool()) {
        if (e == center) continue;
        if (ComponentBody* body = ecs.getComponent<ComponentBody>(e)) body->setPosition(body->position() - c);
    }
    ecs.getComponent<ComponentBody>(center)->setPosition(0.0f, 0.0f, 0.0f);
}

// A stage out of range throws std::out_of_range here, whereas addToRenderGraph ignores it.
const epriv::RenderGraph& Scene::renderGraph(unsigned stage) const { return m_i->renderGraphs.at(stage); }
epriv::RenderGraph& Scene::renderGraph(unsigned stage) { return m_i->renderGraphs.at(stage); }

void Scene::addToRenderGraph(unsigned stage, ShaderP* program, Material* material, Mesh* mesh, MeshInstance* instance) {
    // Without a mesh there is nothing to bind or draw.
    if (stage >= RENDER_STAGE_COUNT || mesh == nullptr) return;
    epriv::addToRenderGraph(m_i->renderGraphs[stage], program, material, mesh, instance);
}

void Scene::removeFromRenderGraphs(const MeshInstance* instance) {
    for (auto& graph : m_i->renderGraphs) epriv::removeFromRenderGraph(graph, instance);
}

} // namespace Engine
