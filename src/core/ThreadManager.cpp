#include "core/ThreadManager.h"

#include "core/EngineGlobals.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <chrono>
#include <memory>
#include <utility>

namespace Engine::epriv {

struct ThreadManager::JobQueue {
    boost::asio::io_context context;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard{
        boost::asio::make_work_guard(context)};
};

ThreadManager::ThreadManager(unsigned workers_)
    : workerCount(workers_ != 0 ? workers_ : workerCountFor(std::thread::hardware_concurrency())),
      queue(std::make_unique<JobQueue>()) {
    workers.reserve(workerCount);
    for (unsigned i = 0; i < workerCount; ++i) workers.emplace_back([this] { workerLoop(); });
    Core::threadManager = this;
}

ThreadManager::~ThreadManager() {
    {
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    queue->guard.reset();
    queue->context.stop();
    for (auto& worker : workers) worker.join();
    pendingJobs.clear();
    if (Core::threadManager == this) Core::threadManager = nullptr;
}

void ThreadManager::addJob(std::function<void()> task) { addJobWithPostCallback(std::move(task), {}); }

void ThreadManager::addJobWithPostCallback(std::function<void()> task, std::function<void()> callback) {
    auto packaged = std::make_shared<std::packaged_task<void()>>(std::move(task));
    pendingJobs.push_back(Job{packaged->get_future().share(), std::move(callback)});
    boost::asio::post(queue->context, [packaged] { (*packaged)(); });
    {
        const std::lock_guard lock(mutex);
        ++queuedJobs;
    }
    wake.notify_one();
}

// A worker sleeps until there is something to do. An open batch goes before queued jobs: the
// frame's update waits for it, while a job (a model import) is waited for by nobody in particular.
// Each queued job was counted after it was posted, so a worker that takes one from the count
// finds at least one handler in the queue.
void ThreadManager::workerLoop() {
    std::unique_lock lock(mutex);
    for (;;) {
        const auto batchHasWork = [this] { return batch.open && batch.next.load() < batch.count; };
        wake.wait(lock, [&] { return stopping || queuedJobs > 0 || batchHasWork(); });
        if (stopping) return;
        if (batchHasWork()) {
            ++batch.helpers;
            lock.unlock();
            takeChunks();
            lock.lock();
            if (--batch.helpers == 0) batchDone.notify_one();
            continue;
        }
        --queuedJobs;
        lock.unlock();
        queue->context.poll_one();
        lock.lock();
    }
}

void ThreadManager::takeChunks() {
    for (std::size_t chunk = batch.next.fetch_add(1); chunk < batch.count; chunk = batch.next.fetch_add(1)) {
        try {
            batch.call(batch.work, chunk);
        } catch (...) {
            const std::lock_guard lock(mutex);
            if (!batch.error) batch.error = std::current_exception();
        }
    }
}

void ThreadManager::runBatch(std::size_t chunks, const void* work, ChunkCall call) {
    if (chunks == 0) return;
    if (chunks == 1) {
        call(work, 0);
        return;
    }
    {
        const std::lock_guard lock(mutex);
        batch.work = work;
        batch.call = call;
        batch.count = chunks;
        batch.error = nullptr;
        batch.next.store(0);
        batch.open = true;
    }
    wake.notify_all();
    takeChunks();
    // Every chunk is taken now; the ones a worker took are done when it leaves the batch.
    std::exception_ptr error;
    {
        std::unique_lock lock(mutex);
        batchDone.wait(lock, [this] { return batch.helpers == 0; });
        batch.open = false;
        error = std::exchange(batch.error, nullptr);
    }
    if (error) std::rethrow_exception(error);
}

void ThreadManager::processCompletedJobs() {
    for (auto it = pendingJobs.begin(); it != pendingJobs.end();) {
        if (it->done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ++it;
            continue;
        }
        // Detach the entry first: the callback may queue further jobs.
        Job job = std::move(*it);
        it = pendingJobs.erase(it);
        // A task that threw reports its exception here, on the main thread, and its callback
        // does not run.
        job.done.get();
        if (job.callback) job.callback();
    }
}

void ThreadManager::waitForAll() {
    if (pendingJobs.empty()) return;
    for (auto& job : pendingJobs) job.done.wait();
    processCompletedJobs();
}

} // namespace Engine::epriv
