#pragma once
// HTTP(S) requests on libcurl's multi interface, without threads of our own: Send queues a
// transfer and returns at once, Poll (once per frame, from HttpService or a test) moves every
// transfer on without blocking and completes the finished ones. A routine waits for a request
// with `co_await engine::WaitUntil{[pending = &request] { return pending->IsDone(); }}`: the lambda
// points at the routine's own handle rather than copying it, as GCC 12 may destroy a co_await
// operand's temporaries twice, and a copied handle would then release the request early.
//
// Only http and https are spoken (redirects included); certificates and host names are checked
// as libcurl does by default, against the system's CA store. A request that got an answer from
// the server is `COMPLETED` with its status, whatever the status; everything else (no connection,
// a timeout, a cut transfer, a body over the limit, a file that could not be written) has a result
// of its own and status 0, so callers tell a network error from an HTTP status.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::net {

struct HttpRequest {
    static constexpr float DEFAULT_TIMEOUT = 30.0f;          // seconds for the whole transfer
    static constexpr float DEFAULT_CONNECT_TIMEOUT = 10.0f;  // seconds to connect
    static constexpr uint64_t DEFAULT_MAX_BODY_BYTES = 64ull * 1024 * 1024;

    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;  // sent as "Name: value"
    float timeoutSeconds = DEFAULT_TIMEOUT;
    float connectTimeoutSeconds = DEFAULT_CONNECT_TIMEOUT;
    uint64_t maxBodyBytes = DEFAULT_MAX_BODY_BYTES;  // a longer body fails with TOO_LARGE
    bool followRedirects = true;                      // http and https targets only
    // When set, the body goes to a temporary file beside it, renamed over this path only when the
    // answer is status 200 with a complete, non-empty body; the response's body stays empty.
    std::filesystem::path downloadTo;
};

struct HttpResponse {
    enum class Result {
        PENDING,        // not finished yet
        COMPLETED,      // the server answered: see `status`
        NETWORK_ERROR,  // no answer, or a transfer cut short (DNS, refused, TLS, truncated body)
        TIMEOUT,        // the connect or transfer timeout ran out
        TOO_LARGE,      // the body exceeded `maxBodyBytes`
        FILE_ERROR,     // the download's file could not be written
        CANCELLED,      // Cancel was called, or the client went away
        INVALID_REQUEST // the URL is not http or https, or libcurl refused the options
    };
    Result result = Result::PENDING;
    long status = 0;  // HTTP status of the final answer; 0 unless COMPLETED
    std::vector<std::pair<std::string, std::string>> headers;  // of the final answer, names in lower case
    std::string body;
    uint64_t bodyBytes = 0;   // bytes received (also for downloads)
    bool fileWritten = false; // the download was renamed into place
    std::string error;        // what went wrong, for logs; empty when COMPLETED

    // The first header of that name (case-insensitive), if the answer had one.
    std::optional<std::string> Header(std::string_view name) const;
    bool IsCompleted() const { return result == Result::COMPLETED; }
};

// The name of a result, for logs and analytics ("network error", "timeout", …).
const char* ToString(HttpResponse::Result result);

class HttpClient;

// A request in flight; copies share it. Empty (default-made) handles are never done.
class HttpRequestHandle {
public:
    HttpRequestHandle() = default;
    bool IsValid() const { return state != nullptr; }
    bool IsDone() const;
    // The response; its result is PENDING until the request is done.
    const HttpResponse& GetResponse() const;
    // Stops the transfer at the next Poll; the response becomes CANCELLED.
    void Cancel() const;

private:
    friend class HttpClient;
    struct State;
    explicit HttpRequestHandle(std::shared_ptr<State> state) : state(std::move(state)) {}
    std::shared_ptr<State> state;
};

class HttpClient {
public:
    HttpClient();
    ~HttpClient();  // cancels what is still running and removes its temporary files
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Queues a request; it starts moving at the next Poll.
    HttpRequestHandle Send(HttpRequest request);
    // A plain GET with a timeout in seconds (connectivity probes and small documents).
    HttpRequestHandle Get(std::string url, float timeoutSeconds = HttpRequest::DEFAULT_TIMEOUT);
    // Moves every transfer on without blocking and completes the finished ones.
    void Poll();
    // Requests not done yet.
    size_t GetPendingCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// Whether a URL is http or https with a host (the scheme checked case-insensitively).
bool IsHttpUrl(std::string_view url);
bool IsHttpsUrl(std::string_view url);
// Whether the URL's host is a loopback address (localhost, 127.0.0.0/8, [::1]).
bool IsLoopbackUrl(std::string_view url);
// Percent-encodes everything but unreserved characters (RFC 3986), for query values.
std::string UrlEncode(std::string_view text);

}  // namespace engine::net
