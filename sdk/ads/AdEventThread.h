#pragma once
// The SDK's own thread: every ad event is raised on it, one job at a time in the order posted.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace sdk::ads {

class AdEventThread {
public:
    AdEventThread();
    // Drops the jobs not yet run and stops the thread.
    ~AdEventThread();
    AdEventThread(const AdEventThread&) = delete;
    AdEventThread& operator=(const AdEventThread&) = delete;

    void Post(std::function<void()> job);
    // Blocks until every job posted so far has run; does nothing on the thread itself.
    void WaitUntilIdle();
    bool IsCurrent() const { return std::this_thread::get_id() == thread.get_id(); }

private:
    void Run();

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::function<void()>> jobs;
    bool running = false;  // a job is being run
    bool stopping = false;
    std::thread thread;  // last: started once the rest exists
};

}  // namespace sdk::ads
