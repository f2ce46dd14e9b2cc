#include "src/core/SystemClock.h"

#include <cstdio>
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

StartedClock::StartedClock(LocalTime startTime, std::function<double()> elapsed)
    : start(startTime), elapsedSeconds(std::move(elapsed)), previous(&SystemClock::Current()) {
    utcOffset = previous->LocalNow().time_since_epoch() - previous->UtcNow().time_since_epoch();
    utcOffset = std::chrono::round<std::chrono::minutes>(utcOffset);
    SystemClock::SetCurrent(this);
}

StartedClock::~StartedClock() { SystemClock::SetCurrent(previous == &OsClock() ? nullptr : previous); }

SystemClock::LocalTime StartedClock::LocalNow() const {
    const double seconds = elapsedSeconds ? elapsedSeconds() : 0.0;
    return start + std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds));
}

std::optional<SystemClock::LocalTime> StartedClock::Parse(const std::string& text) {
    using namespace std::chrono;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char tail = 0;
    if (text.size() != 19 ||
        std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6)
        return std::nullopt;
    const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    if (!date.ok() || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return std::nullopt;
    return LocalTime(local_days(date).time_since_epoch() + hours(h) + minutes(mi) + seconds(s));
}

}  // namespace blockfall
