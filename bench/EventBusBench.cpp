// "event-bus": raising one event to 10 and to 100 listeners, with and without a record.
#include <chrono>
#include <vector>

#include "bench/Bench.h"
#include "engine/scene/World.h"
#include "src/core/EventManager.h"
#include "src/core/Events.h"

namespace {

constexpr int RAISES = 20000;

// Average cost of one raise in microseconds, for an event that carries data (Win) and for one that
// carries none (Start).
struct Raises {
    double withRecordUs = 0;
    double withoutRecordUs = 0;
};

// Microseconds per raise, averaged over RAISES raises of each kind.
Raises MeasureRaises(int listenerCount) {
    engine::World world;
    auto* bus = world.CreateObject("Events").AddComponent<blockfall::EventManager>();
    std::vector<engine::SceneObject*> owners;
    // The listeners add to this local by reference, so they may be called only while this function
    // runs.
    long long received = 0;
    for (int i = 0; i < listenerCount; ++i) {
        engine::SceneObject& owner = world.CreateObject("Listener");
        bus->AddListener<blockfall::Events::Progression::Win>(
            &owner, [&received](const blockfall::Events::Progression::Win& win) { received += win.reward; });
        bus->AddListener<blockfall::Events::Progression::Start>(&owner, [&received] { ++received; });
    }
    // Built once before the clock starts, so the figure covers the raise and not the making of the
    // record.
    const blockfall::Events::Progression::Win win(10, false, 0);

    Raises result;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < RAISES; ++i) bus->Call(win);
    // The total is divided by the raises, not by the listeners: 40 ms over 20,000 raises gives 2
    // µs per raise, however many listeners heard it.
    result.withRecordUs =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / RAISES;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < RAISES; ++i) bus->Call<blockfall::Events::Progression::Start>();
    result.withoutRecordUs =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / RAISES;
    if (received == 0) result.withRecordUs = -1;  // keeps the listeners' work from being optimised away
    return result;
}

}  // namespace

BENCH_SCENARIO("event-bus", "raise an event to 10 and to 100 listeners, 20,000 raises each") {
    // Each call builds its own world and bus, so the ten listeners are not among the hundred. The
    // two sizes separate the fixed cost from the cost per listener: 2 µs and 11 µs would mean 9 µs
    // for 90 more listeners, or 0.1 µs each.
    const Raises ten = MeasureRaises(10);
    const Raises hundred = MeasureRaises(100);
    bench::Figures f;
    f["raises"] = RAISES;
    f["raise10ListenersUs"] = ten.withRecordUs;
    f["raise100ListenersUs"] = hundred.withRecordUs;
    f["raiseNoRecord10ListenersUs"] = ten.withoutRecordUs;
    f["raiseNoRecord100ListenersUs"] = hundred.withoutRecordUs;
    return f;
}
