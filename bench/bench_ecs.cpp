// ECS benchmarks: entity creation with one component, random component lookups (in cache and
// memory bound), pool iteration against a plain vector, and the chunked parallel update on one
// and two workers.
//
// Component: 16 bytes of payload (four floats) behind the 12 bytes every component carries (the
// vtable pointer of ComponentBaseClass and the owner entity), so 32 bytes per component.

#include "core/ThreadManager.h"
#include "ecs/ComponentAccess.h"
#include "ecs/ComponentBaseClass.h"
#include "ecs/ComponentBody.h"
#include "ecs/ECS.h"
#include "ecs/ParallelUpdate.h"
#include "ecs/Scene.h"
#include "ecs/SceneManager.h"
#include "resources/ResourceManager.h"

#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <ctime>
#include <memory>
#include <numeric>
#include <random>
#include <sys/resource.h>
#include <thread>
#include <vector>

using namespace Engine;

namespace {

struct Payload16 : ComponentBaseClass {
    Payload16(const Entity& owner, float v) : ComponentBaseClass(owner), x(v), y(v), z(v), w(v) {}
    float x, y, z, w;
};
static_assert(sizeof(Payload16) == 32);

// A body-like component: the plain body layout (owned transform data plus three vectors) with the
// per-frame refresh model = T * R * S.
struct BodyLike : ComponentBaseClass {
    explicit BodyLike(const Entity& owner, float seed) : ComponentBaseClass(owner), data(std::make_unique<PlainBodyData>()) {
        data->position = glm::vec3(seed, seed * 0.5f, -seed);
        data->rotation = glm::normalize(glm::quat(1.0f, seed * 0.01f, 0.2f, 0.3f));
        data->scale = glm::vec3(1.0f + seed * 0.001f);
    }
    std::unique_ptr<PlainBodyData> data;
    glm::vec3 forward{0, 0, -1}, right{1, 0, 0}, up{0, 1, 0};
};

void refreshBodies(epriv::IndexRange indices, std::span<BodyLike> bodies) {
    for (const std::uint32_t i : indices) {
        PlainBodyData& d = *bodies[i].data;
        d.modelMatrix = glm::translate(glm::mat4(1.0f), d.position) * glm::mat4_cast(d.rotation) *
                        glm::scale(glm::mat4(1.0f), d.scale);
    }
}

// The managers and one scene whose registry also has a pool and a system for the bench types.
struct World {
    World() : scene(new Scene("bench")) {
        scene->ecs().registerComponentType<Payload16>(epriv::ECSSystemCI());
        scene->ecs().registerComponentType<BodyLike>(epriv::ECSSystemCI());
    }
    epriv::ECS<Entity>& ecs() { return scene->ecs(); }

    ResourceManager resources;
    SceneManager scenes; // owns the scene
    Scene* scene;
};

struct Populated {
    explicit Populated(std::size_t n) {
        for (std::size_t k = 0; k < n; ++k) {
            Entity e = world.ecs().createEntity(*world.scene);
            world.ecs().addComponent<Payload16>(e, static_cast<float>(k));
            entities.push_back(e);
        }
        std::shuffle(entities.begin(), entities.end(), std::mt19937(7));
    }
    World world;
    std::vector<Entity> entities; // in random order
};

// Minor page faults of this process so far: first touches of fresh memory, one per page (or per
// huge page).
long minorPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Creates n entities with one component each in a fresh world; with `reserved`, the registry and
// the pool are reserved first (and timed): what is left without reallocation. `page_faults`
// counts the minor page faults per creation of n entities. The two cases run side by side; on a
// busy machine compare their medians from one run, for example with
// --benchmark_filter=CreateAndAdd --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true
void createAndAdd(benchmark::State& state, bool reserved) {
    const auto n = static_cast<std::size_t>(state.range(0));
    long faults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>();
        const long faultsBefore = minorPageFaults();
        state.ResumeTiming();
        auto& ecs = world->ecs();
        if (reserved) {
            ecs.reserveEntities(n);
            ecs.reserve<Payload16>(n);
        }
        for (std::size_t k = 0; k < n; ++k) {
            Entity e = ecs.createEntity(*world->scene);
            benchmark::DoNotOptimize(ecs.addComponent<Payload16>(e, 1.0f));
        }
        state.PauseTiming();
        faults += minorPageFaults() - faultsBefore;
        world.reset();
        state.ResumeTiming();
    }
    state.counters["page_faults"] = benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

void BM_CreateAndAdd(benchmark::State& state) { createAndAdd(state, false); }
BENCHMARK(BM_CreateAndAdd)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CreateAndAddReserved(benchmark::State& state) { createAndAdd(state, true); }
BENCHMARK(BM_CreateAndAddReserved)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->Iterations(5);

// One lookup per benchmark iteration, through the scene's registry, in random entity order.
void BM_RandomGet(benchmark::State& state) {
    Populated p(static_cast<std::size_t>(state.range(0)));
    auto& ecs = p.world.ecs();
    std::size_t i = 0;
    const std::size_t n = p.entities.size();
    float sum = 0;
    for (auto _ : state) {
        sum += ecs.getComponent<Payload16>(p.entities[i])->x;
        if (++i == n) i = 0;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_RandomGet)->Arg(10000)->Arg(1 << 20);

// The same lookups through the entity alone (scene found from its sceneID), as game code does.
void BM_RandomGetByEntity(benchmark::State& state) {
    Populated p(static_cast<std::size_t>(state.range(0)));
    std::size_t i = 0;
    const std::size_t n = p.entities.size();
    float sum = 0;
    for (auto _ : state) {
        sum += getComponent<Payload16>(p.entities[i])->x;
        if (++i == n) i = 0;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_RandomGetByEntity)->Arg(10000)->Arg(1 << 20);

// The id lookup alone, as it sits on every access.
void BM_GetComponentTypeID(benchmark::State& state) {
    World world;
    std::uint32_t sum = 0;
    for (auto _ : state) {
        sum += epriv::getComponentTypeID<Payload16>();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_GetComponentTypeID);

// The same question asked of the type table by hashing, for comparison.
void BM_GetComponentTypeIDByHash(benchmark::State& state) {
    World world;
    std::uint32_t sum = 0;
    for (auto _ : state) {
        sum += epriv::detail::componentTypeIDs.at(std::type_index(typeid(Payload16)));
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_GetComponentTypeIDByHash);

constexpr std::size_t ITERATE_COUNT = 1 << 20;

// A trivial update over every component of a pool, run as its system's update.
void BM_IteratePool(benchmark::State& state) {
    Populated p(ITERATE_COUNT);
    epriv::ECSSystemCI ci;
    ci.setUpdateFunction([](void* pool, const double& dt, Scene&) {
        const float step = static_cast<float>(dt);
        for (Payload16& c : epriv::poolCast<Payload16>(pool)) c.x += step;
    });
    p.world.ecs().registerComponentType<Payload16>(ci);
    auto* system = p.world.ecs().systemAt(epriv::getComponentTypeID<Payload16>());
    const double dt = 0.001;
    for (auto _ : state) {
        system->onUpdate(dt, *p.world.scene);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ITERATE_COUNT));
}
BENCHMARK(BM_IteratePool)->Unit(benchmark::kMicrosecond);

// The physical floor: the same components in a plain vector.
void BM_IteratePlainVector(benchmark::State& state) {
    std::vector<Payload16> plain;
    plain.reserve(ITERATE_COUNT);
    for (std::size_t k = 0; k < ITERATE_COUNT; ++k) plain.emplace_back(Entity(static_cast<std::uint32_t>(k + 1), 1), 1.0f);
    const double dt = 0.001;
    for (auto _ : state) {
        const float step = static_cast<float>(dt);
        for (Payload16& c : plain) c.x += step;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ITERATE_COUNT));
}
BENCHMARK(BM_IteratePlainVector)->Unit(benchmark::kMicrosecond);

// The chunked parallel refresh of 100k body-like components; the argument is the worker count.
// Besides the wall time, `critical_path_us` reports the thread CPU time of the slowest chunk plus
// the main thread's own CPU time per update: the wall time the update takes on idle cores, which
// a machine shared with other work cannot show directly.
double threadCpuMicroseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

void BM_ParallelBodyUpdate(benchmark::State& state) {
    World world;
    auto& ecs = world.ecs();
    for (std::size_t k = 0; k < 100000; ++k) {
        Entity e = ecs.createEntity(*world.scene);
        ecs.addComponent<BodyLike>(e, static_cast<float>(k % 1000));
    }
    epriv::ThreadManager pool(static_cast<unsigned>(state.range(0)));
    auto bodies = ecs.componentPool<BodyLike>().dense();
    // The caller takes chunks too: its own CPU time holds them. The workers' chunks are shared out
    // evenly among them.
    const auto mainThread = std::this_thread::get_id();
    std::atomic<double> workerCpu{0.0};
    auto timedChunk = [&](epriv::IndexRange indices, std::span<BodyLike> b) {
        const double start = threadCpuMicroseconds();
        refreshBodies(indices, b);
        if (std::this_thread::get_id() != mainThread) workerCpu += threadCpuMicroseconds() - start;
    };
    double criticalPath = 0.0;
    for (auto _ : state) {
        workerCpu = 0.0;
        const double mainStart = threadCpuMicroseconds();
        epriv::updateInParallel(pool, bodies, timedChunk);
        const double mainCpu = threadCpuMicroseconds() - mainStart;
        criticalPath += mainCpu + workerCpu.load() / pool.getWorkerCount();
    }
    state.counters["critical_path_us"] = benchmark::Counter(criticalPath, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * bodies.size()));
}
BENCHMARK(BM_ParallelBodyUpdate)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
