/*
 * Checks how component systems are run: how an array is cut into chunks and shared between the
 * workers and the calling thread, which functors a system description holds, and in what order
 * frames and scene changes call them. The parallel tests count visits with atomics and compare
 * them with chunkRange and parallelChunkCount. The ordering tests replace three systems of a scene
 * with recording ones that append to one log, so an expected order is a list of strings. They
 * clear that log after their setup, since adding components and entering a scene write to it too.
 */
#include "EcsTestSupport.h"

#include "core/ThreadManager.h"
#include "ecs/ComponentBody.h"
#include "ecs/ComponentCamera.h"
#include "ecs/ComponentLogic.h"
#include "ecs/ComponentModel.h"
#include "ecs/ComponentName.h"
#include "ecs/EntityWrapper.h"
#include "ecs/ParallelUpdate.h"
#include "support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <stdexcept>
#include <thread>

using namespace Engine;
using Engine::test::recordingSystem;
using Chunks = std::vector<std::vector<std::uint32_t>>;

TEST(ChunkRange, ConsecutiveChunksWhoseFirstOnesTakeTheRemainder) {
    struct Case {
        const char* name;
        std::size_t size;
        std::size_t chunks;
        Chunks expected;
    };
    // For 10 bodies in 4 chunks, 10 / 4 is 2 with remainder 2, so the first two chunks take 3
    // indices and the other two take 2.
    const Case cases[] = {
        {"4 chunks, 10 bodies", 10, 4, {{0, 1, 2}, {3, 4, 5}, {6, 7}, {8, 9}}},
        {"3 chunks, 3 cameras", 3, 3, {{0}, {1}, {2}}},
        {"1 chunk", 3, 1, {{0, 1, 2}}},
        {"2 chunks, even", 4, 2, {{0, 1}, {2, 3}}},
        {"2 chunks, odd", 5, 2, {{0, 1, 2}, {3, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Chunks split;
        for (std::size_t j = 0; j < c.chunks; ++j) {
            const epriv::IndexRange range = epriv::chunkRange(c.size, c.chunks, j);
            // Lists the indices themselves, so a gap or an overlap between neighbouring chunks
            // would show, not just a wrong size.
            split.emplace_back(range.begin(), range.end());
        }
        EXPECT_EQ(split, c.expected);
    }
}

TEST(ChunkRange, ChunkCountFollowsTheSizeAndTheThreads) {
    struct Case {
        const char* name;
        std::size_t size;
        unsigned workers;
        std::size_t expected;
    };
    const std::size_t least = epriv::PARALLEL_CHUNK_MIN_COMPONENTS;
    const std::size_t perThread = epriv::PARALLEL_CHUNKS_PER_THREAD;
    // The count is the size divided by the least chunk size, rounded down so that no chunk falls
    // below it: five and a half times the least gives 5. A non-empty array gets at least one
    // chunk, and the upper limit is perThread for each worker plus the same for the caller, so 2
    // workers give 3 * perThread.
    const Case cases[] = {
        {"nothing to split", 0, 2, 0},
        {"fewer than one chunk's worth", 10, 2, 1},
        {"chunks of at least the least size", 5 * least + least / 2, 8, 5},
        {"at most so many per worker and the caller", 100 * least, 2, 3 * perThread},
        {"one worker and the caller", 100 * least, 1, 2 * perThread},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(epriv::parallelChunkCount(c.size, c.workers), c.expected);
    }
}

TEST(ParallelUpdate, EveryComponentIsVisitedOnce) {
    epriv::ThreadManager pool(2);
    std::vector<int> values(100 * epriv::PARALLEL_CHUNK_MIN_COMPONENTS + 7, 0);
    std::atomic<std::size_t> chunks{0};
    std::atomic<std::size_t> visited{0};
    // Passed after the functor, this reaches every chunk by reference. As values start at 0, an
    // element that was skipped would stay 0 and one visited twice would be 6.
    int scale = 3;
    epriv::updateInParallel(
        pool, std::span<int>(values),
        [&](epriv::IndexRange indices, std::span<int> v, int& factor) {
            ++chunks;
            // Needs no lock, because chunks do not overlap and each element has one writer. The
            // two counters are shared by all chunks and therefore atomic.
            for (std::uint32_t i : indices) v[i] += factor;
            visited += indices.size();
        },
        scale);
    EXPECT_EQ(chunks.load(), epriv::parallelChunkCount(values.size(), 2));
    EXPECT_EQ(visited.load(), values.size());
    EXPECT_EQ(std::count(values.begin(), values.end(), 3), static_cast<long>(values.size()));
    // No job of the update may be left in the pool once the call has returned.
    EXPECT_EQ(pool.getPendingJobCount(), 0u);
}

TEST(ParallelUpdate, BusyWorkersNeitherHoldUpTheUpdateNorHaveTheirCallbacksRun) {
    // A model import on each worker: the calling thread must take every chunk itself instead of
    // waiting for them, and must not run their completion callbacks (GPU uploads) in the middle of
    // the system update.
    epriv::ThreadManager pool(2);
    std::promise<void> release;
    // Shared, so that both import jobs can hold a copy and a single set_value releases them
    // together.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> importsRunning{0};
    int callbacksRan = 0;
    for (int k = 0; k < 2; ++k)
        pool.addJobWithPostCallback(
            [released, &importsRunning] {
                ++importsRunning;
                // The wait is bounded so that an update which did wait for the workers would fail
                // the checks below or finish late, but not hang the test.
                released.wait_for(std::chrono::seconds(5));
            },
            [&] { ++callbacksRan; });
    while (importsRunning.load() < 2) std::this_thread::yield();
    std::vector<int> values(epriv::PARALLEL_UPDATE_MIN_COMPONENTS, 0);
    const auto mainThread = std::this_thread::get_id();
    std::atomic<int> offMain{0};
    epriv::updateInParallel(pool, std::span<int>(values), [&](epriv::IndexRange indices, std::span<int> v) {
        if (std::this_thread::get_id() != mainThread) ++offMain;
        for (std::uint32_t i : indices) v[i] = 1;
    });
    EXPECT_EQ(std::count(values.begin(), values.end(), 1), static_cast<long>(values.size()));
    EXPECT_EQ(offMain.load(), 0) << "a chunk ran on a worker that was busy with an import";
    EXPECT_EQ(callbacksRan, 0) << "the update ran an import's callback";
    // Both imports still count as pending, and the update has left no job of its own in the count.
    EXPECT_EQ(pool.getPendingJobCount(), 2u);
    // Must come before waitForAll, which would otherwise sit out the jobs' five-second timeout.
    release.set_value();
    pool.waitForAll();
    EXPECT_EQ(callbacksRan, 2);
}

TEST(ParallelUpdate, AChunksExceptionReachesTheCallerAfterEveryChunkHasRun) {
    epriv::ThreadManager pool(2);
    std::vector<int> values(8 * epriv::PARALLEL_CHUNK_MIN_COMPONENTS, 0);
    std::atomic<std::size_t> visited{0};
    EXPECT_THROW(epriv::updateInParallel(pool, std::span<int>(values),
                                         [&](epriv::IndexRange indices, std::span<int>) {
                                             // Only the first chunk starts at index 0, so exactly
                                             // one chunk throws, whichever thread runs it.
                                             if (indices.front() == 0) throw std::runtime_error("chunk failed");
                                             visited += indices.size();
                                         }),
                 std::runtime_error);
    // The first chunks may be one element larger than the rest, so the size of the failed one is
    // taken from the same functions the update is measured by. All other elements must have been
    // visited by the time the exception arrives.
    const std::size_t first = epriv::chunkRange(values.size(), epriv::parallelChunkCount(values.size(), 2), 0).size();
    EXPECT_EQ(visited.load(), values.size() - first);
    // The pool serves the next update as usual.
    epriv::updateInParallel(pool, std::span<int>(values), [](epriv::IndexRange indices, std::span<int> v) {
        for (std::uint32_t i : indices) v[i] = 2;
    });
    EXPECT_EQ(std::count(values.begin(), values.end(), 2), static_cast<long>(values.size()));
}

TEST(ECSSystemCI, StartsWithEveryFunctorSetToDoNothing) {
    epriv::ECSSystemCI ci;
    // An empty functor would throw when called, so a system that sets only some of its functions
    // relies on all of them being filled.
    EXPECT_TRUE(ci.onUpdate.functor);
    EXPECT_TRUE(ci.onComponentAddedToEntity.functor);
    EXPECT_TRUE(ci.onEntityAddedToScene.functor);
    EXPECT_TRUE(ci.onSceneEntered.functor);
    EXPECT_TRUE(ci.onSceneLeft.functor);
    // target returns a pointer only if the functor holds exactly this type, so this tells the
    // do-nothing default from any other callable.
    EXPECT_NE(ci.onUpdate.functor.target<epriv::FunctorUpdateEmpty>(), nullptr);
    EXPECT_NE(ci.onSceneLeft.functor.target<epriv::FunctorSceneEmpty>(), nullptr);
}

TEST(ECSSystemCI, EngineSystemsInstallTheirNamedFunctors) {
    // Naming the stored type catches a system that was wired to another system's function or left
    // at its default, which a plain check for a non-empty functor would miss.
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
    // Refers to the same list the recording systems write to, so the place of the hook among their
    // calls can be read from one sequence.
    std::vector<std::string>& log;
};

class SystemOrder : public test::SceneFixture {
protected:
    // Replaces three systems of `scene` with recording ones, at ids 0, 3 and 7.
    void record(Scene& scene) {
        // Registering a type again replaces its system. Tests below use this to put the real logic
        // system, or one that spawns entities, in place of the recorder.
        scene.ecs().registerComponentType<ComponentLogic>(recordingSystem("logic", log));
        scene.ecs().registerComponentType<ComponentCamera>(recordingSystem("camera", log));
        scene.ecs().registerComponentType<ComponentName>(recordingSystem("name", log));
    }
    std::vector<std::string> log;
};

} // namespace

TEST_F(SystemOrder, FrameRunsNotificationsHookSystemsThenRemoval) {
    auto* scene = new LoggingScene("A", log);
    record(*scene);
    EntityWrapper first(*scene), second(*scene);
    second.addComponent<ComponentName>("n");
    // Drops what adding the name component logged, so the frame's own calls start the list.
    log.clear();
    // Only marks the entity: the frame still announces entity 2 to every system and removes its
    // components at the end.
    destroyEntity(second.entity());
    scene->updateFrame(0.5);
    // Notifications go system by system, not entity by entity: logic hears of both entities before
    // camera hears of the first.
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
        // The logic function runs in every frame, so the check keeps it to a single new entity,
        // which gets ID 2 after the spawner's 1.
        if (!created) created = std::make_unique<EntityWrapper>(*scene);
    });
    // record put a recorder in place of the logic system, and a recorder would not call the
    // spawner's function.
    scene->ecs().registerComponentType<ComponentLogic>(epriv::ComponentLogic_System()); // run it for real
    scene->updateFrame(0.0);
    ASSERT_TRUE(created);
    EXPECT_EQ(std::count(log.begin(), log.end(), "camera added 2"), 0) << "not in the frame it was made";
    log.clear();
    scene->updateFrame(0.0);
    ASSERT_GE(log.size(), 2u);
    // The first entry is camera's because the real logic system writes nothing to the log.
    EXPECT_EQ(log[0], "camera added 2");
    EXPECT_EQ(log[1], "name added 2");
    scene->updateFrame(0.0);
    // The log was not cleared before this frame, so a count of 1 covers both frames.
    EXPECT_EQ(std::count(log.begin(), log.end(), "name added 2"), 1) << "announced once";
}

TEST_F(SystemOrder, SceneChangesNotifyLeftThenEnteredInTypeOrder) {
    Scene& a = makeScene("A");
    Scene& b = makeScene("B");
    record(a);
    record(b);
    test::CaptureStdout out;
    scenes.setCurrentScene(&a);
    // There was no scene to leave, so the first selection logs only entries for entering.
    EXPECT_EQ(log, (std::vector<std::string>{"logic entered A", "camera entered A", "name entered A"}));
    log.clear();
    scenes.setCurrentScene(&b);
    // Selecting by name gives the same notifications as selecting by pointer. In both changes all
    // systems leave the old scene before the first one enters the new.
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
    // Made after the first selection, so it counts just the second. It unregisters when the test
    // body ends, while the fixture and its event manager still exist.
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
    // Exactly one line must be printed; its wording is left open here.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
}

TEST_F(SystemOrder, AddingAComponentTellsItsSystemOnce) {
    Scene& a = makeScene("A");
    record(a);
    EntityWrapper w(a);
    w.addComponent<ComponentName>("one");
    w.addComponent<ComponentName>("two");
    // The log was not cleared between the two adds, so a notification for the second, on an entity
    // that already has a name component, would make this 2.
    EXPECT_EQ(std::count(log.begin(), log.end(), "name component 1"), 1);
}

// A notification that creates an entity does not disturb the list being announced; the new
// entity is announced in the next frame.
TEST_F(SystemOrder, EntityCreatedByANotificationIsAnnouncedNextFrame) {
    Scene& a = makeScene("A");
    record(a);
    // Starts as a full recorder and replaces one callback, which writes the same log entry before
    // it creates anything.
    epriv::ECSSystemCI spawning = recordingSystem("logic", log);
    bool spawned = false;
    spawning.setOnEntityAddedToSceneFunction([&](void*, Entity& e, Scene& s) {
        log.push_back("logic added " + std::to_string(e.ID));
        // Without this check every spawned entity would create 32 more when its own turn came.
        if (!spawned) {
            spawned = true;
            // Many at once, so that a list which took them in while being walked would probably
            // have to grow and move its elements.
            for (int k = 0; k < 32; ++k) s.ecs().createEntity(s);
        }
    });
    a.ecs().registerComponentType<ComponentLogic>(spawning);
    a.ecs().createEntity(a);
    a.updateFrame(0.0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "name added 1"), 1);
    // Logic is told first, so the new entities exist before name gets its turn. It must still be
    // told only of entity 1, the list as it stood at the start.
    EXPECT_EQ(std::count(log.begin(), log.end(), "name added 2"), 0);
    log.clear();
    a.updateFrame(0.0);
    // Entity 1 plus 32 spawned ones makes 33 the last ID, so the end of the postponed list is
    // reached too.
    EXPECT_EQ(std::count(log.begin(), log.end(), "name added 33"), 1);
}
