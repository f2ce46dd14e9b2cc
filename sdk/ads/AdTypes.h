#pragma once
// The small types of the ads SDK: requests, errors, rewards, banner sizes and positions, and the
// events its ads raise. Events are raised on the SDK's own thread; subscribing is safe from any thread.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace sdk::ads {

// A load request. The game sends default requests: no targeting, keywords or extras.
struct AdRequest {};

struct AdError {
    enum Code { INTERNAL_ERROR = 0, INVALID_REQUEST = 1, NETWORK_ERROR = 2, NO_FILL = 3, NOT_READY = 4 };
    int code = INTERNAL_ERROR;
    std::string message;
};

struct Reward {
    std::string type = "coins";
    double amount = 1.0;
};

// The standard banner: 320 × 50 density-independent points.
enum class AdSize { BANNER };
enum class AdPosition { BOTTOM };

template <class... Args>
class AdEvent {
public:
    using Handler = std::function<void(Args...)>;

    void Subscribe(Handler handler) {
        std::lock_guard lock(mutex);
        handlers.push_back(std::move(handler));
    }
    void Clear() {
        std::lock_guard lock(mutex);
        handlers.clear();
    }
    // Calls every handler subscribed so far, outside the lock so a handler may subscribe again.
    void Raise(Args... args) const {
        std::vector<Handler> snapshot;
        {
            std::lock_guard lock(mutex);
            snapshot = handlers;
        }
        for (const Handler& handler : snapshot)
            if (handler) handler(args...);
    }

private:
    mutable std::mutex mutex;
    std::vector<Handler> handlers;
};

}  // namespace sdk::ads
