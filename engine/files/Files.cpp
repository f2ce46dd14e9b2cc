/*
 * Holds the process-wide set of folders and does whole-file reads and writes. Defaults computes a
 * Paths value without installing it; SetCurrent does that, and Current returns a reference to the
 * shared instance. Writing goes through a temporary sibling that is renamed over the target only
 * once its contents are flushed, so a failed write leaves the old file in place.
 */
#include "engine/files/Files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace engine {
namespace {

Paths& CurrentPaths() {
    static Paths paths;
    return paths;
}

std::filesystem::path XdgFolder(const char* variable, const char* fallback) {
    // An empty variable counts as unset. Without HOME as well, the data folder becomes
    // ./.local/share/blockfall, relative to the working directory.
    if (const char* value = std::getenv(variable); value && *value) return std::filesystem::path(value) / "blockfall";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / fallback / "blockfall";
}

}  // namespace

Paths Paths::Defaults(const std::filesystem::path& assetsFolder) {
    Paths paths;
    paths.persistentData = XdgFolder("XDG_DATA_HOME", ".local/share");
    paths.config = XdgFolder("XDG_CONFIG_HOME", ".config");
    paths.assets = assetsFolder;
    paths.streamingAssets = assetsFolder / "StreamingAssets";
    return paths;
}

const Paths& Paths::Current() { return CurrentPaths(); }

void Paths::SetCurrent(Paths paths) { CurrentPaths() = std::move(paths); }

std::optional<std::string> ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view contents, std::string& error) {
    std::error_code ec;
    // A failure here is not reported directly; the open below then fails and supplies the message.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    // Kept in the target's folder because rename cannot cross file systems.
    const std::filesystem::path temporary = file.string() + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = temporary.string() + ": " + std::strerror(errno);
        return false;
    }
    size_t written = 0;
    while (written < contents.size()) {
        // write may accept fewer bytes than asked, so the loop resumes at the offset reached, and
        // repeats a call interrupted by a signal.
        const ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            // The message is built before the cleanup calls, which may overwrite errno.
            error = temporary.string() + ": " + std::strerror(errno);
            ::close(fd);
            std::filesystem::remove(temporary, ec);
            return false;
        }
        written += static_cast<size_t>(n);
    }
    // Flushed before the rename, so the new name does not point at data still unwritten after a
    // crash.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        error = temporary.string() + ": " + std::strerror(errno);
        std::filesystem::remove(temporary, ec);
        return false;
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        error = file.string() + ": " + std::strerror(errno);
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

}  // namespace engine
