#include "src/core/SystemClock.h"

#include <ctime>

#include <time.h>

namespace blockfall {
namespace {

class OperatingSystemClock final : public SystemClock {
public:
    double MonotonicSeconds() const override {
#ifdef CLOCK_BOOTTIME
        // Unlike CLOCK_MONOTONIC this one also counts while the device sleeps with the app in the background.
        timespec now{};
        if (clock_gettime(CLOCK_BOOTTIME, &now) == 0)
            return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
#endif
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    UtcTime UtcNow() const override {
        return std::chrono::time_point_cast<Duration>(std::chrono::system_clock::now());
    }

    LocalTime LocalNow() const override {
        using namespace std::chrono;
        const auto now = time_point_cast<Duration>(system_clock::now());
        const std::time_t seconds = system_clock::to_time_t(time_point_cast<std::chrono::seconds>(now));
        std::tm local{};
        localtime_r(&seconds, &local);
        const auto offset = std::chrono::seconds(local.tm_gmtoff);
        return LocalTime((now + offset).time_since_epoch());
    }
};

OperatingSystemClock& OsClock() {
    static OperatingSystemClock clock;
    return clock;
}

SystemClock* installed = nullptr;

}  // namespace

SystemClock& SystemClock::Current() { return installed ? *installed : OsClock(); }

void SystemClock::SetCurrent(SystemClock* clock) { installed = clock; }

std::chrono::year_month_day SystemClock::LocalDate(LocalTime time) {
    return std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(time));
}

int SystemClock::LocalHour(LocalTime time) {
    const auto sinceMidnight = time - std::chrono::floor<std::chrono::days>(time);
    return static_cast<int>(std::chrono::duration_cast<std::chrono::hours>(sinceMidnight).count());
}

ManualClock::ManualClock() : previous(&SystemClock::Current()) {
    SetLocalTime(std::chrono::year{2024} / std::chrono::March / 3);
    SystemClock::SetCurrent(this);
}

ManualClock::~ManualClock() { SystemClock::SetCurrent(previous == &OsClock() ? nullptr : previous); }

void ManualClock::SetLocalTime(std::chrono::year_month_day date, std::chrono::hours hour) {
    local = LocalTime(std::chrono::local_days(date).time_since_epoch() + hour);
}

void ManualClock::Advance(std::chrono::duration<double> seconds) {
    monotonicSeconds += seconds.count();
    local += std::chrono::duration_cast<Duration>(seconds);
}

}  // namespace blockfall
