#pragma once
// The operating system's clocks: a monotonic clock that keeps counting while the application is in
// the background (the game clocks stop and cap their deltas), and the wall-clock time in UTC and in
// local time. Code that measures real time away or compares calendar days reads them here, so tests
// can put a ManualClock in their place.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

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

    // The clock in use: the operating system's unless a test installed another.
    static SystemClock& Current();
    // Installs `clock` (not owned; null restores the operating system's clock).
    static void SetCurrent(SystemClock* clock);

    // The local calendar date of a local time.
    static std::chrono::year_month_day LocalDate(LocalTime time);
    // The local hour of the day, 0 to 23.
    static int LocalHour(LocalTime time);
};

// A clock that moves only when told to; installs itself while alive.
class ManualClock final : public SystemClock {
public:
    ManualClock();
    ~ManualClock() override;
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    double MonotonicSeconds() const override { return monotonicSeconds; }
    UtcTime UtcNow() const override { return UtcTime(local.time_since_epoch()) - utcOffset; }
    LocalTime LocalNow() const override { return local; }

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

// The wall clock of a run started at a chosen moment (--now): it starts at a given local time and
// runs on with a frame clock (a headless run's summed fixed frames), in the device's current time
// zone. Installs itself while alive.
class StartedClock final : public SystemClock {
public:
    StartedClock(LocalTime start, std::function<double()> elapsedSeconds);
    ~StartedClock() override;
    StartedClock(const StartedClock&) = delete;
    StartedClock& operator=(const StartedClock&) = delete;

    double MonotonicSeconds() const override { return previous->MonotonicSeconds(); }
    UtcTime UtcNow() const override { return UtcTime((LocalNow() - utcOffset).time_since_epoch()); }
    LocalTime LocalNow() const override;

    // "YYYY-MM-DDTHH:MM:SS" as a local time; nullopt when it is not one.
    static std::optional<LocalTime> Parse(const std::string& text);

private:
    LocalTime start;
    std::function<double()> elapsedSeconds;
    Duration utcOffset{0};
    SystemClock* previous = nullptr;
};

}  // namespace blockfall
