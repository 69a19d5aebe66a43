// Engine spine: handle resolution, worker pool round trips and event dispatch.
#include "core/EventManager.h"
#include "core/ThreadManager.h"
#include "resources/EngineResource.h"
#include "resources/HandleManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

using namespace Engine;

namespace {

// A table with 4000 registered resources and the handles to them in a shuffled order.
struct FilledTable {
    epriv::HandleManager table;
    std::vector<Handle> handles;
    FilledTable() {
        for (int i = 0; i < 4000; ++i) handles.push_back(table.addResource(new EngineResource("r"), 2));
        std::shuffle(handles.begin(), handles.end(), std::mt19937(7));
    }
};

// Each iteration resolves a batch of 1024 handles, so the figure per item is the lookup itself.
constexpr std::size_t BATCH = 1024;

void BM_GetResourceUnchecked(benchmark::State& state) {
    FilledTable t;
    for (auto _ : state)
        for (std::size_t i = 0; i < BATCH; ++i) benchmark::DoNotOptimize(t.table.getResourceUnchecked(t.handles[i]));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * BATCH));
}
BENCHMARK(BM_GetResourceUnchecked);

void BM_GetResourceValidated(benchmark::State& state) {
    FilledTable t;
    for (auto _ : state)
        for (std::size_t i = 0; i < BATCH; ++i) benchmark::DoNotOptimize(t.table.getResource(t.handles[i]));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * BATCH));
}
BENCHMARK(BM_GetResourceValidated);

// One job submitted and waited for, callback included: the latency of a pool round trip.
void BM_JobSubmitToCompletion(benchmark::State& state) {
    epriv::ThreadManager pool(static_cast<unsigned>(state.range(0)));
    int callbacks = 0;
    for (auto _ : state) {
        pool.addJobWithPostCallback([] {}, [&callbacks] { ++callbacks; });
        pool.waitForAll();
    }
    benchmark::DoNotOptimize(callbacks);
}
BENCHMARK(BM_JobSubmitToCompletion)->Arg(1)->Arg(2)->UseRealTime();

// A batch of 64 small jobs, as a parallel system update submits them.
void BM_JobBatchOf64(benchmark::State& state) {
    epriv::ThreadManager pool(static_cast<unsigned>(state.range(0)));
    std::vector<int> sink(64);
    for (auto _ : state) {
        for (int j = 0; j < 64; ++j) pool.addJob([&sink, j] { sink[static_cast<std::size_t>(j)] += j; });
        pool.waitForAll();
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_JobBatchOf64)->Arg(1)->Arg(2)->UseRealTime();

struct Counter : EventObserver {
    int count = 0;
    void onEvent(const Event&) override { ++count; }
};

void BM_DispatchTo100Observers(benchmark::State& state) {
    epriv::EventManager events;
    std::vector<std::unique_ptr<Counter>> observers;
    for (int i = 0; i < 100; ++i) {
        observers.push_back(std::make_unique<Counter>());
        observers.back()->registerEvent(EventType::WindowFullscreenChanged);
    }
    Event e(EventType::WindowFullscreenChanged);
    for (auto _ : state) {
        events.dispatchEvent(e);
        benchmark::ClobberMemory();
    }
    for (auto& o : observers) o->unregisterEvent(EventType::WindowFullscreenChanged);
}
BENCHMARK(BM_DispatchTo100Observers);

} // namespace
