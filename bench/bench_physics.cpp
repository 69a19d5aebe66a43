// Bodies, cameras and the dynamics world: the per-frame body refresh and camera plane update of
// 100k components on 1 and 2 workers, and Bullet stepping with 1000 sphere bodies.
#include "core/EventManager.h"
#include "core/ThreadManager.h"
#include "ecs/ComponentBody.h"
#include "ecs/ComponentCamera.h"
#include "ecs/ECS.h"
#include "ecs/Scene.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsWorld.h"
#include "ecs/SceneManager.h"
#include "resources/ResourceManager.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <random>
#include <vector>

using namespace Engine;

namespace {

// The two component benchmarks fill a fresh Crowd on each call, then time only direct calls of the
// engine's update function on one component pool, so creating entities stays out of the figures.
// The sphere benchmark uses no scene: it hands its own Bullet bodies to a PhysicsManager and times
// the steps. Random input comes from fixed seeds, which keeps runs with different worker counts
// comparable.
constexpr int COMPONENTS = 100000;

/// A scene with `COMPONENTS` entities, each with a T built from `args`, on a pool of `workers`.
struct Crowd {
    epriv::EventManager events;
    ResourceManager resources;
    SceneManager scenes; // owns the scene
    // Members are built in this order, so the managers and the workers exist before the
    // constructor creates the scene, and the workers are gone before the scene manager is
    // destroyed.
    epriv::ThreadManager pool;
    Scene* scene;

    explicit Crowd(unsigned workers) : pool(workers), scene(new Scene("bench")) {}

    // The arguments are taken by value and passed on as lvalues, not forwarded, because the same
    // values build every component.
    template <class T, class... Args> void fill(Args... args) {
        auto& ecs = scene->ecs();
        for (int i = 0; i < COMPONENTS; ++i) {
            Entity e = ecs.createEntity(*scene);
            ecs.addComponent<T>(e, args...);
        }
    }
};

void BM_BodyRefresh(benchmark::State& state) {
    Crowd crowd(static_cast<unsigned>(state.range(0)));
    crowd.fill<ComponentBody>();
    std::mt19937 random(3);
    std::uniform_real_distribution<float> any(-10.0f, 10.0f);
    for (ComponentBody& body : crowd.scene->ecs().componentPool<ComponentBody>()) {
        body.setPosition(any(random), any(random), any(random));
        body.rotate(any(random), any(random), any(random));
    }
    // The update function takes its pool as an untyped pointer, so this must be the pool of the
    // same component type; the compiler can't check it.
    void* pool = &crowd.scene->ecs().componentPool<ComponentBody>();
    const double dt = 1.0 / 60.0;
    for (auto _ : state) epriv::ComponentBody_UpdateFunction()(pool, dt, *crowd.scene);
    state.SetItemsProcessed(state.iterations() * COMPONENTS);
}
// Wall time is what shows the gain from a second worker; the library's default CPU time covers the
// main thread alone.
BENCHMARK(BM_BodyRefresh)->Arg(1)->Arg(2)->ArgName("workers")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CameraPlanes(benchmark::State& state) {
    Crowd crowd(static_cast<unsigned>(state.range(0)));
    crowd.fill<ComponentCamera>(60.0f, 4.0f / 3.0f, 0.1f, 1000.0f);
    void* pool = &crowd.scene->ecs().componentPool<ComponentCamera>();
    const double dt = 1.0 / 60.0;
    for (auto _ : state) epriv::ComponentCamera_UpdateFunction()(pool, dt, *crowd.scene);
    state.SetItemsProcessed(state.iterations() * COMPONENTS);
}
BENCHMARK(BM_CameraPlanes)->Arg(1)->Arg(2)->ArgName("workers")->Unit(benchmark::kMillisecond)->UseRealTime();

/// 1000 spheres in a 10 x 10 x 10 lattice, drifting towards each other so that they collide.
void BM_StepThousandSpheres(benchmark::State& state) {
    epriv::PhysicsManager physics;
    physics.setup();
    btSphereShape sphere(0.5f);
    btVector3 inertia(0, 0, 0);
    sphere.calculateLocalInertia(1.0f, inertia);
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> drift(-1.0f, 1.0f);
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 10; ++y)
            for (int z = 0; z < 10; ++z) {
                // Spheres of diameter 1 at a spacing of 1.1 start 0.1 apart, so two neighbours
                // closing at 2 units a second touch after 0.05 s, or three steps.
                btTransform start(btQuaternion::getIdentity(), btVector3(x * 1.1f, y * 1.1f, z * 1.1f));
                motions.push_back(std::make_unique<btDefaultMotionState>(start));
                bodies.push_back(std::make_unique<btRigidBody>(
                    btRigidBody::btRigidBodyConstructionInfo(1.0f, motions.back().get(), &sphere, inertia)));
                bodies.back()->setLinearVelocity(btVector3(drift(random), drift(random), drift(random)));
                // Bodies that fell asleep would make later steps cheaper, and the result would
                // then depend on the iteration count.
                bodies.back()->setActivationState(DISABLE_DEACTIVATION);
                physics.addRigidBody(bodies.back().get());
            }
    for (auto _ : state) physics.step(1.0 / 60.0);
    state.SetItemsProcessed(state.iterations() * 1000);
    // The bodies are destroyed before the physics manager, which is declared first, so they must
    // leave its world while they still exist.
    for (auto& body : bodies) physics.removeRigidBody(body.get());
}
BENCHMARK(BM_StepThousandSpheres)->Unit(benchmark::kMillisecond);

} // namespace
