/*
 * Keeps the mesh instances an entity is drawn with, registers them with the render graphs of the
 * entity's scene, and decides once per frame which of them are drawn. Adding an instance puts it
 * in a graph and recomputes one bounding radius for the whole model. The frame update looks up the
 * active camera on the main thread, then culls models either there or in chunks on the workers,
 * leaving the answer in each instance's passedRenderCheck. The graphs hold raw instance pointers,
 * so an instance must leave them before it is destroyed. Bounds are cached and recomputed during
 * culling when mesh data arrives or changes.
 */
#include "ecs/ComponentModel.h"

#include "core/EngineGlobals.h"
#include "ecs/Camera.h"
#include "ecs/ComponentAccess.h"
#include "ecs/ComponentBody.h"
#include "ecs/ComponentCamera.h"
#include "ecs/ECS.h"
#include "ecs/ParallelUpdate.h"
#include "ecs/Scene.h"
#include "ecs/SceneManager.h"
#include "resources/Material.h"
#include "resources/Mesh.h"
#include "ecs/MeshInstance.h"
#include "resources/ResourceManager.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <iostream>

namespace {

// The object a handle names, or null for a handle of type 0; the entry is not validated.
template <class T> T* resolveUnchecked(Engine::Handle h) {
    if (h.type() == 0 || Engine::epriv::Core::resourceManager == nullptr) return nullptr;
    // A handle that names another kind of resource also gives null, through the dynamic_cast.
    return dynamic_cast<T*>(Engine::epriv::Core::resourceManager->getResourceUnchecked(h));
}

Engine::Scene* sceneOf(const Entity& entity) {
    auto* scenes = Engine::epriv::Core::sceneManager;
    return scenes ? scenes->getSceneByID(entity.sceneID) : nullptr;
}

// One factor for a sphere under uneven scale: (1, 2, 1) gives 2, so the sphere still covers the
// most stretched axis.
float largestComponent(const glm::vec3& v) { return std::max({v.x, v.y, v.z}); }

} // namespace

ComponentModel::ComponentModel(const Entity& owner) : ComponentBaseClass(owner) {}

ComponentModel::ComponentModel(const Entity& owner, Engine::Mesh* mesh, Engine::Handle material)
    : ComponentBaseClass(owner) {
    addMeshInstance(mesh, resolveUnchecked<Engine::Material>(material));
}

ComponentModel::ComponentModel(const Entity& owner, Engine::Handle mesh, Engine::Handle material)
    : ComponentBaseClass(owner) {
    addMeshInstance(resolveUnchecked<Engine::Mesh>(mesh), resolveUnchecked<Engine::Material>(material));
}

// This body runs before the base destructor clears the owner, so owner() still leads to the scene
// here.
ComponentModel::~ComponentModel() {
    // A model destroyed with its entity leaves its scene's graphs, which would otherwise keep
    // pointers to deleted instances. While the scene itself is being destroyed it is no longer
    // found, and its graphs are already gone.
    if (!meshInstances.empty())
        if (Engine::Scene* scene = sceneOf(owner()))
            for (const auto& instance : meshInstances) scene->removeFromRenderGraphs(instance.get());
    meshInstances.clear();
}

// Moving hands over the owning pointers, not the instances, so the addresses held by the render
// graphs stay valid when the component changes place. The source is left with no instances, and
// its destructor then removes nothing from the graphs.
ComponentModel::ComponentModel(ComponentModel&&) noexcept = default;
ComponentModel& ComponentModel::operator=(ComponentModel&&) noexcept = default;

// A bad index throws std::out_of_range, while a stage out of range is ignored and changes nothing.
void ComponentModel::setRenderStage(std::size_t index, std::uint32_t stage) {
    Engine::MeshInstance& instance = *meshInstances.at(index);
    if (stage >= Engine::Scene::RENDER_STAGE_COUNT) return;
    // Stored even when no scene is found: the entity-added hook registers the instance under this
    // stage later.
    instance.renderStage = stage;
    if (Engine::Scene* scene = sceneOf(owner())) {
        // Removed first, so that the instance is not left registered under its previous stage as
        // well.
        scene->removeFromRenderGraphs(&instance);
        scene->addToRenderGraph(stage, instance.shaderProgram(), instance.material(), instance.mesh(), &instance);
    }
}

std::uint32_t ComponentModel::addMeshInstance(Engine::Mesh* mesh, Engine::Material* material) {
    auto& instance = meshInstances.emplace_back(std::make_unique<Engine::MeshInstance>(owner(), mesh, material));
    instance->renderStage = 0;
    // A missing model file gives a null handle: the render graphs keep such an instance out.
    if (mesh == nullptr)
        std::cout << "(ComponentModel) : a model of entity " << owner().ID << " has no mesh; it draws nothing."
                  << std::endl;
    if (Engine::Scene* scene = sceneOf(owner()))
        scene->addToRenderGraph(0, instance->shaderProgram(), material, mesh, instance.get());
    // The new instance can enlarge the model, and the radius is shared, so the instances already
    // present get the new value too.
    calculateRadius();
    return static_cast<std::uint32_t>(meshInstances.size() - 1);
}

Engine::MeshInstance* ComponentModel::getMeshInstance(std::size_t index) const { return meshInstances.at(index).get(); }

// The radius is the farthest reach of any instance from the model's origin, times the body's
// largest scale. An instance at (3, 0, 4) with scale (1, 2, 1) and a mesh radius of 1.5 reaches 5
// + 1.5 * 2 = 8; a body scale of 2 makes that 16. Without instances it is 0.
void ComponentModel::calculateRadius() {
    float r = 0.0f;
    glm::vec3 box(0.0f);
    m_RadiusAwaitsMeshes = false;
    for (const auto& instance : meshInstances) {
        // Column 3 of the matrix is the instance's translation within the model.
        const glm::vec3 p(instance->modelMatrix()[3]);
        const float s = largestComponent(instance->scale);
        const Engine::Mesh* mesh = instance->mesh();
        // A mesh still loading has no data yet: it arrives with its upload, on the main thread.
        if (mesh != nullptr && !mesh->isLoaded()) m_RadiusAwaitsMeshes = true;
        const float m = mesh ? mesh->getRadius() : 0.0f;
        const glm::vec3 meshBox = mesh ? mesh->getRadiusBox() : glm::vec3(0.0f);
        r = std::max(r, glm::length(p) + m * s);
        const glm::vec3 candidate = meshBox * s + p;
        if (candidate.x > box.x || candidate.y > box.y || candidate.z > box.z) box = candidate;
    }
    if (const ComponentBody* body = Engine::getComponent<ComponentBody>(owner())) {
        const float g = largestComponent(body->getScale());
        r *= g;
        box *= g;
    }
    m_Radius = r;
    m_RadiusBox = box;
    // Remembered with the bounds, so that cull() can tell whether they still match the mesh data.
    m_MeshGenerations = meshGenerations();
    for (const auto& instance : meshInstances) instance->setModelRadius(r);
}

// A cheap fingerprint of the data behind the bounds. It is only compared for equality, so unsigned
// wraparound does no harm; instances without a mesh add nothing.
std::uint32_t ComponentModel::meshGenerations() const {
    std::uint32_t sum = 0;
    for (const auto& instance : meshInstances)
        if (const Engine::Mesh* mesh = instance->mesh()) sum += mesh->dataGeneration();
    return sum;
}

// May run on a worker, so it writes only to this model and its own instances. A null bodyPosition
// means the entity has no place in the world, and its instances are hidden.
void ComponentModel::cull(const glm::vec3* bodyPosition, const ComponentCamera& camera, const glm::vec3& cameraPosition,
                          double dt) {
    for (const auto& instance : meshInstances) instance->frameStep = dt;
    if (bodyPosition == nullptr) {
        for (const auto& instance : meshInstances) instance->passedRenderCheck = false;
        return;
    }
    // While a mesh is awaited, the bounds are left alone until the last one has loaded;
    // calculateRadius() then clears the flag, and later frames compare generations instead.
    if (m_RadiusAwaitsMeshes) {
        const bool loaded = std::all_of(meshInstances.begin(), meshInstances.end(), [](const auto& instance) {
            return instance->mesh() == nullptr || instance->mesh()->isLoaded();
        });
        if (loaded) calculateRadius();
    } else if (meshGenerations() != m_MeshGenerations) {
        calculateRadius(); // a mesh took new data (a reload): its bounds are new too
    }
    const float R = m_Radius;
    const float farthest = R * Engine::epriv::MODEL_DRAW_DISTANCE_RADII;
    for (const auto& instance : meshInstances) {
        const glm::vec3 center = *bodyPosition + instance->position;
        // The whole model's radius is tested around each instance's centre. A radius of 0 gives 0
        // here, so a model without extent is not drawn.
        const std::uint32_t test = camera.sphereIntersectTest(center, R);
        const glm::vec3 d = cameraPosition - center;
        // Squared lengths are compared, which spares a square root per instance. The limit grows
        // with the radius, so larger models stay visible from farther away.
        instance->passedRenderCheck = instance->visible && test != 0 && glm::dot(d, d) <= farthest * farthest;
    }
}

namespace Engine::epriv {

namespace {

void cullModel(ComponentModel& model, ECS<Entity>& ecs, const ComponentCamera& camera, const glm::vec3& cameraPosition,
               double dt) {
    const ComponentBody* body = ecs.getComponent<ComponentBody>(model.owner());
    if (body == nullptr) {
        model.cull(nullptr, camera, cameraPosition, dt);
        return;
    }
    // A local copy, so the pointer given to cull() stays valid for the whole call.
    const glm::vec3 position = body->position();
    model.cull(&position, camera, cameraPosition, dt);
}

// Culls the models at `indices` of `models` (one chunk of the parallel update) and gives their
// instances the frame's step `dt`.
void cullModels(IndexRange indices, std::span<ComponentModel> models, Scene& scene,
                const ComponentCamera& camera, const glm::vec3& cameraPosition, double dt) {
    ECS<Entity>& ecs = scene.ecs();
    for (const std::uint32_t i : indices) cullModel(models[i], ecs, camera, cameraPosition, dt);
}

} // namespace

// Reads body positions and the camera's frustum planes, so the body and camera systems must have
// run earlier in the frame.
void ComponentModel_UpdateFunction::operator()(void* pool, const double& dt, Scene& scene) const {
    auto models = poolCast<ComponentModel>(pool).dense();
    if (models.empty()) return;
    // Looked up once on the main thread; the workers only read them.
    const ComponentCamera* camera = nullptr;
    // Stays at the origin when the camera's entity has no body.
    glm::vec3 cameraPosition(0.0f);
    if (const Camera* active = scene.getActiveCamera()) {
        camera = scene.ecs().getComponent<ComponentCamera>(active->entity());
        if (const ComponentBody* body = scene.ecs().getComponent<ComponentBody>(active->entity()))
            cameraPosition = body->position();
    }
    if (camera == nullptr) {
        // Nothing can be seen without a camera.
        for (ComponentModel& model : models)
            for (std::size_t i = 0; i < model.getNumModels(); ++i) {
                model.getMeshInstance(i)->passedRenderCheck = false;
                model.getMeshInstance(i)->frameStep = dt;
            }
        return;
    }
    const double step = dt;
    // The camera position and step are captured by value, so each chunk works from the same
    // figures.
    const auto cullChunk = [&scene, camera, cameraPosition, step](IndexRange indices, std::span<ComponentModel> all) {
        cullModels(indices, all, scene, *camera, cameraPosition, step);
    };
    if (worthUpdatingInParallel(Core::threadManager, models.size())) {
        updateInParallel(*Core::threadManager, models, cullChunk);
    } else {
        // Too few models to repay the cost of the workers: the same culling, run here in pool
        // order.
        for (ComponentModel& model : models) cullModel(model, scene.ecs(), *camera, cameraPosition, dt);
    }
}

// Uses each instance's stored stage, so a choice made through setRenderStage() before this point
// is kept.
void ComponentModel_EntityAddedToSceneFunction::operator()(void* pool, Entity& entity, Scene& scene) const {
    ComponentModel* model = poolCast<ComponentModel>(pool).getComponent(entity);
    if (model == nullptr) return;
    for (std::size_t i = 0; i < model->getNumModels(); ++i) {
        MeshInstance* instance = model->getMeshInstance(i);
        scene.addToRenderGraph(instance->renderStage, instance->shaderProgram(), instance->material(),
                               instance->mesh(), instance);
    }
}

ComponentModel_System::ComponentModel_System() {
    setUpdateFunction(ComponentModel_UpdateFunction());
    setOnComponentAddedToEntityFunction(ComponentModel_ComponentAddedToEntityFunction());
    setOnEntityAddedToSceneFunction(ComponentModel_EntityAddedToSceneFunction());
    setOnSceneEnteredFunction(ComponentModel_SceneEnteredFunction());
    setOnSceneLeftFunction(ComponentModel_SceneLeftFunction());
}

} // namespace Engine::epriv
