// A libFuzzer program for one target, named at compile time by BLOCKFALL_FUZZ_TARGET.
#include <cstdio>
#include <cstdlib>

#include "engine/core/Log.h"
#include "fuzz/FuzzTargets.h"

namespace {

const blockfall::fuzz::Target& Chosen() {
    static const blockfall::fuzz::Target* target = [] {
        const blockfall::fuzz::Target* found = blockfall::fuzz::FindTarget(BLOCKFALL_FUZZ_TARGET);
        if (!found) {
            std::fprintf(stderr, "no fuzz target named %s\n", BLOCKFALL_FUZZ_TARGET);
            std::abort();
        }
        return found;
    }();
    return *target;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetStderrEnabled(false);  // refused inputs log errors; the fuzzer's output stays readable
    Chosen();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Chosen().entry({data, size});
    return 0;
}
