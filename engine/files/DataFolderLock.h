#pragma once
// One running game per folder: an exclusive advisory lock (flock(2)) on a lock file in the folder,
// held for as long as the object lives. The system drops the lock when the process ends, however
// it ends, so a crash or SIGKILL never leaves a stale lock behind; programs the game starts do not
// inherit it. Processes that only read the folder need no lock.
#include <filesystem>
#include <memory>
#include <string>

namespace engine {

class DataFolderLock {
public:
    static constexpr const char* FILE_NAME = "blockfall.lock";

    enum class Outcome {
        ACQUIRED,
        HELD_ELSEWHERE,  // another process (or another lock in this one) holds the folder
        FAILED,          // the folder or its lock file could not be made or opened
    };

    // Creates the folder when missing and takes its lock. Null when that fails, with `outcome`
    // saying why and `error` a sentence naming the folder as `kind` ("data folder") and, when it is
    // held elsewhere, the holder's process id. A folder held elsewhere is left exactly as it was.
    static std::unique_ptr<DataFolderLock> Acquire(const std::filesystem::path& folder, const std::string& kind,
                                                   Outcome& outcome, std::string& error);
    ~DataFolderLock();  // releases the lock; the lock file stays
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    const std::filesystem::path& Folder() const { return folder; }

private:
    DataFolderLock(std::filesystem::path folder, int fd) : folder(std::move(folder)), fd(fd) {}

    std::filesystem::path folder;
    int fd;
};

}  // namespace engine
