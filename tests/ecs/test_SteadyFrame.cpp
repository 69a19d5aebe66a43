// A steady frame of a large scene allocates nothing on the heap: the scene's update (logic, bodies,
// cameras, culling, each shared among the workers), the ordering of its render graph and the
// writing of the instance records. The binary counts every heap allocation of the process.

#include "EcsTestSupport.h"

#include "core/ThreadManager.h"
#include "ecs/Camera.h"
#include "ecs/ComponentBody.h"
#include "ecs/ComponentLogic.h"
#include "ecs/ComponentModel.h"
#include "ecs/EntityWrapper.h"
#include "ecs/ParallelUpdate.h"
#include "ecs/RenderGraph.h"
#include "resources/Handle.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

using namespace Engine;

namespace {

// Turns its body a little every frame, as a game's logic would.
struct Spin {
    void operator()(ComponentLogic& logic, const float& dt) const {
        if (ComponentBody* body = getComponent<ComponentBody>(logic.owner())) body->rotate(0.0f, 0.5f * dt, 0.0f);
    }
};

class SteadyFrame : public test::SceneFixture {
protected:
    // A tetrahedron, which outlives the scene's models.
    std::unique_ptr<Mesh> mesh = test::meshFrom({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}, {-1, -1, -1},
                                                 {1, 0, 0}, {-1, -1, -1}, {0, 1, 0}, {0, 1, 0}, {-1, -1, -1}, {0, 0, 1}});
};

} // namespace

TEST_F(SteadyFrame, ALargeSceneUpdatesAndOrdersWithoutAllocating) {
    // On one worker everything runs on this thread; on two the updates and the render graph's
    // work are shared out.
    for (const unsigned workers : {1u, 2u}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        epriv::ThreadManager pool(workers);
        Scene& scene = makeScene("steady " + std::to_string(workers));
        Camera camera(60.0f, 4.0f / 3.0f, 0.1f, 500.0f, scene);
        scene.setActiveCamera(camera);
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
        std::vector<std::unique_ptr<EntityWrapper>> objects;
        const std::size_t count = 3 * epriv::PARALLEL_UPDATE_MIN_COMPONENTS;
        for (std::size_t k = 0; k < count; ++k) {
            auto& object = objects.emplace_back(std::make_unique<EntityWrapper>(scene));
            object->addComponent<ComponentBody>()->setPosition(coordinate(rng), coordinate(rng), coordinate(rng));
            object->addComponent<ComponentModel>(mesh.get(), Handle());
            object->addComponent<ComponentLogic>(Spin(), object.get());
        }
        const auto frame = [&scene, &camera] {
            scene.updateFrame(1.0 / 60.0);
            const glm::vec3 eye = camera.getComponent<ComponentBody>()->position();
            for (const auto& node : scene.renderGraph(0)) {
                node->sort(eye);
                node->prepareInstances(eye);
            }
        };
        for (int k = 0; k < 3; ++k) frame(); // the new objects' notifications, the buffers' first growth
        const auto& node = *scene.renderGraph(0).at(0)->materialNodes.at(0)->meshNodes.at(0);
        ASSERT_EQ(node.instances.size(), count);
        ASSERT_GT(node.records.size(), 0u) << "nothing passed culling: the frame would not write records";

        const bench::AllocationCount before = bench::allocationCount();
        for (int k = 0; k < 5; ++k) frame();
        EXPECT_EQ((bench::allocationCount() - before).allThreads, 0u) << "heap blocks taken in five steady frames";
    }
}
