/*
 * Swaps the posted actions out under the lock and runs them after releasing it, so an action may
 * post again without deadlock and posting threads do not wait for game code.
 */
#include "src/services/ads/AdEventQueue.h"

#include <exception>
#include <string>

#include "engine/core/Log.h"

namespace blockfall {

void AdEventQueue::Post(std::function<void()> action) {
    std::lock_guard lock(mutex);
    actions.push_back(std::move(action));
}

int AdEventQueue::Drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex);
        batch.swap(actions);
    }
    for (const std::function<void()>& action : batch) {
        try {
            if (action) action();
        } catch (const std::exception& e) {
            engine::Log::Exception(std::string("Ads: an ad callback threw: ") + e.what());
        } catch (...) {
            engine::Log::Exception("Ads: an ad callback threw");
        }
    }
    // Empty actions and those that threw are counted too.
    return static_cast<int>(batch.size());
}

size_t AdEventQueue::Size() const {
    std::lock_guard lock(mutex);
    return actions.size();
}

}  // namespace blockfall
