#pragma once
// Appends lines to a file from a worker thread, so sending an event never waits for the disk.
// Appended lines are buffered and written at least once per flush interval, on Flush, and when the
// writer goes away. A write that fails keeps its lines for the next attempt.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace sdk {

class EventLogWriter {
public:
    static constexpr size_t MAX_PENDING_BYTES =
        8u << 20;  // while the file cannot be written; older lines are dropped beyond

    EventLogWriter(std::filesystem::path file, std::chrono::milliseconds flushInterval);
    // Writes whatever is still buffered, then stops the worker.
    ~EventLogWriter();
    EventLogWriter(const EventLogWriter&) = delete;
    EventLogWriter& operator=(const EventLogWriter&) = delete;

    // Queues one line (without its line break); returns at once.
    void Append(std::string_view line);
    // Blocks until every line appended so far has been written, or a write attempt failed.
    void Flush();

    const std::filesystem::path& GetFile() const { return file; }
    // Lines dropped because the file could not be written for too long.
    uint64_t GetDroppedLineCount() const;

private:
    void Run();
    void WritePending(std::unique_lock<std::mutex>& lock);

    const std::filesystem::path file;
    const std::chrono::milliseconds flushInterval;
    mutable std::mutex mutex;
    std::condition_variable wake;     // a flush was asked for or the writer is stopping
    std::condition_variable written;  // a write attempt finished
    std::string pending;              // complete lines, each ending in '\n'; guarded by mutex
    uint64_t appendedCount = 0;       // lines appended so far; guarded by mutex
    uint64_t writtenCount = 0;        // lines of those that are on disk or dropped; guarded by mutex
    uint64_t attemptsStarted = 0;     // write attempts begun; guarded by mutex
    uint64_t attemptsFinished = 0;    // guarded by mutex
    uint64_t droppedCount = 0;        // guarded by mutex
    bool flushRequested = false;      // guarded by mutex
    bool stopping = false;            // guarded by mutex
    bool failing = false;             // the last write failed; worker only
    std::thread worker;
};

}  // namespace sdk
