#pragma once
// Splitting a component array among the worker pool, and the parallel update built on it: one
// job per chunk of consecutive indices, then a wait for every pending job. The chunks are
// disjoint, so the jobs take no locks; nothing may add or remove components of the type while
// the main thread waits.

#include "core/ThreadManager.h"

#include <cstdint>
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
 *        for every pending job of the pool (which also runs finished jobs' callbacks).
 * @note Main thread only. `extra` is passed by reference to every chunk.
 */
template <class T, class ChunkFunction, class... Extra>
void updateInParallel(ThreadManager& pool, std::span<T> components, ChunkFunction chunkFunction, Extra&... extra) {
    const auto chunks = splitVectorIndices(components.size(), pool.getWorkerCount());
    for (const auto& chunk : chunks)
        pool.addJob([&chunk, components, chunkFunction, &extra...] { chunkFunction(chunk, components, extra...); });
    pool.waitForAll();
}

} // namespace Engine::epriv
