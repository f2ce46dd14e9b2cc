#include "engine/files/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace engine {
namespace {

std::string Quoted(const std::filesystem::path& folder) {
    std::string quoted = "\"";
    quoted += folder.string();
    quoted += '"';
    return quoted;
}

// The process id the holder wrote into the lock file; empty when unreadable.
std::string HolderOf(int fd) {
    char buffer[32] = {};
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (n <= 0) return {};
    std::string_view text(buffer, static_cast<size_t>(n));
    text = text.substr(0, text.find_first_not_of("0123456789"));
    return std::string(text);
}

}  // namespace

std::unique_ptr<DataFolderLock> DataFolderLock::Acquire(const std::filesystem::path& requested, const std::string& kind,
                                                        Outcome& outcome, std::string& error) {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::absolute(requested, ec).lexically_normal();
    outcome = Outcome::FAILED;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "the " + kind + " " + Quoted(folder) + " could not be made: " + ec.message();
        return nullptr;
    }
    const std::filesystem::path file = folder / FILE_NAME;
    // Close-on-exec: a link opener the game starts must not keep the folder locked after it ends.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "the lock file " + Quoted(file) + " could not be opened: " + std::strerror(errno);
        return nullptr;
    }
    int locked = 0;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int cause = errno;
        if (cause == EWOULDBLOCK) {
            const std::string holder = HolderOf(fd);
            outcome = Outcome::HELD_ELSEWHERE;
            error = "the " + kind + " " + Quoted(folder) + " is in use by another running game" +
                    (holder.empty() ? std::string() : " (process " + holder + ")") +
                    "; only one game at a time may use it";
        } else {
            error = "the lock file " + Quoted(file) + " could not be locked: " + std::strerror(cause);
        }
        ::close(fd);
        return nullptr;
    }
    // Who holds it, for the message a second game gives; only the holder ever writes the file.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
        // The lock holds all the same: a second game's message just lacks the process id.
    }
    outcome = Outcome::ACQUIRED;
    error.clear();
    return std::unique_ptr<DataFolderLock>(new DataFolderLock(folder, fd));
}

DataFolderLock::~DataFolderLock() {
    ::close(fd);  // closing the only descriptor of the open file releases the lock
}

}  // namespace engine
