// "analytics-events": the main-thread cost of sending an analytics event (formatting plus the hand-off
// to the log writer), and how long the writer takes to get a burst of events to disk.
#include <chrono>
#include <filesystem>
#include <random>

#include "bench/Bench.h"
#include "sdk/analytics/AnalyticsSdk.h"

namespace {

constexpr int SEND_SAMPLES = 20000;
constexpr int BURST_EVENTS = 5000;

}  // namespace

BENCH_SCENARIO("analytics-events", "main-thread cost of one analytics event, and disk time of a burst") {
    // The random suffix gives each run its own folder, so runs side by side do not write to the
    // same events file.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("blockfall-bench-analytics-" + std::to_string(std::random_device{}()));
    sdk::AnalyticsSettings settings;
    settings.eventsFile = folder / sdk::AnalyticsSettings::EVENTS_FILE;
    settings.remoteConfigDelay.reset();
    bench::Figures figures;
    {
        // Lives in an inner scope so that it is destroyed before the folder holding its events
        // file is removed.
        sdk::AnalyticsSdk analytics(settings);
        analytics.Initialize();
        analytics.SetCustomDimension(1, "Group_03");
        bench::AddTiming(figures, "send", bench::Measure(SEND_SAMPLES, [&] {
                             analytics.AddDesignEvent("Monetization:RewardedAd:secondChance:Request", 1.0f);
                         }));
        // Drains the events of the timed sends first; otherwise their writing would be counted in
        // the burst's figures.
        analytics.Flush();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < BURST_EVENTS; ++i)
            analytics.AddProgressionEvent(sdk::ProgressionStatus::START, "Level0007");
        // Splits the burst in two: queueing on this thread, then the wait for what the writer
        // still has left. Both figures cover the whole burst, so 10 ms of queueing means 2 µs per
        // event.
        const auto queued = std::chrono::steady_clock::now();
        analytics.Flush();
        const auto written = std::chrono::steady_clock::now();
        figures["burstEvents"] = BURST_EVENTS;
        figures["burstQueueMs"] = std::chrono::duration<double, std::milli>(queued - start).count();
        figures["burstWriteMs"] = std::chrono::duration<double, std::milli>(written - queued).count();
    }
    std::error_code ec;
    // The error_code overload does not throw on a failed removal, so the figures are still
    // returned.
    std::filesystem::remove_all(folder, ec);
    return figures;
}
