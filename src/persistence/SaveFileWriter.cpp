/*
 * Writes files one after another on a worker thread that the first Begin starts. Begin fills the
 * job slot and wakes Run, which writes the file and leaves the outcome in a second slot for Poll
 * or Wait. Since busy stays set until that outcome is collected, neither slot is overwritten while
 * in use.
 */
#include "src/persistence/SaveFileWriter.h"

namespace blockfall {

SaveFileWriter::~SaveFileWriter() {
    if (!thread.joinable()) return;
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_one();
    thread.join();  // a job already handed over is written before the thread leaves
}

bool SaveFileWriter::Begin(Job next) {
    if (busy) return false;
    if (!thread.joinable()) thread = std::thread([this] { Run(); });
    {
        std::lock_guard lock(mutex);
        job = std::move(next);
    }
    busy = true;
    wake.notify_one();
    return true;
}

std::optional<SaveFileWriter::Finished> SaveFileWriter::Poll() {
    std::lock_guard lock(mutex);
    if (!finished) return std::nullopt;
    busy = false;
    return std::exchange(finished, std::nullopt);
}

std::optional<SaveFileWriter::Finished> SaveFileWriter::Wait() {
    if (!busy) return std::nullopt;
    std::unique_lock lock(mutex);
    finishedCondition.wait(lock, [this] { return finished.has_value(); });
    busy = false;
    return std::exchange(finished, std::nullopt);
}

void SaveFileWriter::Run() {
    std::unique_lock lock(mutex);
    while (true) {
        wake.wait(lock, [this] { return job.has_value() || stopping; });
        // Tests the job rather than the stop flag, so a pending job is still written during
        // shutdown.
        if (!job) return;
        Job current = std::move(*job);
        job.reset();
        // The lock is released for the slow write, so that Poll does not stall the main thread.
        lock.unlock();
        Finished outcome{current.name, GameSave::WriteFile(current.folder, current.name, current.data)};
        lock.lock();
        finished = std::move(outcome);
        finishedCondition.notify_one();
    }
}

}  // namespace blockfall
