#pragma once
// The operating system's clocks: a monotonic clock that keeps counting while the application is in
// the background (the game clocks stop and cap their deltas), and the wall-clock time in UTC and in
// local time. Code that measures real time away or compares calendar days reads them here, so tests
// can put a ManualClock in their place.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace blockfall {

class SystemClock {
public:
    using Duration = std::chrono::microseconds;
    using UtcTime = std::chrono::sys_time<Duration>;
    using LocalTime = std::chrono::local_time<Duration>;

    virtual ~SystemClock() = default;

    // Seconds since an arbitrary start; never goes back, counts on while the app is suspended.
    virtual double MonotonicSeconds() const = 0;
    virtual UtcTime UtcNow() const = 0;
    // The wall clock as the player's device shows it.
    virtual LocalTime LocalNow() const = 0;
    // The UTC instant of a local time in this clock's time zone (the later one in a repeated hour).
    virtual UtcTime ToUtc(LocalTime time) const = 0;
    // The local time of a UTC instant in this clock's time zone.
    virtual LocalTime ToLocal(UtcTime time) const = 0;

    // The clock in use: the operating system's unless a test installed another.
    static SystemClock& Current();
    // Installs `clock` (not owned; null restores the operating system's clock).
    static void SetCurrent(SystemClock* clock);

    // The local calendar date of a local time.
    static std::chrono::year_month_day LocalDate(LocalTime time);
    // The local hour of the day, 0 to 23.
    static int LocalHour(LocalTime time);
    // "YYYY-MM-DDTHH:MM" or "YYYY-MM-DDTHH:MM:SS" as a local time; nullopt for anything else.
    static std::optional<LocalTime> ParseLocal(std::string_view text);
    // "YYYY-MM-DDTHH:MM:SS", whole seconds.
    static std::string FormatLocal(LocalTime time);
    // A local time as the save files hold it: 100 ns ticks since 0001-01-01 00:00 local time.
    static int64_t ToLocalTicks(LocalTime time);
    // The local time of stored ticks, clamped to years 1 to 9999 so damaged data still gives a date.
    static LocalTime FromLocalTicks(int64_t ticks);
};

// A clock that moves only when told to; installs itself while alive. The program runs on one when
// started with --now: it starts at the given local time and moves on with the frames.
class ManualClock final : public SystemClock {
public:
    ManualClock();
    ~ManualClock() override;
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    double MonotonicSeconds() const override { return monotonicSeconds; }
    UtcTime UtcNow() const override { return UtcTime(local.time_since_epoch()) - utcOffset; }
    LocalTime LocalNow() const override { return local; }
    UtcTime ToUtc(LocalTime time) const override { return UtcTime(time.time_since_epoch()) - utcOffset; }
    LocalTime ToLocal(UtcTime time) const override { return LocalTime((time + utcOffset).time_since_epoch()); }

    // Sets the local wall-clock time (the monotonic clock is left alone).
    void SetLocalTime(LocalTime time) { local = time; }
    void SetLocalTime(std::chrono::year_month_day date, std::chrono::hours hour = std::chrono::hours{12});
    // The zone's offset: local time = UTC + offset.
    void SetUtcOffset(std::chrono::minutes offset) { utcOffset = offset; }
    // Moves both the monotonic and the wall clock on.
    void Advance(std::chrono::duration<double> seconds);

private:
    double monotonicSeconds = 1000.0;  // an arbitrary start, as on a real device
    LocalTime local;
    Duration utcOffset{0};
    SystemClock* previous = nullptr;
};

}  // namespace blockfall
