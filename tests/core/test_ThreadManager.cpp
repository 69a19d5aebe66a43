/*
 * Checks the pool from its owner's side: jobs run on worker threads, while their callbacks wait
 * until the owning thread calls waitForAll or processCompletedJobs. The pending count drops only
 * when a finished job has been collected by one of those calls. Promises and shared futures hold
 * jobs at known points, so the ordering checks need no sleeps.
 */
#include "core/ThreadManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <vector>

using Engine::epriv::ThreadManager;

TEST(ThreadManager, WorkerCountFollowsTheHardwareWithAtLeastOne) {
    // std::thread::hardware_concurrency may return 0 when the count is unknown, and a pool without
    // workers could run nothing.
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
    // Atomic because two workers increment it; the vectors need no lock as long as callbacks stay
    // on this thread.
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
    ThreadManager pool(2);
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::promise<void> secondDone;
    std::vector<int> callbacks;
    // Occupies one of the two workers until release is set, so the second job has to finish on the
    // other.
    pool.addJobWithPostCallback([gate] { gate.wait(); }, [&] { callbacks.push_back(1); });
    pool.addJobWithPostCallback([&secondDone] { secondDone.set_value(); }, [&] { callbacks.push_back(2); });
    secondDone.get_future().wait();
    // The second job may still be settling its own future; poll until it is processed.
    while (pool.getPendingJobCount() == 2) pool.processCompletedJobs();
    // Job 1 is still blocked at the gate, so only callback 2 can have run.
    EXPECT_EQ(callbacks, std::vector<int>{2});
    EXPECT_EQ(pool.getPendingJobCount(), 1u);
    release.set_value();
    pool.waitForAll();
    EXPECT_EQ(callbacks, (std::vector<int>{2, 1}));
}

TEST(ThreadManager, ATaskThatThrowsReportsOnTheMainThreadWithoutItsCallback) {
    ThreadManager pool(1);
    bool called = false;
    pool.addJobWithPostCallback([] { throw std::runtime_error("task failed"); }, [&] { called = true; });
    // The worker's exception is rethrown here, and the failed job must still leave the pending
    // count.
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
        // Opened before the scope ends, so the worker can finish while the pool is destroyed; no
        // call here collects the callback.
        release.set_value();
    }
    EXPECT_FALSE(called);
}
