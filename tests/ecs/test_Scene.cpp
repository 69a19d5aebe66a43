/*
 * Checks what a scene sets up, owns and refuses: its ID, its place in the scene list, its skybox,
 * its render graphs and the moving of its bodies around a chosen entity. A scene made with new
 * joins the scene list, which owns it from then on, so the tests don't delete it. IDs count from 1
 * in order of construction and end at 127, the largest that an entity handle can hold.
 */
#include "EcsTestSupport.h"

#include "ecs/ComponentBody.h"
#include "ecs/ComponentName.h"
#include "ecs/EntityWrapper.h"
#include "render/Skybox.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace Engine;

namespace {
// Stand-ins for the render graph keys: only their addresses matter.
template <class T> T* fake(std::uintptr_t n) { return reinterpret_cast<T*>(n * 16); }

// Counts its own destruction through a reference, so the test can read the number after the skybox
// is gone. The counter has to outlive every skybox that refers to it.
struct CountingSkybox : Skybox {
    explicit CountingSkybox(int& deleted) : deleted(deleted) {}
    ~CountingSkybox() override { ++deleted; }
    int& deleted;
};
} // namespace

using SceneTest = test::SceneFixture;

TEST_F(SceneTest, IdsFollowConstructionOrder) {
    Scene& first = makeScene("first");
    Scene& second = makeScene("second");
    EXPECT_EQ(first.id(), 1u);
    EXPECT_EQ(second.id(), 2u);
    // IDs start at 1 and list positions at 0, so the scene with ID n stands at position n - 1.
    EXPECT_EQ(scenes.scenes()[0].get(), &first);
    EXPECT_EQ(scenes.getSceneByID(2), &second);
}

TEST_F(SceneTest, SceneBeyondTheIdsAnEntityCanNameIsRefused) {
    // Entities keep 7 bits of the scene id: scene 128 would read the components of scene 0 and
    // scene 129 those of scene 1.
    Scene& first = makeScene("scene1");
    // This entity and lastObject below both have slot ID 1 and differ only in the scene. The null
    // name of lastObject shows that scene 127 isn't mistaken for scene 1.
    EntityWrapper firstObject(first);
    firstObject.addComponent<ComponentName>("in scene 1");
    for (int n = 2; n <= 127; ++n) makeScene("scene" + std::to_string(n));
    Scene& last = *scenes.getSceneByID(127);
    EntityWrapper lastObject(last);
    EXPECT_EQ(lastObject.entity().sceneID, 127u);
    EXPECT_EQ(lastObject.getComponent<ComponentName>(), nullptr);

    for (const char* name : {"scene128", "scene129"}) {
        SCOPED_TRACE(name);
        try {
            // When the constructor throws, the language frees the storage again, so nothing leaks.
            // The scene must also not have joined the list, which the size and name checks after
            // the catch confirm.
            new Scene(name);
            ADD_FAILURE() << "a scene beyond id 127 was accepted";
        } catch (const std::length_error& e) {
            // The message has to name both the refused scene and the limit, so that whoever reads
            // it can tell which scene was one too many.
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("127"), std::string::npos) << e.what();
        }
        EXPECT_EQ(scenes.scenes().size(), 127u);
        EXPECT_EQ(scenes.getScene(name), nullptr);
    }
    EXPECT_EQ(firstObject.getComponent<ComponentName>()->name(), "in scene 1");
}

TEST_F(SceneTest, NewSceneStartsEmptyWithOnePoolAndSystemPerType) {
    Scene& scene = makeScene("fresh");
    EXPECT_EQ(scene.name(), "fresh");
    EXPECT_EQ(scene.skybox(), nullptr);
    EXPECT_EQ(scene.getActiveCamera(), nullptr);
    EXPECT_EQ(scene.getBackgroundColor(), glm::vec3(0.0f));
    for (unsigned stage = 0; stage < Scene::RENDER_STAGE_COUNT; ++stage) EXPECT_TRUE(scene.renderGraph(stage).empty());
    // Stages run from 0 to 3. Reading a stage beyond them throws, whereas adding to one is
    // silently ignored, as the render graph test below shows with stage 9.
    EXPECT_THROW((void)scene.renderGraph(4), std::out_of_range);
    EXPECT_TRUE(scene.sunLights().empty() && scene.directionalLights().empty() && scene.pointLights().empty() &&
                scene.spotLights().empty() && scene.rodLights().empty());
    ASSERT_EQ(scene.ecs().componentPoolCount(), 8u);
    // Component type IDs are dense and start at 0, so the eight types fill positions 0 to 7, with
    // both a pool and a system at each one.
    for (std::size_t id = 0; id < 8; ++id) {
        EXPECT_NE(scene.ecs().componentPoolAt(id), nullptr) << id;
        EXPECT_NE(scene.ecs().systemAt(id), nullptr) << id;
    }
    const auto& observers = events.observersOf(EventType::SceneChanged);
    // The scene registers itself as an observer exactly once; a second registration would deliver
    // each change to it twice.
    EXPECT_EQ(std::count(observers.begin(), observers.end(), &scene), 1);
}

TEST_F(SceneTest, SkyboxIsOwnedAndDeletedWithTheScene) {
    // Declared outside the block, because the second skybox is destroyed only when the block ends
    // and still writes to it then.
    int deleted = 0;
    {
        epriv::EventManager localEvents;
        ResourceManager localResources;
        // The new scene joins this local list. Locals are destroyed in reverse order, so the list
        // and its scene go first, while the resource and event managers still exist.
        SceneManager localScenes;
        Scene& scene = *new Scene("sky");
        scene.setSkybox(std::make_unique<CountingSkybox>(deleted));
        scene.setSkybox(std::make_unique<CountingSkybox>(deleted));
        EXPECT_EQ(deleted, 1) << "replacing deletes the previous one";
    }
    EXPECT_EQ(deleted, 2);
}

TEST_F(SceneTest, RenderGraphSharesNodesAndNeverDuplicatesAnInstance) {
    Scene& scene = makeScene("graph");
    auto* program = fake<ShaderP>(1);
    auto* material = fake<Material>(2);
    auto* mesh = fake<Mesh>(3);
    auto* a = fake<MeshInstance>(4);
    auto* b = fake<MeshInstance>(5);
    scene.addToRenderGraph(0, program, material, mesh, a);
    scene.addToRenderGraph(0, program, material, mesh, b);
    scene.addToRenderGraph(0, program, material, mesh, a);
    // A reference, not a copy, so the checks further down see the branches added after this line.
    const auto& graph = scene.renderGraph(0);
    ASSERT_EQ(graph.size(), 1u);
    ASSERT_EQ(graph[0]->materialNodes.size(), 1u);
    ASSERT_EQ(graph[0]->materialNodes[0]->meshNodes.size(), 1u);
    EXPECT_EQ(graph[0]->materialNodes[0]->meshNodes[0]->instances, (std::vector<MeshInstance*>{a, b}));

    // A different key at each level opens a new branch, in insertion order; other stages are
    // untouched and a stage beyond 3 is ignored.
    scene.addToRenderGraph(0, program, material, fake<Mesh>(6), a);
    scene.addToRenderGraph(0, program, fake<Material>(7), mesh, a);
    scene.addToRenderGraph(0, fake<ShaderP>(8), material, mesh, a);
    scene.addToRenderGraph(9, program, material, mesh, a);
    // The three adds opened one branch each: mesh 6 under the first material, material 7 under the
    // first program, and program 8 at the top. Instance a now appears in four mesh nodes, since
    // duplicates are refused only within one node.
    EXPECT_EQ(graph.size(), 2u);
    EXPECT_EQ(graph[1]->program, fake<ShaderP>(8));
    EXPECT_EQ(graph[0]->materialNodes.size(), 2u);
    EXPECT_EQ(graph[0]->materialNodes[0]->meshNodes.size(), 2u);
    EXPECT_TRUE(scene.renderGraph(1).empty());
}

TEST_F(SceneTest, CenterSceneToObjectKeepsTheCentreAtTheOrigin) {
    Scene& scene = makeScene("center");
    EntityWrapper ship(scene), rock(scene), label(scene);
    ship.addComponent<ComponentBody>()->setPosition(10, 0, 0);
    rock.addComponent<ComponentBody>()->setPosition(12, 1, 0);
    label.addComponent<ComponentName>("no body");
    // Subtracts the ship's position from every body: (10, 0, 0) becomes the origin and (12, 1, 0)
    // becomes (2, 1, 0), which keeps their distance. The label has no body and must be passed over
    // without being given one.
    scene.centerSceneToObject(ship.entity());
    EXPECT_EQ(ship.getComponent<ComponentBody>()->position(), glm::vec3(0, 0, 0));
    EXPECT_EQ(rock.getComponent<ComponentBody>()->position(), glm::vec3(2, 1, 0));
    EXPECT_EQ(label.getComponent<ComponentBody>(), nullptr);
    EXPECT_EQ(label.getComponent<ComponentName>()->name(), "no body");
}

TEST_F(SceneTest, CenteringOnAnEntityWithoutABodyChangesNothing) {
    Scene& scene = makeScene("center");
    EntityWrapper plain(scene), rock(scene);
    rock.addComponent<ComponentBody>()->setPosition(3, 4, 5);
    // Without a body there is no position to subtract, so the call must leave the other bodies
    // where they are.
    scene.centerSceneToObject(plain.entity());
    EXPECT_EQ(rock.getComponent<ComponentBody>()->position(), glm::vec3(3, 4, 5));
}

// Names need not be unique. A lookup by name returns the earliest scene in the list, so the later
// twin can be reached only by pointer or ID.
TEST_F(SceneTest, TwoScenesWithOneNamePickTheFirstByName) {
    Scene& first = makeScene("twin");
    makeScene("twin");
    scenes.setCurrentScene("twin");
    EXPECT_EQ(scenes.getCurrentScene(), &first);
}
