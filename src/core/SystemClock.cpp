/*
 * Reads the operating system's clocks and converts local times to and from dates, text and ticks.
 * Callers go through SystemClock::Current, which returns the installed clock or, when that pointer
 * is null, one shared operating-system clock. A ManualClock installs itself on construction and
 * puts the earlier clock back on destruction, so nested ones must be destroyed in reverse order.
 * Local times are counts from 1970 that may be negative, which is why dates and hours are taken
 * with floor.
 */
#include "src/core/SystemClock.h"

#include <algorithm>
#include <charconv>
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
        // A failed call falls through to steady_clock, as on platforms without CLOCK_BOOTTIME.
        if (clock_gettime(CLOCK_BOOTTIME, &now) == 0)
            return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
#endif
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    UtcTime UtcNow() const override {
        return std::chrono::time_point_cast<Duration>(std::chrono::system_clock::now());
    }

    LocalTime LocalNow() const override { return ToLocal(UtcNow()); }

    LocalTime ToLocal(UtcTime time) const override { return LocalTime((time + OffsetAt(time)).time_since_epoch()); }

    UtcTime ToUtc(LocalTime time) const override {
        // The offset at the guess is right except across a change of offset; a second look settles it.
        const UtcTime guess = UtcTime(time.time_since_epoch()) - OffsetAt(UtcTime(time.time_since_epoch()));
        // In a zone going from +1 h to +2 h at 01:00 UTC, local 01:30 on that day read as UTC
        // already gives +2 h, so the guess is 23:30 the day before; there the offset is +1 h and
        // the result is 00:30 UTC.
        return UtcTime(time.time_since_epoch()) - OffsetAt(guess);
    }

private:
    static std::chrono::seconds OffsetAt(UtcTime time) {
        using namespace std::chrono;
        // Whole seconds since the epoch, taken directly: to_time_t would pass through nanoseconds,
        // which overflow for dates past 2262 (a damaged file can hold any date up to 9999).
        const auto seconds = static_cast<std::time_t>(floor<std::chrono::seconds>(time).time_since_epoch().count());
        std::tm local{};
        // A time the library cannot break down is treated as UTC.
        if (!localtime_r(&seconds, &local)) return std::chrono::seconds(0);
        return std::chrono::seconds(local.tm_gmtoff);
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
    // One hour before 1970 floors to 31 December 1969 and leaves 23 hours; plain truncation would
    // leave -1.
    const auto sinceMidnight = time - std::chrono::floor<std::chrono::days>(time);
    return static_cast<int>(std::chrono::duration_cast<std::chrono::hours>(sinceMidnight).count());
}

std::optional<SystemClock::LocalTime> SystemClock::ParseLocal(std::string_view text) {
    // Fixed positions: "YYYY-MM-DDTHH:MM" with an optional ":SS".
    if (text.size() != 16 && text.size() != 19) return std::nullopt;
    auto number = [&](size_t at, size_t length, int& out) {
        const char* first = text.data() + at;
        auto [end, ec] = std::from_chars(first, first + length, out);
        // from_chars stops at the first non-digit, so "1x" fails the end test, but it accepts a
        // minus sign: "-5" would pass as a two-character number without the sign test.
        return ec == std::errc() && end == first + length && first[0] != '-' && first[0] != '+';
    };
    int yearValue = 0, monthValue = 0, dayValue = 0, hour = 0, minute = 0, second = 0;
    if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':') return std::nullopt;
    if (!number(0, 4, yearValue) || !number(5, 2, monthValue) || !number(8, 2, dayValue) || !number(11, 2, hour) ||
        !number(14, 2, minute))
        return std::nullopt;
    if (text.size() == 19 && (text[16] != ':' || !number(17, 2, second))) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{yearValue}, std::chrono::month{static_cast<unsigned>(monthValue)},
                                           std::chrono::day{static_cast<unsigned>(dayValue)}};
    // ok() refuses dates such as 30 February; year 0 is valid to chrono and so needs its own test.
    if (!date.ok() || yearValue < 1 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    return LocalTime(std::chrono::local_days(date).time_since_epoch() + std::chrono::hours(hour) +
                     std::chrono::minutes(minute) + std::chrono::seconds(second));
}

std::string SystemClock::FormatLocal(LocalTime time) {
    const std::chrono::local_days day = std::chrono::floor<std::chrono::days>(time);
    const std::chrono::year_month_day date(day);
    // Fractions are dropped, not rounded. 45296 seconds past midnight print as 12:34:56.
    const long long seconds = std::chrono::floor<std::chrono::seconds>(time - day).count();
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lld", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), seconds / 3600,
                  seconds / 60 % 60, seconds % 60);
    return text;
}

namespace {
using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;  // 100 ns
constexpr int64_t MAX_TICKS = 3'155'378'975'999'999'999;  // the last 100 ns of the year 9999
constexpr std::chrono::local_days TICKS_EPOCH{std::chrono::year{1} / std::chrono::January / 1};
}  // namespace

int64_t SystemClock::ToLocalTicks(LocalTime time) { return std::chrono::duration_cast<Ticks>(time - TICKS_EPOCH).count(); }

SystemClock::LocalTime SystemClock::FromLocalTicks(int64_t ticks) {
    ticks = std::clamp<int64_t>(ticks, 0, MAX_TICKS);
    // One microsecond is ten ticks, so a finer stored value loses its last digit, while a value
    // from ToLocalTicks within the clamped range comes back unchanged.
    return std::chrono::time_point_cast<Duration>(TICKS_EPOCH + Ticks(ticks));
}

// The earlier clock is read in the initializer, before SetCurrent; afterwards Current would return
// this object.
ManualClock::ManualClock() : previous(&SystemClock::Current()) {
    SetLocalTime(std::chrono::year{2024} / std::chrono::March / 3);
    SystemClock::SetCurrent(this);
}

// Null stands for the operating system's clock, so the pointer returns to its initial state.
ManualClock::~ManualClock() { SystemClock::SetCurrent(previous == &OsClock() ? nullptr : previous); }

void ManualClock::SetLocalTime(std::chrono::year_month_day date, std::chrono::hours hour) {
    local = LocalTime(std::chrono::local_days(date).time_since_epoch() + hour);
}

void ManualClock::Advance(std::chrono::duration<double> seconds) {
    monotonicSeconds += seconds.count();
    local += std::chrono::duration_cast<Duration>(seconds);
}

}  // namespace blockfall
