#pragma once
// The cross-promotion configuration server for development and tests, on loopback only:
// GET /configs?app=…&ver=…&plt=… answers ROOT/configs.json with an ETag (304 when the request's
// If-None-Match matches it), GET /videos/NAME answers ROOT/videos/NAME. It can be told to answer
// slowly, to answer /configs with another status, or to cut every video short.
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace blockfall::tools {

class ConfigServer {
public:
    static constexpr const char* CONFIG_FILE = "configs.json";
    static constexpr const char* VIDEOS_FOLDER = "videos";
    static constexpr const char* HOST = "127.0.0.1";

    explicit ConfigServer(std::filesystem::path root);
    ~ConfigServer();  // stops it

    // Binds HOST:port (0 picks a free port) and serves on a thread of its own; false when it cannot bind.
    bool Start(int port = 0);
    // Binds and serves on the calling thread until Stop (the command-line program).
    bool Run(int port);
    void Stop();
    int GetPort() const { return port; }
    // "http://127.0.0.1:PORT"
    std::string GetBaseUrl() const;

    // Every answer waits this long first (a stop ends the wait).
    void SetDelayMilliseconds(int milliseconds) { delayMilliseconds = milliseconds; }
    // 0 serves the file; any other status answers /configs with it and a short text.
    void SetConfigStatus(int status) { configStatus = status; }
    // Videos promise their whole length and close the connection halfway.
    void SetCutDownloads(bool cut) { cutDownloads = cut; }
    // One line per answered request ("GET /configs?… 304 If-None-Match: …") on standard output.
    // Set before Start or Run.
    void SetLogRequests(bool log) { logRequests = log; }

    int GetConfigRequestCount() const { return configRequests; }
    int GetVideoRequestCount() const { return videoRequests; }
    int GetNotModifiedCount() const { return notModified; }
    // The If-None-Match and query string of the last /configs request.
    std::string GetLastIfNoneMatch() const;
    std::string GetLastQuery() const;

    // The ETag the server gives these bytes.
    static std::string MakeETag(const std::string& contents);

private:
    bool Bind(int requestedPort);
    void Install();
    void WaitDelay() const;

    std::filesystem::path root;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    std::atomic<int> delayMilliseconds{0};
    std::atomic<bool> stopping{false};
    std::atomic<int> configStatus{0};
    std::atomic<bool> cutDownloads{false};
    bool logRequests = false;
    std::atomic<int> configRequests{0};
    std::atomic<int> videoRequests{0};
    std::atomic<int> notModified{0};
    mutable std::mutex lastMutex;
    std::string lastIfNoneMatch;
    std::string lastQuery;
};

}  // namespace blockfall::tools
