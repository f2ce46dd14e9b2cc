#pragma once
// Turns a level source (JSON, MagicaVoxel .vox, PNG) or a generated design into a level file's
// bytes, with a summary of what it holds.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "src/levels/LevelFormat.h"
#include "src/progression/LevelType.h"
#include "tools/level/LevelLayout.h"

namespace blockfall::leveltools {

// A source that cannot become a level; the message is the reason (the caller names the file).
struct CompileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct CompileOptions {
    std::optional<LevelType> type;       // unset: the source's "type", else by the kind of source
    std::set<int> lethalPaletteIndices;  // .vox palette indices that make lethal blocks
    int pixelSize = 1;                   // .png: blocks along each side of one pixel
    std::filesystem::path palette;       // .png: the BlockPalettes.json whose "bonus" list is matched
};

struct CompiledLevel {
    LevelType type = LevelType::COMMON;
    std::vector<uint8_t> data;    // level bytes
    std::vector<uint8_t> stream;  // the LZMA "alone" stream written to the file
    LevelSummary summary;         // of the blocks decoded back from `data`
    std::vector<std::string> notes;
};

CompiledLevel CompileSource(const std::filesystem::path& source, const CompileOptions& options);
// A level built in code, grouped into the layout's groups and rows.
CompiledLevel CompileDesign(const DecodedLevel& level, LevelType type);

// The report line of a compiled level.
nlohmann::ordered_json Report(const CompiledLevel& level);

}  // namespace blockfall::leveltools
