#pragma once
// The fuzz targets: one entry function per parser of outside bytes. The libFuzzer programs
// (fuzz/FuzzMain.cpp, one per target) and the regression test (tests/fuzz) call the same entries,
// so an input that once broke a parser is replayed by every build.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace blockfall::fuzz {

// Feeds `data` to the parser; returns normally for every input the parser refuses cleanly.
using Entry = void (*)(std::span<const uint8_t> data);

struct Target {
    std::string_view name;  // also the folder of its corpus and regressions under fuzz/
    Entry entry;
};

std::span<const Target> Targets();
// The target of that name, or nullptr.
const Target* FindTarget(std::string_view name);

}  // namespace blockfall::fuzz
