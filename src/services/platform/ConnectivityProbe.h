#pragma once
// Asks whether an address can be reached, without blocking the frame: a probe starts at once and
// is polled until it has answered, within its timeout at the latest.
//
// TcpConnectivityProbe is a reachability check only: it connects to the address's host and port
// (80 for http, 443 for https) on a thread of its own and reports whether the connection was
// accepted; it sends no request.
#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace blockfall {

// One probe's outcome, shared between the prober's thread and the frame loop.
class ProbeRequest {
public:
    bool IsDone() const { return done.load(); }
    bool IsReachable() const { return reachable.load(); }
    // The frame loop no longer waits for it; a running probe stops as soon as it can.
    void Cancel() { cancelled.store(true); }
    bool IsCancelled() const { return cancelled.load(); }
    void Finish(bool wasReachable) {
        reachable.store(wasReachable);
        done.store(true);
    }

private:
    std::atomic<bool> done{false};
    std::atomic<bool> reachable{false};
    std::atomic<bool> cancelled{false};
};

class ConnectivityProbe {
public:
    virtual ~ConnectivityProbe() = default;
    // Starts probing `url`; the request answers within `timeoutSeconds`.
    virtual std::shared_ptr<ProbeRequest> Probe(const std::string& url, float timeoutSeconds) = 0;
};

class TcpConnectivityProbe : public ConnectivityProbe {
public:
    struct Address {
        std::string host;
        std::string port;
    };
    // The host and port of an http or https address ("http://127.0.0.1:8080/x" → 127.0.0.1, 8080).
    static std::optional<Address> ParseUrl(const std::string& url);

    std::shared_ptr<ProbeRequest> Probe(const std::string& url, float timeoutSeconds) override;
};

}  // namespace blockfall
