/*
 * Buffers event lines in one string and lets a worker thread append them to the file in batches.
 * Append only adds to the buffer; the worker wakes on the interval, on a flush request or on
 * shutdown, swaps the buffer out under the mutex and writes it unlocked. Line counters and attempt
 * counters, guarded by the same mutex, tell a waiting Flush when its lines are settled. A failed
 * batch returns to the front of the buffer, so line order holds.
 */
#include "sdk/analytics/EventLogWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/core/Log.h"

namespace sdk {
namespace {

// Appends `text` and flushes it to the kernel; an error text on failure.
std::string AppendToFile(const std::filesystem::path& file, const std::string& text) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return "cannot create " + file.parent_path().string() + ": " + ec.message();
    std::FILE* out = std::fopen(file.c_str(), "ab");
    if (!out) return "cannot open " + file.string() + ": " + std::strerror(errno);
    const size_t done = std::fwrite(text.data(), 1, text.size(), out);
    const bool flushed = std::fflush(out) == 0;
    // Saved before fclose, which may change errno.
    const int error = errno;
    const bool closed = std::fclose(out) == 0;
    if (done != text.size() || !flushed || !closed)
        return "cannot write " + file.string() + ": " + std::strerror(error);
    return {};
}

}  // namespace

EventLogWriter::EventLogWriter(std::filesystem::path eventsFile, std::chrono::milliseconds interval)
    : file(std::move(eventsFile)), flushInterval(interval), worker([this] { Run(); }) {}

EventLogWriter::~EventLogWriter() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    worker.join();
}

void EventLogWriter::Append(std::string_view line) {
    std::lock_guard lock(mutex);
    pending.append(line);
    pending.push_back('\n');
    ++appendedCount;
}

void EventLogWriter::Flush() {
    std::unique_lock lock(mutex);
    const uint64_t target = appendedCount;
    // An attempt already running may have taken its batch before the last lines came: only one begun
    // after this request settles a failure.
    const uint64_t firstAttemptAfter = attemptsStarted + 1;
    // Stays set if the worker is in the middle of a write, so its next wait returns at once
    // instead of after a full interval.
    flushRequested = true;
    wake.notify_all();
    // With attempt 5 still running, attemptsStarted is 5 and the awaited attempt is 6: a failure
    // of 5 does not end the wait, a failure of 6 does.
    written.wait(lock, [&] { return writtenCount >= target || attemptsFinished >= firstAttemptAfter || stopping; });
}

uint64_t EventLogWriter::GetDroppedLineCount() const {
    std::lock_guard lock(mutex);
    return droppedCount;
}

void EventLogWriter::Run() {
    std::unique_lock lock(mutex);
    while (true) {
        wake.wait_for(lock, flushInterval, [this] { return flushRequested || stopping; });
        flushRequested = false;
        // Read before the write, which releases the lock: if stopping is set during it, the loop
        // goes round once more and writes the lines that came meanwhile.
        const bool last = stopping;
        WritePending(lock);
        if (last) break;
    }
    written.notify_all();
}

void EventLogWriter::WritePending(std::unique_lock<std::mutex>& lock) {
    ++attemptsStarted;
    if (pending.empty()) {
        // An attempt with nothing to write counts too, since Flush compares attempt numbers.
        ++attemptsFinished;
        written.notify_all();
        return;
    }
    std::string batch;
    batch.swap(pending);
    // Taken under the same lock as the swap, so it counts exactly the lines up to the end of this
    // batch.
    const uint64_t batchEnd = appendedCount;
    // The disk is touched without the lock, so Append never waits for it.
    lock.unlock();
    const std::string error = AppendToFile(file, batch);
    lock.lock();
    if (error.empty()) {
        writtenCount = batchEnd;
        if (failing) engine::Log::Info("Analytics: the event log is written again");
        failing = false;
    } else {
        // Once per outage, not at every retry.
        if (!failing) engine::Log::Error("Analytics: " + error + "; the events are kept for the next attempt");
        failing = true;
        // Lines appended meanwhile go after the batch that failed.
        pending.insert(0, batch);
        if (pending.size() > MAX_PENDING_BYTES) {
            // Cuts after a line break so that only whole lines go. If the limit were 10 bytes and
            // 14 were pending, the search would start at index 4; a break at 6 drops 7 bytes and
            // keeps 7.
            const size_t cut = pending.find('\n', pending.size() - MAX_PENDING_BYTES);
            const size_t dropEnd = cut == std::string::npos ? pending.size() : cut + 1;
            const auto end = pending.begin() + static_cast<std::ptrdiff_t>(dropEnd);
            const auto dropped = static_cast<uint64_t>(std::count(pending.begin(), end, '\n'));
            pending.erase(0, dropEnd);
            droppedCount += dropped;
            // Dropped lines count as settled, otherwise the total would lag behind what Flush
            // waits for.
            writtenCount += dropped;
            engine::Log::Error("Analytics: dropped " + std::to_string(dropped) + " events that could not be written");
        }
    }
    ++attemptsFinished;
    written.notify_all();
}

}  // namespace sdk
