/*
 * Serves a configuration file and videos from one folder over HTTP, and records what was asked so
 * that a caller can check it. The constructor registers the handlers; Start or Run then binds the
 * port and listens, and Stop ends both. The handlers run on the HTTP library's threads while the
 * owner changes settings and reads counts, so those values are atomic and the two remembered
 * strings sit behind a mutex. Files are read again for each request, so an edit shows without a
 * restart.
 */
#include "tools/configserver/ConfigServer.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

namespace blockfall::tools {
namespace {

// An empty file gives an empty string, while nullopt means it could not be opened; the handlers
// turn only the latter into a 404.
std::optional<std::string> ReadWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A video name is one plain file name: nothing that climbs out of the videos folder.
bool IsPlainName(const std::string& name) {
    // Only a whole name of ".." is refused, so "clip..mp4" passes. The backslash counts as a
    // separator on Windows.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace

// The handlers capture this, so the object has to stay at one address for as long as it serves.
ConfigServer::ConfigServer(std::filesystem::path root) : root(std::move(root)), server(std::make_unique<httplib::Server>()) {
    Install();
}

// Stop joins the thread before the members go; destroying a joinable std::thread would end the
// program.
ConfigServer::~ConfigServer() { Stop(); }

std::string ConfigServer::MakeETag(const std::string& contents) {
    uint64_t hash = 1469598103934665603ull;  // FNV-1a, 64 bits
    for (const unsigned char c : contents) hash = (hash ^ c) * 1099511628211ull;
    char text[24];
    // The quotes belong to the tag, as HTTP asks, so it can be compared with the header as it
    // stands. With 16 digits and the final zero that takes 19 of the 24 chars.
    std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(hash));
    return text;
}

void ConfigServer::Install() {
    server->set_logger([this](const httplib::Request& request, const httplib::Response& response) {
        if (!logRequests) return;
        std::string line = request.method + " " + request.target + " " + std::to_string(response.status);
        if (request.has_header("If-None-Match")) line += " If-None-Match: " + request.get_header_value("If-None-Match");
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    });
    server->Get("/configs", [this](const httplib::Request& request, httplib::Response& response) {
        // Counted before the wait, so a caller can see that a request has arrived while its answer
        // is still held back.
        ++configRequests;
        {
            // The lock ends with this block, before the delay, so the getters never wait for a
            // slow answer.
            std::lock_guard lock(lastMutex);
            lastIfNoneMatch = request.get_header_value("If-None-Match");
            lastQuery.clear();
            // The raw query as sent, to check its order and encoding.
            const size_t mark = request.target.find('?');
            // "/configs?app=a&ver=1" leaves "app=a&ver=1"; without a question mark the string
            // stays empty.
            if (mark != std::string::npos) lastQuery = request.target.substr(mark + 1);
        }
        WaitDelay();
        // Read once, so a change from another thread can't fall between the test and the use. It
        // comes before the file is read, so a set status is answered even when there is no file.
        if (const int status = configStatus; status != 0) {
            response.status = status;
            response.set_content("configured failure", "text/plain");
            return;
        }
        const std::optional<std::string> contents = ReadWhole(root / CONFIG_FILE);
        if (!contents) {
            response.status = 404;
            response.set_content("no configs.json", "text/plain");
            return;
        }
        const std::string etag = MakeETag(*contents);
        // Set before the comparison, so the 304 carries the tag too.
        response.set_header("ETag", etag);
        if (request.get_header_value("If-None-Match") == etag) {
            ++notModified;
            response.status = 304;
            return;
        }
        response.set_content(*contents, "application/json");
    });
    server->Get(R"(/videos/([^/]+))", [this](const httplib::Request& request, httplib::Response& response) {
        ++videoRequests;
        WaitDelay();
        const std::string name = request.matches[1];
        const std::optional<std::string> contents =
            IsPlainName(name) ? ReadWhole(root / VIDEOS_FOLDER / name) : std::nullopt;
        if (!contents) {
            response.status = 404;
            response.set_content("no such video", "text/plain");
            return;
        }
        if (!cutDownloads) {
            response.set_content(*contents, "video/mp4");
            return;
        }
        // The provider runs after this handler has returned, so the bytes are shared with the
        // lambda rather than left on the stack.
        auto bytes = std::make_shared<std::string>(*contents);
        response.set_content_provider(bytes->size(), "video/mp4",
                                      [bytes](size_t offset, size_t, httplib::DataSink& sink) {
                                          // For 1001 bytes the header promises 1001, the first
                                          // call sends 500, and the next one, at offset 500,
                                          // returns false.
                                          const size_t half = bytes->size() / 2;
                                          if (offset >= half) return false;  // closes the connection
                                          sink.write(bytes->data() + offset, half - offset);
                                          return true;
                                      });
    });
}

bool ConfigServer::Bind(int requestedPort) {
    if (requestedPort == 0) {
        port = server->bind_to_any_port(HOST);
        return port > 0;
    }
    port = requestedPort;
    return server->bind_to_port(HOST, requestedPort);
}

bool ConfigServer::Start(int requestedPort) {
    if (!Bind(requestedPort)) return false;
    // Binding has already happened on the caller's thread, so a port in use is reported by Start
    // itself. The loop below then waits until the server is running.
    thread = std::thread([this] { server->listen_after_bind(); });
    while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

bool ConfigServer::Run(int requestedPort) {
    if (!Bind(requestedPort)) return false;
    return server->listen_after_bind();
}

void ConfigServer::WaitDelay() const {
    // In short slices, so that stopping the server lets a waiting answer go at once.
    constexpr auto SLICE = std::chrono::milliseconds(10);
    // The delay is taken once for each answer; a later change affects only the requests that
    // follow.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMilliseconds.load());
    while (!stopping && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(SLICE);
}

void ConfigServer::Stop() {
    // Set before the server stops, so that handlers still in WaitDelay finish soon and don't hold
    // up the join.
    stopping = true;
    server->stop();
    // After Run, or on a second Stop, there is no thread to join.
    if (thread.joinable()) thread.join();
}

std::string ConfigServer::GetBaseUrl() const { return "http://" + std::string(HOST) + ":" + std::to_string(port); }

std::string ConfigServer::GetLastIfNoneMatch() const {
    std::lock_guard lock(lastMutex);
    return lastIfNoneMatch;
}

std::string ConfigServer::GetLastQuery() const {
    std::lock_guard lock(lastMutex);
    return lastQuery;
}

}  // namespace blockfall::tools
