/*
 * Binds functors to logic components, runs scene updates and checks which functor was called, in
 * what order and with what time step. Calls are observed through a Recorder passed as the user
 * pointer: the frame update invokes the functor with its bound component, and the functor writes
 * back through that pointer. Binding stores a snapshot of the component, so the order of
 * setUserPointer and setFunctor matters.
 */
#include "EcsTestSupport.h"

#include "ecs/ComponentLogic.h"
#include "ecs/EntityWrapper.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Engine;

namespace {

// A call appends one entry to each vector, so the same index describes the same call in all three.
struct Recorder {
    std::vector<std::string> calls;
    std::vector<float> times;
    std::vector<void*> userPointers;
};

// A functor of the kind the game writes: it reads the user pointer from the bound copy.
struct RecordingFunctor {
    std::string tag;
    // The component type is a template parameter so that one functor fits ComponentLogic and its
    // numbered variants.
    template <class C> void operator()(C& bound, const float& dt) const {
        // The user pointer is cast and used without a check, so it must point to a live Recorder
        // when the functor is bound and for as long as frames run.
        auto* recorder = static_cast<Recorder*>(bound.getUserPointer());
        recorder->calls.push_back(tag);
        recorder->times.push_back(dt);
        recorder->userPointers.push_back(bound.getUserPointer());
    }
};

} // namespace

using LogicComponents = test::SceneFixture;

TEST_F(LogicComponents, FunctorSeesTheComponentAsItWasWhenBound) {
    Scene& scene = makeScene("logic");
    Recorder first, second;
    EntityWrapper object(scene);
    object.addComponent<ComponentLogic>(RecordingFunctor{"f"}, &first);
    scene.updateFrame(0.0);
    object.getComponent<ComponentLogic>()->setUserPointer(&second);
    scene.updateFrame(0.0);
    EXPECT_EQ(first.calls.size(), 2u) << "the old user pointer reaches the functor until setFunctor";
    EXPECT_TRUE(second.calls.empty());
    // Setting a functor takes a new snapshot, which now holds the second recorder.
    object.getComponent<ComponentLogic>()->setFunctor(RecordingFunctor{"g"});
    scene.updateFrame(0.0);
    EXPECT_EQ(second.calls, (std::vector<std::string>{"g"}));
    EXPECT_EQ(second.userPointers[0], &second);
}

TEST_F(LogicComponents, FrameTimeReachesTheFunctorAsAFloat) {
    struct Case {
        double dt;
        float expected;
    };
    // One frame runs per case, so times[i] belongs to cases[i]. The comparison is exact: the
    // double must be rounded to float once, as 1.0 / 3.0 becomes 0.33333334f.
    const Case cases[] = {{0.0166666667, 0.016666668f}, {0.0, 0.0f}, {1.0 / 3.0, 0.33333334f}, {2.5, 2.5f}};
    Scene& scene = makeScene("dt");
    Recorder recorder;
    EntityWrapper object(scene);
    object.addComponent<ComponentLogic3>(RecordingFunctor{"t"}, &recorder);
    for (const auto& c : cases) scene.updateFrame(c.dt);
    ASSERT_EQ(recorder.times.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(recorder.times[i], cases[i].expected) << cases[i].dt;
}

TEST_F(LogicComponents, SystemsRunInTypeOrderAndComponentsInAddOrder) {
    Scene& scene = makeScene("order");
    Recorder recorder;
    EntityWrapper a(scene), b(scene);
    // Added out of type order and across two entities.
    b.addComponent<ComponentLogic3>(RecordingFunctor{"b3"}, &recorder);
    a.addComponent<ComponentLogic2>(RecordingFunctor{"a2"}, &recorder);
    b.addComponent<ComponentLogic>(RecordingFunctor{"b0"}, &recorder);
    a.addComponent<ComponentLogic>(RecordingFunctor{"a0"}, &recorder);
    a.addComponent<ComponentLogic1>(RecordingFunctor{"a1"}, &recorder);
    scene.updateFrame(0.0);
    // Between types the type id decides, so the additions to b of ComponentLogic3 and to a of
    // ComponentLogic2 run last although they came first. Within ComponentLogic, b0 precedes a0
    // because it was added earlier, even though entity a is older.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"b0", "a0", "a1", "a2", "b3"}));
}

TEST_F(LogicComponents, CameraLogicStartsEmptyAndTakesItsUserPointerFromTheNextFunctor) {
    Scene& scene = makeScene("camera");
    Recorder recorder;
    EntityWrapper camera(scene);
    camera.addComponent<ComponentLogic2>();
    EXPECT_EQ(camera.getComponent<ComponentLogic2>()->getUserPointer(), nullptr);
    scene.updateFrame(0.0); // the empty functor runs harmlessly
    // The pointer has to be set before the functor; in the reverse order the snapshot would still
    // hold null.
    camera.getComponent<ComponentLogic2>()->setUserPointer(&recorder);
    camera.getComponent<ComponentLogic2>()->setFunctor(RecordingFunctor{"camera"});
    scene.updateFrame(0.0);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"camera"}));
}

TEST_F(LogicComponents, MissingFunctionStopsTheUpdateWithBadFunctionCall) {
    Recorder recorder;
    ComponentLogic source(Entity(1, 1), RecordingFunctor{"x"}, &recorder);
    // The moved-to component must stay callable, while calling the emptied source raises the
    // standard exception of an empty std::function, which call lets through.
    ComponentLogic moved(std::move(source));
    moved.call(0.5f);
    EXPECT_EQ(recorder.calls.size(), 1u);
    EXPECT_THROW(source.call(0.5f), std::bad_function_call); // NOLINT(bugprone-use-after-move)
}

// A logic function that spawns an object with its own logic of the same type moves the pool
// under the running update; the spawned logic first runs in the next frame.
TEST_F(LogicComponents, LogicMaySpawnLogicOfItsOwnType) {
    Scene& scene = makeScene("spawn");
    std::vector<std::unique_ptr<EntityWrapper>> spawned;
    int childCalls = 0;
    EntityWrapper parent(scene);
    parent.addComponent<ComponentLogic>([&](ComponentLogic&, const float&) {
        for (int k = 0; k < 64; ++k) { // enough to make the pool reallocate
            auto child = std::make_unique<EntityWrapper>(scene);
            child->addComponent<ComponentLogic>([&](ComponentLogic&, const float&) { ++childCalls; });
            spawned.push_back(std::move(child));
        }
    });
    scene.updateFrame(0.0);
    EXPECT_EQ(childCalls, 0);
    // In this frame the 64 earlier children run once each, and the parent spawns 64 more that must
    // wait.
    scene.updateFrame(0.0);
    EXPECT_EQ(childCalls, 64);
    // One parent plus two batches of 64 children makes 129.
    EXPECT_EQ(scene.ecs().componentPool<ComponentLogic>().size(), 129u);
}
