#include "ecs/ParallelUpdate.h"

namespace Engine::epriv {

std::vector<std::vector<std::uint32_t>> splitVectorIndices(std::size_t size, unsigned workers) {
    if (workers == 0) workers = 1;
    const std::size_t chunkCount = size < workers ? size : workers;
    std::vector<std::vector<std::uint32_t>> chunks(chunkCount);
    const std::size_t base = size / workers;
    std::size_t extra = size % workers;
    std::uint32_t next = 0;
    for (auto& chunk : chunks) {
        const std::size_t length = base + (extra > 0 ? 1 : 0);
        chunk.reserve(length);
        for (std::size_t k = 0; k < length; ++k) chunk.push_back(next++);
        if (extra > 0) --extra;
    }
    return chunks;
}

} // namespace Engine::epriv
