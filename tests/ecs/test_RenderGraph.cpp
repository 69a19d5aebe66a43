/*
 * Checks the instance lists that a render graph keeps under program, material and mesh: joining
 * and leaving, the sort by distance, and the draw steps prepared from the sorted list. Each test
 * adds its instances under a single program, material and mesh, so one path of first nodes leads
 * to the list it examines. Sorting needs real entities with a body, since it works from their
 * positions, whereas programs, materials and meshes are mere addresses. The sort takes no pool as
 * an argument; tests vary the threading by which ThreadManager is alive when they call it.
 */
#include "EcsTestSupport.h"

#include "core/ThreadManager.h"
#include "ecs/ComponentBody.h"
#include "ecs/EntityWrapper.h"
#include "ecs/RenderGraph.h"
#include "ecs/MeshInstance.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using namespace Engine;

namespace {

// Makes distinct, non-null, 16-byte aligned addresses, such as 48 for n = 3. No object lives
// there, so the result may be stored and compared but never dereferenced.
template <class T> T* fake(std::uintptr_t n) { return reinterpret_cast<T*>(n * 16); }

using RenderGraphTest = test::SceneFixture;

} // namespace

// Entering, leaving and entering again: an instance is listed once, in the order it (re)joined.
TEST_F(RenderGraphTest, AnInstanceTakenOutCanJoinAgainOnce) {
    epriv::RenderGraph graph;
    auto* program = fake<ShaderP>(1);
    auto* material = fake<Material>(2);
    auto* mesh = fake<Mesh>(3);
    auto* a = fake<MeshInstance>(4);
    auto* b = fake<MeshInstance>(5);
    // Returns a copy of the list, looked up afresh on each call. The nodes must exist by then,
    // which holds because b stays listed while a is taken out.
    const auto listed = [&graph] { return graph[0]->materialNodes[0]->meshNodes[0]->instances; };
    epriv::addToRenderGraph(graph, program, material, mesh, a);
    epriv::addToRenderGraph(graph, program, material, mesh, b);
    epriv::removeFromRenderGraph(graph, a);
    EXPECT_EQ(listed(), (std::vector<MeshInstance*>{b}));
    epriv::removeFromRenderGraph(graph, a); // not there: nothing changes
    EXPECT_EQ(listed(), (std::vector<MeshInstance*>{b}));
    // Here a rejoins behind b. The two adds after it find their instances already listed and
    // change nothing, so the result is {b, a} and not {b, a, a, b}.
    epriv::addToRenderGraph(graph, program, material, mesh, a);
    epriv::addToRenderGraph(graph, program, material, mesh, a);
    epriv::addToRenderGraph(graph, program, material, mesh, b);
    EXPECT_EQ(listed(), (std::vector<MeshInstance*>{b, a}));
}

// The sort orders the instances that passed culling nearest first, and puts the culled ones after
// them, whether its keys are computed on this thread or shared among the workers, for node sizes
// on both sides of the size at which it starts to share them.
TEST_F(RenderGraphTest, SortOrdersEveryInstanceNearestFirstOnAnyWorkerCount) {
    Scene& scene = makeScene("sorted");
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
    std::vector<std::unique_ptr<EntityWrapper>> objects;
    // Declared after the wrappers, so the instances are destroyed first.
    std::vector<std::unique_ptr<MeshInstance>> instances;
    for (int k = 0; k < 10001; ++k) {
        auto& object = objects.emplace_back(std::make_unique<EntityWrapper>(scene));
        object->addComponent<ComponentBody>()->setPosition(coordinate(rng), coordinate(rng), coordinate(rng));
        instances.push_back(std::make_unique<MeshInstance>(object->entity(), nullptr, nullptr, fake<ShaderP>(1)));
        instances.back()->passedRenderCheck = k % 7 != 3; // one in seven culled
    }
    const glm::vec3 eye(5.0f, -3.0f, 2.0f);
    // No radius is set in this test, so the instances do not differ in it and plain distance is
    // enough to check the order.
    const auto distanceOf = [&eye](const MeshInstance* i) {
        return glm::distance(getComponent<ComponentBody>(i->owner())->position(), eye);
    };
    struct Case {
        unsigned workers; // 0: no pool
        std::size_t count;
    };
    // 4095 and 4096 lie on either side of the size at which sharing starts; the 5 leaves four
    // drawn instances and one culled.
    const Case cases[] = {{0, 10001}, {1, 10001}, {2, 10001}, {3, 10001}, {2, 4095}, {2, 4096}, {2, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.workers << " workers, " << c.count << " instances");
        std::unique_ptr<epriv::ThreadManager> pool;
        if (c.workers != 0) pool = std::make_unique<epriv::ThreadManager>(c.workers);
        // A new graph for each case puts the instances back in creation order; a reused one would
        // hand the sort a list that is already ordered.
        epriv::RenderGraph graph;
        for (std::size_t k = 0; k < c.count; ++k)
            epriv::addToRenderGraph(graph, fake<ShaderP>(1), nullptr, fake<Mesh>(2), instances[k].get());
        graph[0]->sort(eye);
        const auto& sorted = graph[0]->materialNodes[0]->meshNodes[0]->instances;
        ASSERT_EQ(sorted.size(), c.count);
        // This is a binary search, which means something only if the list is partitioned. The
        // check that no drawn instance follows and the exact count below together establish that
        // it is.
        const auto firstCulled = std::partition_point(sorted.begin(), sorted.end(),
                                                      [](const MeshInstance* i) { return i->passedRenderCheck; });
        EXPECT_TRUE(std::none_of(firstCulled, sorted.end(), [](const MeshInstance* i) { return i->passedRenderCheck; }))
            << "culled instances come after every drawn one";
        const auto drawn = static_cast<std::size_t>(firstCulled - sorted.begin());
        // Culled are k = 3, 10, 17 and so on, which makes (count + 3) / 7 of them, rounded down: 8
        // / 7 = 1 for 5 instances, 10004 / 7 = 1429 for 10001.
        EXPECT_EQ(drawn, c.count - (c.count + 3) / 7);
        for (std::size_t k = 1; k < drawn; ++k)
            ASSERT_LE(distanceOf(sorted[k - 1]), distanceOf(sorted[k])) << "at " << k;
        std::vector<MeshInstance*> expected, got(sorted.begin(), sorted.end());
        for (std::size_t k = 0; k < c.count; ++k) expected.push_back(instances[k].get());
        // Sorted by address, the two lists compare as sets, so an instance lost or listed twice
        // shows whatever the drawing order.
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected) << "every instance once";
    }
}

// Sorting happens between draws: it must not run another job's completion callback (a GPU upload)
// there, so with other work pending it computes its keys itself.
TEST_F(RenderGraphTest, SortLeavesOtherJobsAndTheirCallbacksAlone) {
    Scene& scene = makeScene("pending");
    std::vector<std::unique_ptr<EntityWrapper>> objects;
    std::vector<std::unique_ptr<MeshInstance>> instances;
    epriv::RenderGraph graph;
    for (int k = 0; k < 5000; ++k) {
        auto& object = objects.emplace_back(std::make_unique<EntityWrapper>(scene));
        // Positions run from x = 5000 down to x = 1, the exact reverse of nearest first as seen
        // from the origin, so the sort has to turn the whole list round.
        object->addComponent<ComponentBody>()->setPosition(static_cast<float>(5000 - k), 0.0f, 0.0f);
        instances.push_back(std::make_unique<MeshInstance>(object->entity(), nullptr, nullptr, fake<ShaderP>(1)));
        instances.back()->passedRenderCheck = true;
        epriv::addToRenderGraph(graph, fake<ShaderP>(1), nullptr, fake<Mesh>(2), instances.back().get());
    }
    epriv::ThreadManager pool(2);
    bool callbackRan = false;
    // The empty job may finish at once, yet it counts as pending until its callback has run. That
    // makes the count of 1 after the sort hold whatever the timing.
    pool.addJobWithPostCallback([] {}, [&callbackRan] { callbackRan = true; });
    graph[0]->sort(glm::vec3(0.0f));
    EXPECT_FALSE(callbackRan);
    EXPECT_EQ(pool.getPendingJobCount(), 1u);
    const auto& sorted = graph[0]->materialNodes[0]->meshNodes[0]->instances;
    EXPECT_EQ(sorted.front(), instances.back().get());
    EXPECT_EQ(sorted.back(), instances.front().get());
    // Needed before the end of the scope as well: callbackRan is destroyed before the pool, and
    // the callback writes to it.
    pool.waitForAll();
    EXPECT_TRUE(callbackRan);
}

// Keys that are not finite numbers: a model of infinite radius (a huge scale), a NaN radius, a
// body at infinity. Each visible instance still sorts before every culled one, the finite keys
// stay nearest first, and the preparation draws every visible instance.
TEST_F(RenderGraphTest, InfiniteAndNaNKeysKeepTheOrderAndEveryVisibleInstanceIsDrawn) {
    Scene& scene = makeScene("unbounded");
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<std::unique_ptr<EntityWrapper>> objects;
    std::vector<std::unique_ptr<MeshInstance>> instances;
    epriv::RenderGraph graph;
    std::size_t visible = 0;
    // The last digit of k picks the kind, 30 instances each: 1 has an infinite radius, 2 a NaN
    // radius, 4 a body at infinity, and 7 is culled. That leaves 270 visible, 180 of them with
    // finite keys.
    for (int k = 0; k < 300; ++k) {
        auto& object = objects.emplace_back(std::make_unique<EntityWrapper>(scene));
        auto* body = object->addComponent<ComponentBody>();
        if (k % 10 == 4) body->setPosition(inf, 0.0f, 0.0f);
        else body->setPosition(coordinate(rng), coordinate(rng), coordinate(rng));
        instances.push_back(std::make_unique<MeshInstance>(object->entity(), nullptr, nullptr, fake<ShaderP>(1)));
        MeshInstance& instance = *instances.back();
        if (k % 10 == 1) instance.setModelRadius(inf);
        if (k % 10 == 2) instance.setModelRadius(nan);
        instance.passedRenderCheck = k % 10 != 7;
        visible += instance.passedRenderCheck ? 1 : 0;
        epriv::addToRenderGraph(graph, fake<ShaderP>(1), nullptr, fake<Mesh>(2), &instance);
    }
    const glm::vec3 eye(1.0f, 2.0f, 3.0f);
    const auto finiteKey = [&eye](const MeshInstance* i) {
        // An infinite radius gives minus infinity before abs, a body at infinity gives infinity,
        // and a NaN radius stays NaN; all three fail isfinite.
        const float d = std::abs(glm::distance(getComponent<ComponentBody>(i->owner())->position(), eye) - i->modelRadius());
        return std::isfinite(d);
    };
    for (int frame = 0; frame < 2; ++frame) { // the second frame takes the "already sorted" path
        SCOPED_TRACE(frame);
        graph[0]->sort(eye);
        const auto& sorted = graph[0]->materialNodes[0]->meshNodes[0]->instances;
        ASSERT_EQ(sorted.size(), instances.size());
        const auto firstCulled = std::partition_point(sorted.begin(), sorted.end(),
                                                      [](const MeshInstance* i) { return i->passedRenderCheck; });
        EXPECT_EQ(static_cast<std::size_t>(firstCulled - sorted.begin()), visible);
        EXPECT_TRUE(std::none_of(firstCulled, sorted.end(), [](const MeshInstance* i) { return i->passedRenderCheck; }));
        // The finite keys first, nearest first; the unbounded ones after them, still drawn.
        const auto firstUnbounded = std::partition_point(sorted.begin(), firstCulled, finiteKey);
        EXPECT_TRUE(std::none_of(firstUnbounded, firstCulled, finiteKey));
        // Three unbounded kinds of 30 each. As nothing finite lies in this stretch, the exact
        // count also shows that no unbounded key sits among the finite ones.
        EXPECT_EQ(firstCulled - firstUnbounded, 90);
        // The small tolerance lets the sort round its keys differently from the distances computed
        // here.
        for (auto i = sorted.begin() + 1; i < firstUnbounded; ++i)
            ASSERT_LE(glm::distance(getComponent<ComponentBody>((*(i - 1))->owner())->position(), eye) - (*(i - 1))->modelRadius(),
                      glm::distance(getComponent<ComponentBody>((*i)->owner())->position(), eye) - (*i)->modelRadius() + 1e-3f);
        // Runs after the sort, whose order puts the visible instances in front. The step count
        // must be 270 in the second frame too, so the steps have to be rebuilt and not appended
        // to.
        graph[0]->prepareInstances(glm::vec3(0.0f));
        const auto& steps = graph[0]->materialNodes[0]->meshNodes[0]->steps;
        std::vector<const MeshInstance*> drawn;
        for (const auto& step : steps) drawn.push_back(step.instance);
        EXPECT_EQ(drawn.size(), visible) << "a visible instance was cut off with the culled ones";
        EXPECT_TRUE(std::all_of(drawn.begin(), drawn.end(), [](const MeshInstance* i) { return i && i->passedRenderCheck; }));
    }
}
