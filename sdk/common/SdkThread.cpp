/*
 * Runs posted jobs one at a time on a single thread, taking them from a queue guarded by a mutex.
 * The worker releases the mutex while a job runs, so jobs may post further jobs. On destruction
 * the queued jobs are discarded, but one already running is finished before the join returns.
 */
#include "sdk/common/SdkThread.h"

#include <exception>
#include <utility>

#include "engine/core/Log.h"

namespace sdk {

SdkThread::SdkThread(std::string name) : name(std::move(name)), thread([this] { Run(); }) {}

SdkThread::~SdkThread() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
        jobs.clear();
    }
    wake.notify_all();
    thread.join();
}

void SdkThread::Post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex);
        if (stopping) return;
        jobs.push_back(std::move(job));
    }
    wake.notify_one();
}

void SdkThread::WaitUntilIdle() {
    // A job waiting here would wait for itself, as running stays true until it returns.
    if (IsCurrent()) return;
    std::unique_lock lock(mutex);
    idle.wait(lock, [this] { return (jobs.empty() && !running) || stopping; });
}

void SdkThread::Run() {
    std::unique_lock lock(mutex);
    while (true) {
        wake.wait(lock, [this] { return stopping || !jobs.empty(); });
        if (stopping) break;
        std::function<void()> job = std::move(jobs.front());
        jobs.pop_front();
        // Set under the same lock as the pop, so a waiter cannot take the emptied queue for idle.
        running = true;
        lock.unlock();
        // A job that throws must not take the SDK's thread down with it.
        try {
            job();
        } catch (const std::exception& e) {
            engine::Log::Exception(name + ": a job on its thread threw: " + e.what());
        } catch (...) {
            engine::Log::Exception(name + ": a job on its thread threw");
        }
        lock.lock();
        running = false;
        if (jobs.empty()) idle.notify_all();
    }
    idle.notify_all();
}

}  // namespace sdk
