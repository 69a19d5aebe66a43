// ComponentModel: instances and their render-graph entries, the bounding radius and box, and the
// per-frame culling against the active camera (frustum, visibility, missing body, zero radius,
// draw distance), serially and on the worker pool.

#include "core/EventManager.h"
#include "core/ThreadManager.h"
#include "ecs/Camera.h"
#include "ecs/ComponentAccess.h"
#include "ecs/ComponentBody.h"
#include "ecs/ComponentCamera.h"
#include "ecs/ComponentModel.h"
#include "ecs/ECS.h"
#include "ecs/EntityWrapper.h"
#include "ecs/RenderGraph.h"
#include "ecs/Scene.h"
#include "render/RenderFixture.h"
#include "resources/Mesh.h"
#include "ecs/MeshInstance.h"
#include "resources/ResourceManager.h"
#include "ecs/SceneManager.h"
#include "support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

using Engine::Mesh;
using Engine::MeshInstance;

namespace {

// Sets up the managers, one scene and meshes of known radius, then lets each test run the model
// system by itself. The camera is left out until a test calls makeCamera, because culling without
// one is a case of its own.
class ComponentModelTest : public Engine::test::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the code below would go on with a half-built fixture.
        if (HasFatalFailure()) return;
        events = std::make_unique<Engine::epriv::EventManager>();
        resources = std::make_unique<Engine::ResourceManager>();
        scenes = std::make_unique<Engine::SceneManager>();
        scene = new Engine::Scene("Models"); // owned by the scene list
        Engine::test::CaptureStdout quiet;
        // Quads centred on the origin: radius = half the larger side.
        radius2 = std::make_unique<Mesh>("Radius2", 4.0f, 4.0f);
        radius10 = std::make_unique<Mesh>("Radius10", 20.0f, 20.0f);
        // Expected radii and culling results in the tests are worked out from 2 and 10, so a
        // different mesh radius should stop the test here.
        ASSERT_FLOAT_EQ(radius2->getRadius(), 2.0f);
        ASSERT_FLOAT_EQ(radius10->getRadius(), 10.0f);
    }
    // The order matters: wrappers and camera refer to the scene, so they go first, and the meshes
    // go after the scenes whose instances point to them. The base is torn down last, since its
    // set-up came first. The raw scene pointer is not deleted here, as the scene list owns it.
    void TearDown() override {
        objects.clear();
        camera.reset();
        {
            Engine::test::CaptureStdout quiet;
            scenes.reset();
            resources.reset();
            radius2.reset();
            radius10.reset();
            empty.reset();
        }
        events.reset();
        RenderTest::TearDown();
    }

    /// A game object with (optionally) a body at `position` and a model of `mesh`.
    Entity makeObject(Mesh* mesh, const glm::vec3& position, bool withBody = true) {
        auto& object = objects.emplace_back(std::make_unique<EntityWrapper>(*scene));
        Entity e = object->entity();
        if (withBody) {
            ComponentBody* body = Engine::addComponent<ComponentBody>(e);
            body->setPosition(position);
            body->refresh();
        }
        // This is EXPECT and not ASSERT because gtest's fatal assertions need a function that
        // returns void. The default Handle resolves to a null material.
        EXPECT_NE(Engine::addComponent<ComponentModel>(e, mesh, Engine::Handle()), nullptr);
        return e;
    }
    // The component is looked up again on each call, so no reference is held while further models
    // are added to the pool. The entity must have a model, as the result is dereferenced
    // unchecked.
    ComponentModel& model(const Entity& e) { return *Engine::getComponent<ComponentModel>(e); }

    /// The active camera at the origin looking down -Z, with a far plane of `farPlane`.
    void makeCamera(float farPlane = 100000.0f) {
        camera = std::make_unique<Camera>(60.0f, 1.0f, 0.1f, farPlane, *scene);
        scene->setActiveCamera(*camera);
        // The cull helper runs the model system alone, so no camera system fills the planes; they
        // have to be derived here.
        Engine::getComponent<ComponentCamera>(camera->entity())->updatePlanes();
    }
    // Body, view matrix and planes are brought up to date together, since no other system runs
    // between this call and cull. The target lies one unit ahead on -Z, which keeps the viewing
    // direction the same at any position.
    void moveCamera(const glm::vec3& position) {
        ComponentBody* body = Engine::getComponent<ComponentBody>(camera->entity());
        body->setPosition(position);
        body->refresh();
        ComponentCamera* c = Engine::getComponent<ComponentCamera>(camera->entity());
        c->lookAt(position, position + glm::vec3(0, 0, -1), glm::vec3(0, 1, 0));
        c->updatePlanes();
    }
    // Calls the update function of the model system directly instead of a whole frame, so that a
    // test controls the step and the flags beforehand and sees the effect of this one system.
    void cull(double dt = 0.016) {
        auto& pool = scene->ecs().componentPool<ComponentModel>();
        Engine::epriv::ComponentModel_UpdateFunction()(&pool, dt, *scene);
    }
    bool passed(const Entity& e, std::size_t instance = 0) { return model(e).getMeshInstance(instance)->passedRenderCheck; }

    std::unique_ptr<Engine::epriv::EventManager> events;
    std::unique_ptr<Engine::ResourceManager> resources;
    std::unique_ptr<Engine::SceneManager> scenes;
    Engine::Scene* scene = nullptr;
    std::unique_ptr<Camera> camera;
    std::vector<std::unique_ptr<EntityWrapper>> objects;
    std::unique_ptr<Mesh> radius2;
    std::unique_ptr<Mesh> radius10;
    // A default-constructed mesh has radius zero. It stands for a model that adds nothing to the
    // bounds and cannot pass culling.
    std::unique_ptr<Mesh> empty = std::make_unique<Mesh>();
};

TEST_F(ComponentModelTest, RadiusFollowsInstancePositionScaleAndBodyScale) {
    const Entity e = makeObject(radius2.get(), glm::vec3(0.0f));
    MeshInstance* instance = model(e).getMeshInstance(0);
    instance->position = glm::vec3(3.0f, 4.0f, 0.0f);
    instance->scale = glm::vec3(1.0f, 2.0f, 1.0f);
    instance->updateModelMatrix();
    // The radius is the distance of the instance, 5, plus the mesh radius times the largest scale
    // factor. The box uses that largest factor as well: x is 3 + 2 * 2 = 7 although the x scale is
    // 1, and z stays 0 because the quad is flat.
    model(e).calculateRadius();
    EXPECT_FLOAT_EQ(model(e).radius(), 9.0f); // 5 + 2 * 2
    EXPECT_EQ(model(e).radiusBox(), glm::vec3(7.0f, 8.0f, 0.0f));

    // The largest body scale, 3, multiplies radius and box alike: 9 * 3 = 27 and (7, 8, 0) * 3 =
    // (21, 24, 0).
    Engine::getComponent<ComponentBody>(e)->setScale(0.5f, 0.5f, 3.0f);
    model(e).calculateRadius();
    EXPECT_FLOAT_EQ(model(e).radius(), 27.0f);
    EXPECT_EQ(model(e).radiusBox(), glm::vec3(21.0f, 24.0f, 0.0f));
}

TEST_F(ComponentModelTest, EmptyModelHasNoRadius) {
    auto& object = objects.emplace_back(std::make_unique<EntityWrapper>(*scene));
    Entity e = object->entity();
    ASSERT_NE(Engine::addComponent<ComponentModel>(e), nullptr);
    model(e).calculateRadius();
    EXPECT_EQ(model(e).radius(), 0.0f);
    EXPECT_EQ(model(e).radiusBox(), glm::vec3(0.0f));
    EXPECT_EQ(model(e).getNumModels(), 0u);
}

TEST_F(ComponentModelTest, SortDistancesUseTheModelsRadiusOfTheMoment) {
    // Nearest first by | |P - C| - r |: near at 10 with r 2 (8) before far at 20 with r 10 (10);
    // once far's body is rescaled to r 15 (5), far comes first.
    const Entity nearer = makeObject(radius10.get(), glm::vec3(0, 0, -10));
    const Entity farther = makeObject(radius10.get(), glm::vec3(0, 0, -20));
    Engine::getComponent<ComponentBody>(nearer)->setScale(0.2f, 0.2f, 0.2f);
    // No calculateRadius call comes between the scaling and this check: the radius read must
    // already follow the body, 10 * 0.2 = 2.
    ASSERT_FLOAT_EQ(model(nearer).radius(), 2.0f);
    MeshInstance* a = model(nearer).getMeshInstance(0);
    MeshInstance* b = model(farther).getMeshInstance(0);
    // No culling runs in this test, so the flags are set by hand.
    a->passedRenderCheck = b->passedRenderCheck = true;
    auto& node = *scene->renderGraph(0).at(0);
    // This is a reference to the node's own list, so it shows the new order after each sort.
    const auto& order = node.materialNodes.at(0)->meshNodes.at(0)->instances;
    node.sort(glm::vec3(0.0f));
    EXPECT_EQ(order, (std::vector<MeshInstance*>{a, b}));
    Engine::getComponent<ComponentBody>(farther)->setScale(1.5f, 1.5f, 1.5f);
    node.sort(glm::vec3(0.0f));
    EXPECT_EQ(order, (std::vector<MeshInstance*>{b, a}));
}

TEST_F(ComponentModelTest, SecondInstanceGetsIndexOneAndOnlyGrowsTheRadius) {
    const Entity e = makeObject(radius10.get(), glm::vec3(0.0f));
    EXPECT_FLOAT_EQ(model(e).radius(), 10.0f);
    EXPECT_EQ(model(e).addMeshInstance(radius2.get(), nullptr), 1u);
    // The model radius is the largest reach of its instances, so adding one with radius 2 or 0
    // leaves the 10 unchanged.
    EXPECT_FLOAT_EQ(model(e).radius(), 10.0f);
    EXPECT_EQ(model(e).addMeshInstance(empty.get(), nullptr), 2u);
    EXPECT_FLOAT_EQ(model(e).radius(), 10.0f);
    EXPECT_EQ(model(e).getNumModels(), 3u);
    // Valid indices are 0 to 2, so 3 is the first one past the end and must throw.
    EXPECT_THROW(static_cast<void>(model(e).getMeshInstance(3)), std::out_of_range);
}

TEST_F(ComponentModelTest, InstancesEnterStageZeroOfTheRenderGraphOnce) {
    const Entity e = makeObject(radius2.get(), glm::vec3(0.0f));
    model(e).addMeshInstance(radius2.get(), nullptr);
    Entity entity = e;
    // Both instances entered the graph when they were added. Running the entity-added function
    // again must not insert them a second time, so two entries are expected below and not four.
    Engine::epriv::ComponentModel_EntityAddedToSceneFunction()(&scene->ecs().componentPool<ComponentModel>(), entity,
                                                               *scene);
    const auto& graph = scene->renderGraph(0);
    ASSERT_EQ(graph.size(), 1u);
    ASSERT_EQ(graph[0]->materialNodes.size(), 1u);
    // Both instances share the mesh and the null material, so they are grouped under a single node
    // at each level, in the order they were added.
    ASSERT_EQ(graph[0]->materialNodes[0]->meshNodes.size(), 1u);
    const auto& meshNode = *graph[0]->materialNodes[0]->meshNodes[0];
    EXPECT_EQ(meshNode.mesh, radius2.get());
    ASSERT_EQ(meshNode.instances.size(), 2u);
    EXPECT_EQ(meshNode.instances[0], model(e).getMeshInstance(0));
    EXPECT_EQ(meshNode.instances[1], model(e).getMeshInstance(1));
    for (unsigned stage = 1; stage < Engine::Scene::RENDER_STAGE_COUNT; ++stage) EXPECT_TRUE(scene->renderGraph(stage).empty());
}

TEST_F(ComponentModelTest, DestroyedModelLeavesTheRenderGraph) {
    const Entity kept = makeObject(radius2.get(), glm::vec3(0.0f));
    const Entity gone = makeObject(radius2.get(), glm::vec3(1.0f));
    // The doomed model gets a second instance with another mesh, so removal has to reach more than
    // one mesh node.
    model(gone).addMeshInstance(radius10.get(), nullptr);
    const MeshInstance* keptInstance = model(kept).getMeshInstance(0);
    ASSERT_TRUE(Engine::destroyEntity(gone));
    scene->updateFrame(0.016); // removal happens at the end of the frame

    std::vector<const MeshInstance*> remaining;
    // The entries are collected across the whole stage, so the check does not depend on whether
    // emptied nodes stay in the graph.
    for (const auto& shaderNode : scene->renderGraph(0))
        for (const auto& materialNode : shaderNode->materialNodes)
            for (const auto& meshNode : materialNode->meshNodes)
                remaining.insert(remaining.end(), meshNode->instances.begin(), meshNode->instances.end());
    ASSERT_EQ(remaining.size(), 1u);
    // The pointer was taken before the removal: the surviving instance must keep its address,
    // because the graph stores raw pointers.
    EXPECT_EQ(remaining[0], keptInstance);
}

TEST_F(ComponentModelTest, HandlesResolveToTheirObjects) {
    auto* mesh = new Mesh("Handled", 2.0f, 2.0f);
    // The mesh is handed over to the resource manager here, so the test does not delete it.
    const Engine::Handle meshHandle = resources->addResource(mesh, Engine::ResourceType::Mesh);
    auto& object = objects.emplace_back(std::make_unique<EntityWrapper>(*scene));
    Entity e = object->entity();
    ASSERT_NE(Engine::addComponent<ComponentModel>(e, meshHandle, Engine::Handle()), nullptr);
    EXPECT_EQ(model(e).getMeshInstance(0)->mesh(), mesh);
    EXPECT_EQ(model(e).getMeshInstance(0)->material(), nullptr);
    EXPECT_EQ(model(e).getMeshInstance(0)->owner(), e);
}

TEST_F(ComponentModelTest, CullingCases) {
    makeCamera();
    struct Case {
        const char* name;
        Mesh* mesh;
        glm::vec3 position;
        bool withBody;
        bool visible;
        bool expected;
    };
    // With 60 degrees and aspect 1 the half width at depth 20 is about 11.5. The sphere at x = -20
    // therefore lies about 7.3 outside the left plane, less than its radius of 10, and is kept;
    // the one at x = 500 is far beyond reach.
    const std::array<Case, 7> cases = {{
        {"in front", radius2.get(), {0, 0, -20}, true, true, true},
        {"behind", radius2.get(), {0, 0, 20}, true, true, false},
        {"far to the side", radius2.get(), {500, 0, -20}, true, true, false},
        {"crossing the left plane", radius10.get(), {-20, 0, -20}, true, true, true},
        {"hidden by the game", radius2.get(), {0, 0, -20}, true, false, false},
        {"no body", radius2.get(), {0, 0, -20}, false, true, false},
        {"zero radius", empty.get(), {0, 0, -20}, true, true, false},
    }};
    std::vector<Entity> entities;
    for (const Case& c : cases) {
        entities.push_back(makeObject(c.mesh, c.position, c.withBody));
        model(entities.back()).getMeshInstance(0)->visible = c.visible;
    }
    // Stale flags must be overwritten either way.
    for (const Entity& e : entities) model(e).getMeshInstance(0)->passedRenderCheck = true;
    cull();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(passed(entities[i]), cases[i].expected);
    }
    // The same on the worker pool.
    Engine::epriv::ThreadManager workers(2);
    // Each flag is inverted before the second run, so a result left over from the serial run would
    // be wrong in every case.
    for (const Entity& e : entities) model(e).getMeshInstance(0)->passedRenderCheck = !passed(e);
    cull();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(std::string("parallel: ") + cases[i].name);
        EXPECT_EQ(passed(entities[i]), cases[i].expected);
    }
}

TEST_F(ComponentModelTest, DrawDistanceIsElevenHundredRadii) {
    // The default far plane of 100000 lies well beyond the distances used here, so only the draw
    // distance can reject the object.
    makeCamera();
    const Entity e = makeObject(radius10.get(), glm::vec3(0.0f, 0.0f, -20.0f));
    struct Case {
        float cameraZ;
        bool expected;
    };
    // Centre at z = -20; the camera behind it at z = -20 + d looks down -Z.
    for (const Case& c : {Case{-20.0f + 10999.0f, true}, Case{-20.0f + 11000.0f, true}, Case{-20.0f + 11001.0f, false}}) {
        SCOPED_TRACE(c.cameraZ);
        moveCamera(glm::vec3(0.0f, 0.0f, c.cameraZ));
        cull();
        EXPECT_EQ(passed(e), c.expected);
    }
}

TEST_F(ComponentModelTest, EveryInstanceUsesTheWholeModelsRadius) {
    makeCamera();
    const Entity e = makeObject(radius10.get(), glm::vec3(0.0f, 0.0f, -30.0f));
    const std::uint32_t second = model(e).addMeshInstance(radius2.get(), nullptr);
    // Well outside on its own radius of 2, but within reach of the model's radius.
    MeshInstance* far = model(e).getMeshInstance(second);
    // The offset is relative to the body at z = -30, where the half width is about 17.3. The
    // instance lies about 15 outside the left plane: too far for a radius of 2, but within the
    // model's radius of 35 + 2 = 37.
    far->position = glm::vec3(-35.0f, 0.0f, 0.0f);
    far->updateModelMatrix();
    model(e).calculateRadius();
    EXPECT_FLOAT_EQ(model(e).radius(), 37.0f);
    cull();
    EXPECT_TRUE(passed(e, 0));
    EXPECT_TRUE(passed(e, 1));
}

TEST_F(ComponentModelTest, InstancesAnimateByTheStepTheModelSystemWasGiven) {
    // A fixed-step run gives every update the fixed step: animations must follow it, with or
    // without a camera, and not any measured frame time.
    const Entity e = makeObject(radius2.get(), glm::vec3(0.0f, 0.0f, -20.0f));
    // This first run has no active camera, so the step has to be stored before or apart from the
    // culling. Both steps are exact binary fractions, which allows an exact comparison.
    cull(0.25);
    EXPECT_EQ(model(e).getMeshInstance(0)->frameStep, 0.25);
    makeCamera();
    cull(0.125);
    EXPECT_EQ(model(e).getMeshInstance(0)->frameStep, 0.125);
}

TEST_F(ComponentModelTest, WithoutActiveCameraNothingPasses) {
    const Entity e = makeObject(radius2.get(), glm::vec3(0.0f, 0.0f, -20.0f));
    // The flag starts as true, so the update must actively clear it; returning early without a
    // camera would leave the instance marked for drawing.
    model(e).getMeshInstance(0)->passedRenderCheck = true;
    cull();
    EXPECT_FALSE(passed(e));
}

} // namespace
