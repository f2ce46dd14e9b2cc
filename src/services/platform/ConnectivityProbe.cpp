/*
 * Turns a URL into a host and port and tries to open a TCP connection to it on a detached thread.
 * The thread resolves the name and tries the addresses in turn until one accepts, all against one
 * shared deadline. Cancellation is checked between addresses and between waits. The outcome
 * travels back only through the shared ProbeRequest, which is finished for a failed or cancelled
 * probe too.
 */
#include "src/services/platform/ConnectivityProbe.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "engine/core/Log.h"

namespace blockfall {
namespace {

using Clock = std::chrono::steady_clock;

// Connects to one resolved address before `deadline`; true when the connection was accepted.
bool Connect(const addrinfo& address, Clock::time_point deadline, const ProbeRequest& request) {
    // Non-blocking, so that connect returns at once and the wait can be done in slices;
    // close-on-exec keeps the socket out of programs started meanwhile.
    const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
    if (fd < 0) return false;
    bool connected = ::connect(fd, address.ai_addr, address.ai_addrlen) == 0;
    // Only a connection still under way is waited for; an immediate success or another error goes
    // straight to the close.
    if (!connected && errno == EINPROGRESS) {
        // Polled in short slices so that a cancelled probe lets go of its socket soon.
        constexpr int SLICE_MS = 50;
        while (!request.IsCancelled()) {
            // Worked out anew each turn, so the last slice shrinks: with 20 ms left, poll waits 20
            // and not 50. Less than a millisecond counts as none.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) break;
            pollfd poll{fd, POLLOUT, 0};
            const int ready = ::poll(&poll, 1, static_cast<int>(std::min<long long>(left, SLICE_MS)));
            // An interrupting signal only starts another turn, which the deadline still bounds.
            if (ready < 0 && errno != EINTR) break;
            if (ready > 0) {
                // Being writable only means that the attempt has ended. SO_ERROR tells how: 0 when
                // connected, otherwise the error, such as a refusal.
                int error = 0;
                socklen_t length = sizeof error;
                connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
                break;
            }
        }
    }
    ::close(fd);
    return connected;
}

bool IsReachable(const TcpConnectivityProbe::Address& target, float timeoutSeconds, const ProbeRequest& request) {
    // Taken before the name lookup, so the time spent there is no longer available for connecting;
    // 1.5 seconds gives 1500 ms for everything.
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(static_cast<long long>(timeoutSeconds * 1000.0f));
    addrinfo hints{};
    // Asks for both IPv4 and IPv6 addresses; the stream type keeps the same address from being
    // listed once per socket type.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(target.host.c_str(), target.port.c_str(), &hints, &found) != 0 || !found) return false;
    bool reachable = false;
    for (const addrinfo* address = found; address && !reachable && !request.IsCancelled() && Clock::now() < deadline;
         address = address->ai_next)
        reachable = Connect(*address, deadline, request);
    ::freeaddrinfo(found);
    return reachable;
}

}  // namespace

std::optional<TcpConnectivityProbe::Address> TcpConnectivityProbe::ParseUrl(const std::string& url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return std::nullopt;
    const std::string name = url.substr(0, scheme);
    if (name != "http" && name != "https") return std::nullopt;
    std::string authority = url.substr(scheme + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // Dropped before the port is split off, since user details may contain a colon of their own.
    if (const size_t at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
    Address address{authority, name == "http" ? "80" : "443"};
    // An IPv6 address is full of colons, so its port is looked for only after the closing bracket;
    // with nothing there, the scheme's default stays.
    if (!authority.empty() && authority.front() == '[') {  // [::1]:8080
        const size_t close = authority.find(']');
        if (close == std::string::npos) return std::nullopt;
        address.host = authority.substr(1, close - 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') return std::nullopt;
            address.port = authority.substr(close + 2);
        }
    } else if (const size_t colon = authority.rfind(':'); colon != std::string::npos) {
        address.host = authority.substr(0, colon);
        address.port = authority.substr(colon + 1);
    }
    // At most five digits keeps std::stoi below from throwing: the largest value, 99999, fits an
    // int and is then refused by the range check.
    const bool digits =
        !address.port.empty() && address.port.size() <= 5 &&
        std::all_of(address.port.begin(), address.port.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (address.host.empty() || !digits || std::stoi(address.port) == 0 || std::stoi(address.port) > 65535)
        return std::nullopt;
    return address;
}

// The result is never null: a URL that cannot be parsed gives a request already finished as
// unreachable, and no thread is started.
std::shared_ptr<ProbeRequest> TcpConnectivityProbe::Probe(const std::string& url, float timeoutSeconds) {
    auto request = std::make_shared<ProbeRequest>();
    const std::optional<Address> address = ParseUrl(url);
    if (!address) {
        engine::Log::Error("Connectivity: cannot probe \"" + url + "\": not an http or https address");
        request->Finish(false);
        return request;
    }
    // The thread owns its share of the request, so the frame loop may forget a probe it gave up on.
    std::thread([request, target = *address, timeoutSeconds] {
        request->Finish(IsReachable(target, timeoutSeconds, *request));
    }).detach();
    return request;
}

}  // namespace blockfall
