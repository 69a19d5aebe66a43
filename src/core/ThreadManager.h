#pragma once
// ThreadManager: the engine's worker pool. Tasks run on the workers; their completion callbacks
// run later on the main thread (processCompletedJobs, waitForAll), which alone touches the job list.
// Besides the jobs, the pool runs fork-join batches (forEachChunk) for the per-frame updates: the
// calling thread and the idle workers take the chunks one by one, without a heap block per chunk.
// The job queue (Boost.Asio) lives in ThreadManager.cpp, so that including this header does not
// compile Asio.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <mutex>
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
    /**
     * @brief Runs work(chunk) for every chunk in 0..chunks-1 and returns when all have finished.
     *        The calling thread takes chunks too; workers busy with a job (a model import) are
     *        not waited for, and the job list is not touched. Allocates nothing.
     * @note Main thread only; `work` must not call forEachChunk. If chunks throw, the first
     *       exception is rethrown here once every chunk has finished.
     */
    template <class Work> void forEachChunk(std::size_t chunks, const Work& work) {
        runBatch(chunks, &work, [](const void* w, std::size_t chunk) { (*static_cast<const Work*>(w))(chunk); });
    }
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
    using ChunkCall = void (*)(const void* work, std::size_t chunk);

    // The batch of forEachChunk. The fields other than the counters are written under `mutex`
    // while no worker is inside the batch (helpers == 0), and only read by its helpers.
    struct Batch {
        const void* work = nullptr;
        ChunkCall call = nullptr;
        std::size_t count = 0;
        bool open = false;
        unsigned helpers = 0;             // workers inside the batch; under `mutex`
        std::exception_ptr error;         // first exception of a chunk; under `mutex`
        std::atomic<std::size_t> next{0}; // the next chunk to be taken
    };

    void runBatch(std::size_t chunks, const void* work, ChunkCall call);
    // Takes and runs chunks of the open batch until none is left.
    void takeChunks();
    void workerLoop();

    struct Job {
        std::shared_future<void> done;
        std::function<void()> callback;
    };

    /// The queue of posted tasks and the guard that keeps it running while idle.
    struct JobQueue;

    unsigned workerCount;
    std::unique_ptr<JobQueue> queue;
    std::vector<std::thread> workers;
    std::list<Job> pendingJobs;

    std::mutex mutex;
    std::condition_variable wake;      // workers: a job was queued, a batch opened, or shutdown
    std::condition_variable batchDone; // the caller of forEachChunk: the last helper left
    std::size_t queuedJobs = 0;        // posted and not yet taken by a worker; under `mutex`
    bool stopping = false;             // under `mutex`
    Batch batch;
};

} // namespace Engine::epriv
