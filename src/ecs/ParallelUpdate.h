#pragma once
// Splitting a component array among the worker pool, and the parallel update built on it: one
// task per chunk of consecutive indices, then a wait for those tasks only (a running model
// import goes on, and its upload stays for the frame's completion step). The chunks are
// disjoint, so the tasks take no locks; nothing may add or remove components of the type while
// the main thread waits.

#include "core/ThreadManager.h"

#include <cstdint>
#include <future>
#include <span>
#include <vector>

namespace Engine::epriv {

/**
 * @brief Splits indices 0..size-1 into min(size, workers) chunks of consecutive indices; the
 *        first size % workers chunks hold one index more. No chunks when size is 0.
 */
std::vector<std::vector<std::uint32_t>> splitVectorIndices(std::size_t size, unsigned workers);

/// Below this many components a system updates them on the calling thread: a chunk handed to a
/// worker costs a queued job, a future and a wake-up (and their heap blocks), more than a few
/// thousand component updates save.
inline constexpr std::size_t PARALLEL_UPDATE_MIN_COMPONENTS = 4096;

/// Whether `count` components are worth splitting among the workers of `pool` (null: no pool).
inline bool worthUpdatingInParallel(const ThreadManager* pool, std::size_t count) {
    return pool != nullptr && pool->getWorkerCount() > 1 && count >= PARALLEL_UPDATE_MIN_COMPONENTS;
}

/**
 * @brief Runs chunkFunction(indices, components, extra...) for each chunk on `pool`, then waits
 *        for those chunks only; the pool's other jobs and their callbacks are left alone. An
 *        exception of a chunk is rethrown here once every chunk has finished.
 * @note Main thread only. `extra` is passed by reference to every chunk.
 */
template <class T, class ChunkFunction, class... Extra>
void updateInParallel(ThreadManager& pool, std::span<T> components, ChunkFunction chunkFunction, Extra&... extra) {
    const auto chunks = splitVectorIndices(components.size(), pool.getWorkerCount());
    std::vector<std::future<void>> done;
    done.reserve(chunks.size());
    for (const auto& chunk : chunks)
        done.push_back(
            pool.addTask([&chunk, components, chunkFunction, &extra...] { chunkFunction(chunk, components, extra...); }));
    for (auto& d : done) d.wait(); // every chunk ends before the components may be touched again
    for (auto& d : done) d.get();
}

} // namespace Engine::epriv
