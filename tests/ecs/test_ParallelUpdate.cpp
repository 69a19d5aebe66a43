// Parallel updates of a system's components: how a pool is cut into chunks, and the update
// over them (every component once, busy workers not waited for, a chunk's exception after the
// others). The batches themselves are ThreadManager's (tests/core).
#include "core/ThreadManager.h"
#include "ecs/ParallelUpdate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <span>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace Engine;
using Chunks = std::vector<std::vector<std::uint32_t>>;

// The first size % chunks ranges hold one index more than the rest: 10 over 4 gives a quotient of
// 2 and a remainder of 2, hence lengths 3, 3, 2, 2.
TEST(ChunkRange, ConsecutiveChunksWhoseFirstOnesTakeTheRemainder) {
    struct Case {
        const char* name;
        std::size_t size;
        std::size_t chunks;
        Chunks expected;
    };
    const Case cases[] = {
        {"4 chunks, 10 bodies", 10, 4, {{0, 1, 2}, {3, 4, 5}, {6, 7}, {8, 9}}},
        {"3 chunks, 3 cameras", 3, 3, {{0}, {1}, {2}}},
        {"1 chunk", 3, 1, {{0, 1, 2}}},
        {"2 chunks, even", 4, 2, {{0, 1}, {2, 3}}},
        {"2 chunks, odd", 5, 2, {{0, 1, 2}, {3, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Chunks split;
        for (std::size_t j = 0; j < c.chunks; ++j) {
            const epriv::IndexRange range = epriv::chunkRange(c.size, c.chunks, j);
            // Writing out the indices lets a single comparison catch a gap, an overlap, a wrong
            // order or an end that is off by one.
            split.emplace_back(range.begin(), range.end());
        }
        EXPECT_EQ(split, c.expected);
    }
}

TEST(ChunkRange, ChunkCountFollowsTheSizeAndTheThreads) {
    struct Case {
        const char* name;
        std::size_t size;
        unsigned workers;
        std::size_t expected;
    };
    // Cases are built from the constants so that tuning these keeps them valid, within limits: 100
    // * least reaches the cap for two workers only while 3 * perThread is at most 100.
    const std::size_t least = epriv::PARALLEL_CHUNK_MIN_COMPONENTS;
    const std::size_t perThread = epriv::PARALLEL_CHUNKS_PER_THREAD;
    // A size of 5.5 times the least gives 5 chunks, because rounding up to 6 would leave each with
    // about 0.92 of the least size. The calling thread counts as one more worker in the cap, so 2
    // workers give 3 * perThread.
    const Case cases[] = {
        {"nothing to split", 0, 2, 0},
        {"fewer than one chunk's worth", 10, 2, 1},
        {"chunks of at least the least size", 5 * least + least / 2, 8, 5},
        {"at most so many per worker and the caller", 100 * least, 2, 3 * perThread},
        {"one worker and the caller", 100 * least, 1, 2 * perThread},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(epriv::parallelChunkCount(c.size, c.workers), c.expected);
    }
}

TEST(ParallelUpdate, EveryComponentIsVisitedOnce) {
    epriv::ThreadManager pool(2);
    std::vector<int> values(100 * epriv::PARALLEL_CHUNK_MIN_COMPONENTS + 7, 0);
    std::atomic<std::size_t> chunks{0};
    std::atomic<std::size_t> visited{0};
    int scale = 3;
    // Each chunk receives the whole span and indexes it with its own range. Chunks write disjoint
    // elements, so the values need no synchronisation, while the two counters are shared and must
    // be atomic. The trailing argument arrives by reference in every call.
    epriv::updateInParallel(
        pool, std::span<int>(values),
        [&](epriv::IndexRange indices, std::span<int> v, int& factor) {
            ++chunks;
            for (std::uint32_t i : indices) v[i] += factor;
            visited += indices.size();
        },
        scale);
    EXPECT_EQ(chunks.load(), epriv::parallelChunkCount(values.size(), 2));
    EXPECT_EQ(visited.load(), values.size());
    // A skipped component would still be 0 and one visited twice would be 6, so a 3 everywhere
    // proves exactly one visit.
    EXPECT_EQ(std::count(values.begin(), values.end(), 3), static_cast<long>(values.size()));
    EXPECT_EQ(pool.getPendingJobCount(), 0u);
}

TEST(ParallelUpdate, BusyWorkersNeitherHoldUpTheUpdateNorHaveTheirCallbacksRun) {
    // A model import on each worker: the calling thread must take every chunk itself instead of
    // waiting for them, and must not run their completion callbacks (GPU uploads) in the middle of
    // the system update.
    epriv::ThreadManager pool(2);
    std::promise<void> release;
    // Shared, so that each job can hold its own copy and both wait for the one promise.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> importsRunning{0};
    int callbacksRan = 0;
    for (int k = 0; k < 2; ++k)
        pool.addJobWithPostCallback(
            [released, &importsRunning] {
                ++importsRunning;
                // The limit keeps a broken update from hanging the test: the release comes only
                // after the update returns, so an update that waited for these jobs would
                // otherwise never end.
                released.wait_for(std::chrono::seconds(5));
            },
            [&] { ++callbacksRan; });
    while (importsRunning.load() < 2) std::this_thread::yield();
    std::vector<int> values(epriv::PARALLEL_UPDATE_MIN_COMPONENTS, 0);
    const auto mainThread = std::this_thread::get_id();
    std::atomic<int> offMain{0};
    epriv::updateInParallel(pool, std::span<int>(values), [&](epriv::IndexRange indices, std::span<int> v) {
        if (std::this_thread::get_id() != mainThread) ++offMain;
        for (std::uint32_t i : indices) v[i] = 1;
    });
    EXPECT_EQ(std::count(values.begin(), values.end(), 1), static_cast<long>(values.size()));
    EXPECT_EQ(offMain.load(), 0) << "a chunk ran on a worker that was busy with an import";
    EXPECT_EQ(callbacksRan, 0) << "the update ran an import's callback";
    EXPECT_EQ(pool.getPendingJobCount(), 2u);
    // Release before waiting, or waitForAll would have to sit out the imports' time limit.
    release.set_value();
    pool.waitForAll();
    EXPECT_EQ(callbacksRan, 2);
}

TEST(ParallelUpdate, AChunksExceptionReachesTheCallerAfterEveryChunkHasRun) {
    epriv::ThreadManager pool(2);
    std::vector<int> values(8 * epriv::PARALLEL_CHUNK_MIN_COMPONENTS, 0);
    std::atomic<std::size_t> visited{0};
    EXPECT_THROW(epriv::updateInParallel(pool, std::span<int>(values),
                                         [&](epriv::IndexRange indices, std::span<int>) {
                                             // Only the first chunk starts at index 0, so exactly
                                             // one throws, and it does so before adding to the
                                             // count.
                                             if (indices.front() == 0) throw std::runtime_error("chunk failed");
                                             visited += indices.size();
                                         }),
                 std::runtime_error);
    // The failed chunk's length is all that may be missing from the count. An exception passed on
    // before the other chunks had finished could leave it shorter, with chunks still using these
    // local variables.
    const std::size_t first = epriv::chunkRange(values.size(), epriv::parallelChunkCount(values.size(), 2), 0).size();
    EXPECT_EQ(visited.load(), values.size() - first);
    // The pool serves the next update as usual.
    epriv::updateInParallel(pool, std::span<int>(values), [](epriv::IndexRange indices, std::span<int> v) {
        for (std::uint32_t i : indices) v[i] = 2;
    });
    EXPECT_EQ(std::count(values.begin(), values.end(), 2), static_cast<long>(values.size()));
}
