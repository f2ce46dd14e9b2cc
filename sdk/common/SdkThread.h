#pragma once
// A stand-in SDK's own thread, as a phone SDK has: jobs run on it one at a time, in the order posted.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace sdk {

class SdkThread {
public:
    // `name` names the SDK in the log when a job throws ("Ads SDK").
    explicit SdkThread(std::string name);
    // Drops the jobs not yet run and stops the thread.
    ~SdkThread();
    SdkThread(const SdkThread&) = delete;
    SdkThread& operator=(const SdkThread&) = delete;

    void Post(std::function<void()> job);
    // Blocks until every job posted so far has run; does nothing on the thread itself.
    void WaitUntilIdle();
    bool IsCurrent() const { return std::this_thread::get_id() == thread.get_id(); }

private:
    void Run();

    std::string name;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::function<void()>> jobs;
    bool running = false;  // a job is being run
    bool stopping = false;
    std::thread thread;  // last: started once the rest exists
};

}  // namespace sdk
