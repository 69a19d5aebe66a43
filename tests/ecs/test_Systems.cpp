/*
 * Checks when a scene's component systems are told about new entities, new components, scene
 * changes and frame updates. Most tests swap three engine systems for recording ones that append
 * lines to one shared log, then drive the scene and compare the log with the expected order. The
 * recorders go in before the action under test, and the log is usually cleared after the setup so
 * that only that action's lines remain. The first two tests need no scene: they look at which
 * functor a system's creation info holds.
 */
#include "EcsTestSupport.h"

#include "ecs/ComponentBody.h"
#include "ecs/ComponentCamera.h"
#include "ecs/ComponentLogic.h"
#include "ecs/ComponentModel.h"
#include "ecs/ComponentName.h"
#include "ecs/EntityWrapper.h"
#include "support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Engine;
using Engine::test::recordingSystem;

TEST(ECSSystemCI, StartsWithEveryFunctorSetToDoNothing) {
    epriv::ECSSystemCI ci;
    EXPECT_TRUE(ci.onUpdate.functor);
    EXPECT_TRUE(ci.onComponentAddedToEntity.functor);
    EXPECT_TRUE(ci.onEntityAddedToScene.functor);
    EXPECT_TRUE(ci.onSceneEntered.functor);
    EXPECT_TRUE(ci.onSceneLeft.functor);
    // target gives null unless the stored callable has exactly the named type, so this tells the
    // default functor from another one, which a plain truth test cannot do.
    EXPECT_NE(ci.onUpdate.functor.target<epriv::FunctorUpdateEmpty>(), nullptr);
    EXPECT_NE(ci.onSceneLeft.functor.target<epriv::FunctorSceneEmpty>(), nullptr);
}

TEST(ECSSystemCI, EngineSystemsInstallTheirNamedFunctors) {
    // The system is a temporary, so the pointer from target is compared with null in the same
    // expression and must not be kept.
    EXPECT_NE(epriv::ComponentBody_System().onUpdate.functor.target<epriv::ComponentBody_UpdateFunction>(), nullptr);
    EXPECT_NE(epriv::ComponentBody_System().onSceneEntered.functor.target<epriv::ComponentBody_SceneEnteredFunction>(),
              nullptr);
    EXPECT_NE(epriv::ComponentCamera_System().onUpdate.functor.target<epriv::ComponentCamera_UpdateFunction>(), nullptr);
    EXPECT_NE(epriv::ComponentModel_System()
                  .onEntityAddedToScene.functor.target<epriv::ComponentModel_EntityAddedToSceneFunction>(),
              nullptr);
    EXPECT_NE(epriv::ComponentLogic2_System().onUpdate.functor.target<epriv::ComponentLogic2_UpdateFunction>(), nullptr);
    EXPECT_NE(epriv::ComponentName_System().onUpdate.functor.target<epriv::ComponentName_UpdateFunction>(), nullptr);
}

namespace {

// A scene that writes its own hook into the shared log.
struct LoggingScene : Scene {
    LoggingScene(const std::string& name, std::vector<std::string>& log) : Scene(name), log(log) {}
    void update(const double&) override { log.push_back("scene update " + name()); }
    std::vector<std::string>& log;
};

class SystemOrder : public test::SceneFixture {
protected:
    // Replaces three systems of `scene` with recording ones, at ids 0, 3 and 7.
    void record(Scene& scene) {
        scene.ecs().registerComponentType<ComponentLogic>(recordingSystem("logic", log));
        scene.ecs().registerComponentType<ComponentCamera>(recordingSystem("camera", log));
        scene.ecs().registerComponentType<ComponentName>(recordingSystem("name", log));
    }
    // Shared by the three recorders and the scene's own hook, so their order relative to one
    // another can be read from a single list.
    std::vector<std::string> log;
};

} // namespace

TEST_F(SystemOrder, FrameRunsNotificationsHookSystemsThenRemoval) {
    auto* scene = new LoggingScene("A", log);
    record(*scene);
    EntityWrapper first(*scene), second(*scene);
    second.addComponent<ComponentName>("n");
    // Adding the component has already written a line; clearing leaves only what the frame writes.
    log.clear();
    // Destroying an entity before the frame does not cancel its announcement: entity 2 still
    // appears in the "added 2" lines below.
    destroyEntity(second.entity());
    scene->updateFrame(0.5);
    // Announcements go type by type and, within a type, entity by entity, so both logic lines come
    // before the first camera line.
    const std::vector<std::string> expected = {
        "logic added 1",  "logic added 2",  "camera added 1", "camera added 2", "name added 1", "name added 2",
        "scene update A", "logic update A", "camera update A", "name update A",
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(second.getComponent<ComponentName>(), nullptr) << "removed after the systems ran";
}

TEST_F(SystemOrder, EntityCreatedDuringAFrameIsAnnouncedAtTheStartOfTheNext) {
    auto* scene = new LoggingScene("A", log);
    record(*scene);
    scene->updateFrame(0.0);
    log.clear();
    // Created from inside a logic function during frame N.
    std::unique_ptr<EntityWrapper> created;
    EntityWrapper spawner(*scene);
    spawner.addComponent<ComponentLogic>([&](ComponentLogic&, const float&) {
        // The logic function runs in later frames too; the check keeps it from replacing the
        // entity, which would destroy the one being followed.
        if (!created) created = std::make_unique<EntityWrapper>(*scene);
    });
    scene->ecs().registerComponentType<ComponentLogic>(epriv::ComponentLogic_System()); // run it for real
    scene->updateFrame(0.0);
    ASSERT_TRUE(created);
    // Announcements come before the systems in a frame, and this entity was made while the logic
    // system ran, so it has to wait.
    EXPECT_EQ(std::count(log.begin(), log.end(), "camera added 2"), 0) << "not in the frame it was made";
    log.clear();
    scene->updateFrame(0.0);
    ASSERT_GE(log.size(), 2u);
    // The logic recorder was replaced above and writes nothing more, so camera, the next type,
    // gives the first line.
    EXPECT_EQ(log[0], "camera added 2");
    EXPECT_EQ(log[1], "name added 2");
    // The log is not cleared before this frame, so a count of one covers both frames and shows
    // that nothing is announced twice.
    scene->updateFrame(0.0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "name added 2"), 1) << "announced once";
}

TEST_F(SystemOrder, SceneChangesNotifyLeftThenEnteredInTypeOrder) {
    Scene& a = makeScene("A");
    Scene& b = makeScene("B");
    record(a);
    record(b);
    test::CaptureStdout out;
    scenes.setCurrentScene(&a);
    EXPECT_EQ(log, (std::vector<std::string>{"logic entered A", "camera entered A", "name entered A"}));
    log.clear();
    // Changes scene once by pointer and once by name. In both cases the old scene's three "left"
    // lines come before the new scene's first "entered" line.
    scenes.setCurrentScene(&b);
    scenes.setCurrentScene("A");
    const std::vector<std::string> expected = {
        "logic left A",  "camera left A",  "name left A",  "logic entered B", "camera entered B", "name entered B",
        "logic left B",  "camera left B",  "name left B",  "logic entered A", "camera entered A", "name entered A",
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(out.text(), "---- Initial scene set to: A\n"
                          "---- Scene Change started (A) to (B) ----\n"
                          "-------- Scene Change ended --------\n"
                          "---- Scene Change started (B) to (A) ----\n"
                          "-------- Scene Change ended --------\n");
}

TEST_F(SystemOrder, SettingTheCurrentSceneAgainOnlyAnnouncesTheEvent) {
    Scene& a = makeScene("A");
    record(a);
    scenes.setCurrentScene(&a);
    int announced = 0;
    // Created after the first setCurrentScene, so the count covers only the repeated call. The
    // destructor undoes the registration before this local observer is gone.
    struct Counter : EventObserver {
        explicit Counter(int& n) : n(n) { registerEvent(EventType::SceneChanged); }
        ~Counter() override { unregisterEvent(EventType::SceneChanged); }
        void onEvent(const Event&) override { ++n; }
        int& n;
    } counter(announced);
    log.clear();
    test::CaptureStdout out;
    scenes.setCurrentScene(&a);
    EXPECT_EQ(announced, 1);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(out.text(), "");
}

TEST_F(SystemOrder, UnknownSceneNameKeepsTheCurrentSceneAndNotifiesNoSystem) {
    Scene& a = makeScene("A");
    record(a);
    scenes.setCurrentScene(&a);
    log.clear();
    test::CaptureStdout out;
    scenes.setCurrentScene("Nowhere");
    EXPECT_EQ(scenes.getCurrentScene(), &a);
    EXPECT_TRUE(log.empty());
    const std::string text = out.text();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
}

TEST_F(SystemOrder, AddingAComponentTellsItsSystemOnce) {
    Scene& a = makeScene("A");
    record(a);
    EntityWrapper w(a);
    w.addComponent<ComponentName>("one");
    w.addComponent<ComponentName>("two");
    EXPECT_EQ(std::count(log.begin(), log.end(), "name component 1"), 1);
}

// A notification that creates an entity does not disturb the list being announced; the new
// entity is announced in the next frame.
TEST_F(SystemOrder, EntityCreatedByANotificationIsAnnouncedNextFrame) {
    Scene& a = makeScene("A");
    record(a);
    epriv::ECSSystemCI spawning = recordingSystem("logic", log);
    bool spawned = false;
    spawning.setOnEntityAddedToSceneFunction([&](void*, Entity& e, Scene& s) {
        log.push_back("logic added " + std::to_string(e.ID));
        // This callback runs again for the spawned entities in the next frame; without the flag,
        // each of them would create 32 more.
        if (!spawned) {
            spawned = true;
            // The first entity has id 1, so these get ids 2 to 33, and the final check looks for
            // the last of them.
            for (int k = 0; k < 32; ++k) s.ecs().createEntity(s);
        }
    });
    a.ecs().registerComponentType<ComponentLogic>(spawning);
    a.ecs().createEntity(a);
    a.updateFrame(0.0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "name added 1"), 1);
    // The name system is told after the logic system that spawned the entities, so they would show
    // up here if they joined the list being announced.
    EXPECT_EQ(std::count(log.begin(), log.end(), "name added 2"), 0);
    log.clear();
    a.updateFrame(0.0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "name added 33"), 1);
}
