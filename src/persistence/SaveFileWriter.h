#pragma once
// The save writer's worker thread: writes one file at a time off the main thread. The main thread
// hands over a file, then polls once per frame until the write has finished.
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "src/persistence/GameSave.h"

namespace blockfall {

class SaveFileWriter {
public:
    struct Job {
        std::filesystem::path folder;
        std::string name;
        SaveBytes data;
    };
    struct Finished {
        std::string name;
        GameSave::WriteResult result;
    };

    SaveFileWriter() = default;
    // Lets the running write finish, then stops the thread.
    ~SaveFileWriter();
    SaveFileWriter(const SaveFileWriter&) = delete;
    SaveFileWriter& operator=(const SaveFileWriter&) = delete;

    // Starts writing `job` in the background; false while an earlier write is not collected yet.
    bool Begin(Job job);
    // True from Begin until its outcome has been collected by Poll or Wait.
    bool IsBusy() const { return busy; }
    // The outcome of the write once it has finished (collected once); nullopt before.
    std::optional<Finished> Poll();
    // Blocks until the running write has finished and returns its outcome; nullopt when idle.
    std::optional<Finished> Wait();

private:
    void Run();

    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;      // a job arrived or the writer is stopping
    std::condition_variable finishedCondition;
    std::optional<Job> job;            // guarded by mutex
    std::optional<Finished> finished;  // guarded by mutex
    bool stopping = false;             // guarded by mutex
    bool busy = false;                 // main thread only
};

}  // namespace blockfall
