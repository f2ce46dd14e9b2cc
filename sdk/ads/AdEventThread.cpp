/*
 * Runs posted jobs one at a time: Post queues a job and wakes Run, which takes the front one, runs
 * it and signals idle once the queue is empty. The mutex guards jobs, running and stopping.
 */
#include "sdk/ads/AdEventThread.h"

#include <exception>

#include "engine/core/Log.h"

namespace sdk::ads {

AdEventThread::AdEventThread() : thread([this] { Run(); }) {}

AdEventThread::~AdEventThread() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
        jobs.clear();
    }
    wake.notify_all();
    thread.join();
}

void AdEventThread::Post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex);
        if (stopping) return;
        jobs.push_back(std::move(job));
    }
    wake.notify_one();
}

void AdEventThread::WaitUntilIdle() {
    // A job that waited here would wait for itself, since running stays true until it returns.
    if (IsCurrent()) return;
    std::unique_lock lock(mutex);
    idle.wait(lock, [this] { return (jobs.empty() && !running) || stopping; });
}

void AdEventThread::Run() {
    std::unique_lock lock(mutex);
    while (true) {
        wake.wait(lock, [this] { return stopping || !jobs.empty(); });
        if (stopping) break;
        std::function<void()> job = std::move(jobs.front());
        jobs.pop_front();
        running = true;
        // Unlocked so that the job can call Post itself; running stays true meanwhile, so an empty
        // queue is not yet taken for idle.
        lock.unlock();
        // A handler that throws must not take the SDK's thread down with it.
        try {
            job();
        } catch (const std::exception& e) {
            engine::Log::Exception(std::string("Ads SDK: an event handler threw: ") + e.what());
        } catch (...) {
            engine::Log::Exception("Ads SDK: an event handler threw");
        }
        lock.lock();
        running = false;
        if (jobs.empty()) idle.notify_all();
    }
    idle.notify_all();
}

}  // namespace sdk::ads
