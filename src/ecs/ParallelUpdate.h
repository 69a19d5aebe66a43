#pragma once
// Splitting a component array among the worker pool, and the parallel update built on it: the
// array is cut into chunks of consecutive indices, which the calling thread and the idle workers
// take one by one (ThreadManager::forEachChunk); the call returns when every chunk is done. A
// running model import goes on, and its upload stays for the frame's completion step. The chunks
// are disjoint, so the tasks take no locks; nothing may add or remove components of the type while
// the main thread waits. A steady frame allocates nothing here.

#include "core/ThreadManager.h"

#include <cstdint>
#include <ranges>
#include <span>

namespace Engine::epriv {

/// Consecutive component indices [begin, end), iterated in order.
using IndexRange = std::ranges::iota_view<std::uint32_t, std::uint32_t>;

/**
 * @brief Chunk `chunk` of `chunks` that split indices 0..size-1 into consecutive runs; the first
 *        size % chunks chunks hold one index more.
 * @pre chunk < chunks
 */
IndexRange chunkRange(std::size_t size, std::size_t chunks, std::size_t chunk);

/// Below this many components a system updates them on the calling thread: waking the workers
/// costs tens of microseconds, more than a few thousand component updates save.
inline constexpr std::size_t PARALLEL_UPDATE_MIN_COMPONENTS = 4096;
/// The fewest components in a chunk of a parallel update.
inline constexpr std::size_t PARALLEL_CHUNK_MIN_COMPONENTS = 1024;
/// Chunks per thread (the workers and the caller): a thread that starts late, or a core that is
/// shared, leaves chunks that the others take.
inline constexpr std::size_t PARALLEL_CHUNKS_PER_THREAD = 4;

/// Whether `count` components are worth splitting among the workers of `pool` (null: no pool).
inline bool worthUpdatingInParallel(const ThreadManager* pool, std::size_t count) {
    return pool != nullptr && pool->getWorkerCount() > 1 && count >= PARALLEL_UPDATE_MIN_COMPONENTS;
}

/// The number of chunks a parallel update of `size` components cuts for `workers` workers: none for
/// no components, else at least one, each of at least PARALLEL_CHUNK_MIN_COMPONENTS where there
/// are that many, and at most PARALLEL_CHUNKS_PER_THREAD per thread.
std::size_t parallelChunkCount(std::size_t size, unsigned workers);

/**
 * @brief Runs chunkFunction(indices, components, extra...) for each chunk of `components` on
 *        `pool` and the calling thread, and returns when every chunk has finished; the pool's
 *        jobs and their callbacks are left alone. An exception of a chunk is rethrown here once
 *        every chunk has finished.
 * @note Main thread only. `extra` is passed by reference to every chunk.
 */
template <class T, class ChunkFunction, class... Extra>
void updateInParallel(ThreadManager& pool, std::span<T> components, const ChunkFunction& chunkFunction, Extra&... extra) {
    const std::size_t size = components.size();
    const std::size_t chunks = parallelChunkCount(size, pool.getWorkerCount());
    pool.forEachChunk(chunks, [&](std::size_t chunk) { chunkFunction(chunkRange(size, chunks, chunk), components, extra...); });
}

} // namespace Engine::epriv
