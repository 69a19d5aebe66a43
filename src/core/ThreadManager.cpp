#include "core/ThreadManager.h"

#include "core/EngineGlobals.h"

#include <boost/asio/post.hpp>

#include <chrono>
#include <memory>

namespace Engine::epriv {

ThreadManager::ThreadManager(unsigned workers_)
    : workerCount(workers_ != 0 ? workers_ : workerCountFor(std::thread::hardware_concurrency())),
      workGuard(boost::asio::make_work_guard(queue)) {
    workers.reserve(workerCount);
    for (unsigned i = 0; i < workerCount; ++i) workers.emplace_back([this] { queue.run(); });
    Core::threadManager = this;
}

ThreadManager::~ThreadManager() {
    workGuard.reset();
    queue.stop();
    for (auto& worker : workers) worker.join();
    pendingJobs.clear();
    if (Core::threadManager == this) Core::threadManager = nullptr;
}

void ThreadManager::addJob(std::function<void()> task) { addJobWithPostCallback(std::move(task), {}); }

void ThreadManager::addJobWithPostCallback(std::function<void()> task, std::function<void()> callback) {
    auto packaged = std::make_shared<std::packaged_task<void()>>(std::move(task));
    pendingJobs.push_back(Job{packaged->get_future().share(), std::move(callback)});
    boost::asio::post(queue, [packaged] { (*packaged)(); });
}

std::future<void> ThreadManager::addTask(std::function<void()> task) {
    auto packaged = std::make_shared<std::packaged_task<void()>>(std::move(task));
    std::future<void> done = packaged->get_future();
    boost::asio::post(queue, [packaged] { (*packaged)(); });
    return done;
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
