// blockfall-bench [--list] [SCENARIO…]: runs named scenarios, one JSON line each.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "bench/Bench.h"
#include "engine/core/Log.h"
#include "engine/files/Files.h"

namespace bench {

// Keeps the list of scenarios, the helpers they share and the program that runs them. The list is
// a function-local static, so it exists from its first use, even if that comes before main. main
// sorts it, checks the requested names, then runs each chosen scenario and prints its figures as
// one line.
std::vector<Scenario>& Registry() {
    static std::vector<Scenario> scenarios;
    return scenarios;
}

// Fills in the assets path only if none is set; the change is process-wide and stays for later
// scenarios.
std::unique_ptr<engine::Platform> OpenOffscreen(engine::World& world, std::string& error) {
    if (engine::Paths::Current().assets.empty()) {
        engine::Paths paths = engine::Paths::Current();
        paths.assets = BLOCKFALL_SOURCE_ASSETS;
        engine::Paths::SetCurrent(paths);
    }
    engine::PlatformSettings settings;
    settings.offscreen = true;
    return engine::Platform::Open(world, settings, error);
}

// Times each call separately. For 300 samples, p50 is sorted index 150 and p99 index 297; zero
// samples give a default Timing.
Timing Measure(int samples, const std::function<void()>& body) {
    std::vector<double> times;
    times.reserve(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i) {
        const auto start = std::chrono::steady_clock::now();
        body();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    Timing timing;
    if (times.empty()) return timing;
    for (double t : times) timing.mean += t;
    timing.mean /= static_cast<double>(times.size());
    timing.p50 = times[times.size() / 2];
    timing.p99 = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    timing.max = times.back();
    return timing;
}

void AddTiming(Figures& figures, const std::string& prefix, const Timing& timing) {
    figures[prefix + "MeanMs"] = timing.mean;
    figures[prefix + "P50Ms"] = timing.p50;
    figures[prefix + "P99Ms"] = timing.p99;
    figures[prefix + "MaxMs"] = timing.max;
}

}  // namespace bench

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto& scenarios = bench::Registry();
    std::sort(scenarios.begin(), scenarios.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    if (!args.empty() && args[0] == "--list") {
        for (const auto& scenario : scenarios) std::cout << scenario.name << "\t" << scenario.description << "\n";
        return 0;
    }
    // Checks every name before running any, so a typo cannot cut a long run short.
    for (const std::string& name : args) {
        if (std::none_of(scenarios.begin(), scenarios.end(), [&](const auto& s) { return s.name == name; })) {
            std::cerr << "blockfall-bench: unknown scenario '" << name << "' (see --list)\n";
            return 2;
        }
    }
    engine::Log::SetMinimumStderrLevel(engine::LogLevel::Warning);
    for (const auto& scenario : scenarios) {
        // No names means run all. Output follows the sorted list, not the arguments, and a
        // repeated name runs once.
        if (!args.empty() && std::find(args.begin(), args.end(), scenario.name) == args.end()) continue;
        bench::Figures line;
        line["bench"] = scenario.name;
        const bench::Figures figures = scenario.run();  // kept alive while its items are walked
        for (const auto& [key, value] : figures.items()) line[key] = value;
        // endl flushes, so finished results survive a crash in a later scenario.
        std::cout << line.dump() << std::endl;
    }
    return 0;
}
