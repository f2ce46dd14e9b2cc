#pragma once
// Named benchmark scenarios. Each prints one JSON line {"bench":"NAME", <figures by name>},
// with times in milliseconds, so results compare across runs and machines.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/platform/Platform.h"

namespace bench {

using Figures = nlohmann::ordered_json;

struct Scenario {
    std::string name;
    std::string description;
    std::function<Figures()> run;
};

std::vector<Scenario>& Registry();

struct Register {
    Register(std::string name, std::string description, std::function<Figures()> run) {
        Registry().push_back({std::move(name), std::move(description), std::move(run)});
    }
};

// Milliseconds per call of `body`, as percentiles over `samples` timed calls.
struct Timing {
    double mean = 0, p50 = 0, p99 = 0, max = 0;
};
Timing Measure(int samples, const std::function<void()>& body);
void AddTiming(Figures& figures, const std::string& prefix, const Timing& timing);

// Points the asset folder at the source tree (when nothing set it) and opens an offscreen window
// for `world`; null with the reason in `error` when no GL context can be made.
std::unique_ptr<engine::Platform> OpenOffscreen(engine::World& world, std::string& error);

// Heap allocations (operator new) of the calling thread while counting is on; the bench's own hook.
void CountAllocations(bool on);
long long AllocationCount();
// Groups the counted allocations by call stack while on, when BLOCKFALL_BENCH_ALLOC_TRACE is set.
void TraceAllocations(bool on);

}  // namespace bench

#define BENCH_CONCAT_INNER(a, b) a##b
#define BENCH_CONCAT(a, b) BENCH_CONCAT_INNER(a, b)
// BENCH_SCENARIO("event-bus", "what it measures") { ... return figures; }
#define BENCH_SCENARIO(NAME, DESCRIPTION)                                                             \
    static bench::Figures BENCH_CONCAT(BenchBody, __LINE__)();                                        \
    static bench::Register BENCH_CONCAT(benchRegister, __LINE__)(NAME, DESCRIPTION,                    \
                                                                 &BENCH_CONCAT(BenchBody, __LINE__)); \
    static bench::Figures BENCH_CONCAT(BenchBody, __LINE__)()
