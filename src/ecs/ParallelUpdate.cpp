/*
 * Works out how many chunks a parallel update cuts and which component indices each chunk covers.
 */
#include "ecs/ParallelUpdate.h"

#include <algorithm>

namespace Engine::epriv {

IndexRange chunkRange(std::size_t size, std::size_t chunks, std::size_t chunk) {
    const std::size_t base = size / chunks;
    const std::size_t longer = size % chunks; // the first `longer` chunks take one index more
    // With size 10 and 4 chunks, base is 2 and longer is 2, so the chunks begin at 0, 3, 6 and 8.
    const std::size_t begin = chunk * base + std::min(chunk, longer);
    const std::size_t end = begin + base + (chunk < longer ? 1 : 0);
    return IndexRange(static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end));
}

std::size_t parallelChunkCount(std::size_t size, unsigned workers) {
    if (size == 0) return 0;
    const std::size_t most = PARALLEL_CHUNKS_PER_THREAD * (static_cast<std::size_t>(workers) + 1);
    return std::clamp<std::size_t>(size / PARALLEL_CHUNK_MIN_COMPONENTS, 1, most);
}

} // namespace Engine::epriv
