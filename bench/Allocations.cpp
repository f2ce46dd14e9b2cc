// Counts the heap allocations of the calling thread through the global operator new: the bench's
// own hook, so the game itself carries no counter. With BLOCKFALL_BENCH_ALLOC_TRACE set, the
// allocations made while tracing is on are also grouped by call stack, and the most frequent stacks
// are printed to standard error at exit (resolve the `binary(+offset)` frames with addr2line -Cfe).
#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "bench/Bench.h"

namespace {

thread_local bool counting = false;
thread_local bool tracing = false;
thread_local bool inTrace = false;  // backtrace itself may allocate on its first call
thread_local long long allocations = 0;

constexpr int TRACE_DEPTH = 14;          // frames kept per stack
constexpr int TRACE_SLOTS = 1024;        // distinct stacks kept; later ones are counted as lost
constexpr int TRACE_REPORTED = 25;       // stacks printed at exit

struct TracedStack {
    std::array<void*, TRACE_DEPTH> frames{};
    int depth = 0;
    long long count = 0;
};

// Plain static storage: the trace must not allocate while it records.
std::array<TracedStack, TRACE_SLOTS> traced;
long long tracedLost = 0;
bool traceWanted = false;

void ReportTrace() {
    std::array<TracedStack*, TRACE_SLOTS> order{};
    int used = 0;
    for (TracedStack& stack : traced)
        if (stack.count > 0) order[used++] = &stack;
    std::sort(order.begin(), order.begin() + used, [](auto* a, auto* b) { return a->count > b->count; });
    std::fprintf(stderr, "allocation trace: %d stacks, %lld allocations in stacks not kept\n", used, tracedLost);
    for (int i = 0; i < std::min(used, TRACE_REPORTED); ++i) {
        std::fprintf(stderr, "--- %lld allocations\n", order[i]->count);
        std::fflush(stderr);
        backtrace_symbols_fd(order[i]->frames.data(), order[i]->depth, STDERR_FILENO);
    }
}

[[gnu::noinline]] void Trace() {
    inTrace = true;
    std::array<void*, TRACE_DEPTH + 3> frames{};
    const int depth = std::max(0, backtrace(frames.data(), static_cast<int>(frames.size())) - 3);
    // The first three frames are this function, Allocate and operator new.
    std::uint64_t hash = 1469598103934665603ull;
    for (int i = 0; i < depth; ++i) hash = (hash ^ reinterpret_cast<std::uintptr_t>(frames[i + 3])) * 1099511628211ull;
    for (int probe = 0; probe < TRACE_SLOTS; ++probe) {
        TracedStack& slot = traced[(hash + probe) % TRACE_SLOTS];
        if (slot.count == 0) {
            std::copy_n(frames.begin() + 3, depth, slot.frames.begin());
            slot.depth = depth;
        } else if (slot.depth != depth || !std::equal(slot.frames.begin(), slot.frames.begin() + depth, frames.begin() + 3)) {
            continue;
        }
        ++slot.count;
        inTrace = false;
        return;
    }
    ++tracedLost;
    inTrace = false;
}

[[gnu::noinline]] void* Allocate(std::size_t size) {
    if (counting) {
        ++allocations;
        if (tracing && traceWanted && !inTrace) Trace();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    if (counting) ++allocations;
    const std::size_t align = static_cast<std::size_t>(alignment);
    const std::size_t rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
    if (void* memory = std::aligned_alloc(align, rounded)) return memory;
    throw std::bad_alloc();
}

}  // namespace

namespace bench {

void CountAllocations(bool on) { counting = on; }
void TraceAllocations(bool on) {
    static const bool wanted = [] {
        if (!std::getenv("BLOCKFALL_BENCH_ALLOC_TRACE")) return false;
        void* warm[1];
        backtrace(warm, 1);  // loads the unwinder before anything is traced
        std::atexit(ReportTrace);
        return true;
    }();
    traceWanted = wanted;
    tracing = on;
}
long long AllocationCount() { return allocations; }

}  // namespace bench

[[gnu::noinline]] void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
