#pragma once
// Brings the ads SDK's events onto the frame loop: any thread posts, the frame loop drains once a
// frame, so no SDK thread ever touches game state.
#include <functional>
#include <mutex>
#include <vector>

namespace blockfall {

class AdEventQueue {
public:
    // Queues an action; safe from any thread.
    void Post(std::function<void()> action);
    // Runs, in order, the actions posted before the call (on the frame loop); one posted while
    // draining waits for the next drain. An action that throws is logged and the rest still run.
    int Drain();
    size_t Size() const;

private:
    mutable std::mutex mutex;
    std::vector<std::function<void()>> actions;
};

}  // namespace blockfall
