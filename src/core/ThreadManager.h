#pragma once
// ThreadManager: the engine's worker pool. Tasks run on the workers; their completion callbacks
// run later on the main thread (processCompletedJobs, waitForAll), which alone touches the job list.

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <functional>
#include <future>
#include <list>
#include <thread>
#include <vector>

namespace Engine::epriv {

class ThreadManager final {
public:
    /// Starts one worker per logical processor, or `workers` when given (at least one).
    explicit ThreadManager(unsigned workers = 0);
    /// Stops the queue (tasks not yet started are dropped), joins the workers and drops the
    /// pending callbacks without running them.
    ~ThreadManager();
    ThreadManager(const ThreadManager&) = delete; // owns threads
    ThreadManager& operator=(const ThreadManager&) = delete;

    /// Queues `task`; main thread only.
    void addJob(std::function<void()> task);
    /// Queues `task`; `callback` runs on the main thread once the task has finished.
    void addJobWithPostCallback(std::function<void()> task, std::function<void()> callback);
    /// Queues `task` outside the job list: only the returned future waits for it (and reports
    /// its exception); waitForAll and processCompletedJobs do not see it. Main thread only.
    [[nodiscard]] std::future<void> addTask(std::function<void()> task);
    /// Runs the callbacks of finished jobs in submission order and forgets those jobs.
    void processCompletedJobs();
    /// Blocks until every job submitted so far has finished, then runs their callbacks.
    void waitForAll();

    [[nodiscard]] unsigned getWorkerCount() const { return workerCount; }
    [[nodiscard]] std::size_t getPendingJobCount() const { return pendingJobs.size(); }

    /// The worker count for a reported hardware concurrency: 0 (unknown) means one worker.
    static unsigned workerCountFor(unsigned hardwareConcurrency) {
        return hardwareConcurrency == 0 ? 1u : hardwareConcurrency;
    }

private:
    struct Job {
        std::shared_future<void> done;
        std::function<void()> callback;
    };

    unsigned workerCount;
    boost::asio::io_context queue;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> workGuard;
    std::vector<std::thread> workers;
    std::list<Job> pendingJobs;
};

} // namespace Engine::epriv
