/*
 * Drives a thread pool through its two ways of taking work and checks which thread runs what, and
 * when. Single jobs run on workers, while their completion callbacks wait until the test's thread
 * calls processCompletedJobs or waitForAll. Chunk batches block the caller until the whole batch
 * has run and leave pending jobs and their callbacks alone. Promises and shared futures hold jobs
 * at known points, so the order checks do not rest on lucky timing.
 */
#include "core/ThreadManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

using Engine::epriv::ThreadManager;

TEST(ThreadManager, WorkerCountFollowsTheHardwareWithAtLeastOne) {
    // std::thread::hardware_concurrency may return 0 when the count is unknown; a pool sized by
    // that would have no thread to run a job.
    EXPECT_EQ(ThreadManager::workerCountFor(0), 1u);
    EXPECT_EQ(ThreadManager::workerCountFor(1), 1u);
    EXPECT_EQ(ThreadManager::workerCountFor(8), 8u);
    ThreadManager pool(3);
    EXPECT_EQ(pool.getWorkerCount(), 3u);
}

TEST(ThreadManager, WaitForAllWithNothingPendingReturnsAtOnce) {
    ThreadManager pool(1);
    pool.waitForAll();
    EXPECT_EQ(pool.getPendingJobCount(), 0u);
}

TEST(ThreadManager, WaitForAllFinishesEveryJobAndRunsCallbacksOnTheCallingThreadInOrder) {
    ThreadManager pool(2);
    // The counter is atomic because two workers raise it at once. The two vectors need no lock as
    // long as callbacks stay on the calling thread, which the id comparison below confirms.
    std::atomic<int> ran{0};
    std::vector<int> callbacks;
    const auto mainThread = std::this_thread::get_id();
    std::vector<std::thread::id> callbackThreads;
    for (int i = 0; i < 16; ++i)
        pool.addJobWithPostCallback([&ran] { ++ran; },
                                    [&callbacks, &callbackThreads, i] {
                                        callbacks.push_back(i);
                                        callbackThreads.push_back(std::this_thread::get_id());
                                    });
    pool.addJob([&ran] { ++ran; }); // no callback: finishes and is forgotten without effect
    pool.waitForAll();
    EXPECT_EQ(ran.load(), 17);
    EXPECT_EQ(pool.getPendingJobCount(), 0u);
    ASSERT_EQ(callbacks.size(), 16u);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(callbacks[static_cast<std::size_t>(i)], i);
        EXPECT_EQ(callbackThreads[static_cast<std::size_t>(i)], mainThread);
    }
}

TEST(ThreadManager, AFinishedJobIsNotHeldBackByAnEarlierRunningOne) {
    // Two workers are needed: the first job occupies one until the gate opens, and with a single
    // worker the wait for secondDone would never return.
    ThreadManager pool(2);
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::promise<void> secondDone;
    std::vector<int> callbacks;
    pool.addJobWithPostCallback([gate] { gate.wait(); }, [&] { callbacks.push_back(1); });
    pool.addJobWithPostCallback([&secondDone] { secondDone.set_value(); }, [&] { callbacks.push_back(2); });
    secondDone.get_future().wait();
    // The second job may still be settling its own future; poll until it is processed.
    while (pool.getPendingJobCount() == 2) pool.processCompletedJobs();
    // Callbacks follow completion here, not submission: job 2 reports while job 1 still counts as
    // pending.
    EXPECT_EQ(callbacks, std::vector<int>{2});
    EXPECT_EQ(pool.getPendingJobCount(), 1u);
    // Must come before waitForAll, which would otherwise block on the gated job forever.
    release.set_value();
    pool.waitForAll();
    EXPECT_EQ(callbacks, (std::vector<int>{2, 1}));
}

TEST(ThreadManager, ATaskThatThrowsReportsOnTheMainThreadWithoutItsCallback) {
    ThreadManager pool(1);
    bool called = false;
    pool.addJobWithPostCallback([] { throw std::runtime_error("task failed"); }, [&] { called = true; });
    // The exception crosses from the worker to the thread that collects the job. The failed job
    // still leaves the pending count, so a later wait does not meet it again.
    EXPECT_THROW(pool.waitForAll(), std::runtime_error);
    EXPECT_FALSE(called);
    EXPECT_EQ(pool.getPendingJobCount(), 0u);
}

TEST(ThreadManager, ShutdownDropsPendingCallbacksWithoutRunningThem) {
    bool called = false;
    std::promise<void> release;
    {
        ThreadManager pool(1);
        std::shared_future<void> gate = release.get_future().share();
        pool.addJobWithPostCallback([gate] { gate.wait(); }, [&] { called = true; });
        // Opens the gate before the pool is destroyed at the closing brace, so the job can end.
        // Nothing collects it in between, hence its callback is still due when the destructor
        // runs.
        release.set_value();
    }
    EXPECT_FALSE(called);
}

TEST(ThreadManagerChunks, EveryChunkRunsOnceAndTheCallReturnsWhenAllHaveRun) {
    const struct {
        const char* name;
        unsigned workers;
        std::size_t chunks;
    } cases[] = {
        {"no chunk", 2, 0},
        {"one chunk", 2, 1},
        {"more chunks than threads", 2, 37},
        {"one worker", 1, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ThreadManager pool(c.workers);
        // One counter per chunk, since a plain total of 37 would also come out if one chunk ran
        // twice and another not at all. The vector gets its final size here because atomics cannot
        // be copied or moved.
        std::vector<std::atomic<int>> runs(c.chunks);
        pool.forEachChunk(c.chunks, [&](std::size_t chunk) { ++runs[chunk]; });
        for (std::size_t i = 0; i < c.chunks; ++i) EXPECT_EQ(runs[i].load(), 1) << "chunk " << i;
        EXPECT_EQ(pool.getPendingJobCount(), 0u);
    }
}

TEST(ThreadManagerChunks, BusyWorkersAreNotWaitedForAndTheirCallbacksDoNotRun) {
    // A model import on each worker: the calling thread must take every chunk itself instead of
    // waiting for them, and must not run their completion callbacks (GPU uploads) in the middle
    // of the batch.
    ThreadManager pool(2);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> importsRunning{0};
    int callbacksRan = 0;
    for (int k = 0; k < 2; ++k)
        pool.addJobWithPostCallback(
            [released, &importsRunning] {
                // Raised before the wait, so once the count reaches 2 both workers are known to be
                // occupied when the batch starts.
                ++importsRunning;
                // The time limit lets the jobs end by themselves if the batch does wait for the
                // workers, so the test fails instead of hanging.
                released.wait_for(std::chrono::seconds(5));
            },
            [&] { ++callbacksRan; });
    while (importsRunning.load() < 2) std::this_thread::yield();
    const auto mainThread = std::this_thread::get_id();
    std::atomic<int> offMain{0};
    std::atomic<int> ran{0};
    pool.forEachChunk(16, [&](std::size_t) {
        if (std::this_thread::get_id() != mainThread) ++offMain;
        ++ran;
    });
    EXPECT_EQ(ran.load(), 16);
    EXPECT_EQ(offMain.load(), 0) << "a chunk ran on a worker that was busy with an import";
    EXPECT_EQ(callbacksRan, 0) << "the batch ran an import's callback";
    // Both imports are still pending, so the batch finished without collecting them.
    EXPECT_EQ(pool.getPendingJobCount(), 2u);
    release.set_value();
    pool.waitForAll();
    EXPECT_EQ(callbacksRan, 2);
}

TEST(ThreadManagerChunks, AChunksExceptionReachesTheCallerAfterEveryOtherChunkHasRun) {
    ThreadManager pool(2);
    std::atomic<int> ran{0};
    EXPECT_THROW(pool.forEachChunk(12,
                                   [&](std::size_t chunk) {
                                       // Chunk 0 throws before counting, which leaves 12 - 1 = 11
                                       // runs. The call may only rethrow after the last chunk,
                                       // because the chunks refer to locals of the caller.
                                       if (chunk == 0) throw std::runtime_error("chunk failed");
                                       ++ran;
                                   }),
                 std::runtime_error);
    EXPECT_EQ(ran.load(), 11);
    // The pool serves the next batch as usual.
    std::atomic<int> again{0};
    pool.forEachChunk(5, [&](std::size_t) { ++again; });
    EXPECT_EQ(again.load(), 5);
}
