/*
 * Compiles a source file or a design built in code into level bytes, their LZMA stream and a
 * summary. CompileSource picks a reader by the file's extension, and both it and CompileDesign end
 * in Finish, which decodes the bytes again, refuses levels without normal blocks and compresses
 * the rest. Imported and designed blocks go through Grouped first, whereas a JSON source already
 * describes a layout and is encoded directly. Errors of the importers, the JSON reader and the
 * level format are rethrown as CompileError, so callers have one type to catch.
 */
#include "tools/level/LevelCompiler.h"

#include <algorithm>
#include <cctype>

#include "engine/files/Files.h"
#include "engine/files/Lzma.h"
#include "tools/level/Importers.h"
#include "tools/level/LevelSource.h"

namespace blockfall::leveltools {
namespace {

// Lower case, with the dot kept, so that ".PNG" and ".png" match alike. The lambda takes an
// unsigned char because std::tolower is undefined for negative values.
std::string Extension(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// Decodes the bytes back, so the summary tells what the file holds rather than what was meant.
CompiledLevel Finish(LevelType type, std::vector<uint8_t> data, std::vector<std::string> notes) {
    CompiledLevel out;
    out.type = type;
    try {
        out.summary = Summarise(LevelFormat::Decode(data, type));
    } catch (const LevelFormatError& e) {
        throw CompileError(e.what());
    }
    if (out.summary.blocks == 0) throw CompileError("empty: the level has no blocks");
    if (out.summary.byType[static_cast<size_t>(CubeType::BLOCK)] == 0)
        throw CompileError("the level has no normal blocks to swallow, so it would be won at the first touch");
    // Must run before the next line moves `data` away.
    out.stream = engine::CompressLzmaAlone(data);
    out.data = std::move(data);
    out.notes = std::move(notes);
    return out;
}

// Refuses too many blocks before any grouping is done. Bonus levels have a layout of their own;
// common and challenge levels share the other one.
std::vector<uint8_t> Grouped(const DecodedLevel& level, LevelType type) {
    if (level.blocks.size() > LevelFormat::MAX_BLOCKS) throw CompileError(LevelFormat::TooManyBlocks(level.blocks.size()));
    try {
        return type == LevelType::BONUS ? Encode(GroupBonus(level)) : Encode(GroupCommon(level));
    } catch (const LevelFormatError& e) {
        throw CompileError(std::string("too large for the level format: ") + e.what());
    }
}

// A bonus block names a colour of the palette, 1-based: 0 and anything past its end are refused.
void CheckBonusColours(const BonusLayout& layout, size_t paletteSize) {
    for (size_t r = 0; r < layout.rows.size(); ++r)
        for (size_t b = 0; b < layout.rows[r].blocks.size(); ++b) {
            const int colour = layout.rows[r].blocks[b].second;
            // A palette of 16 colours accepts 1 to 16. The message counts rows and blocks from 0,
            // as the JSON arrays do.
            if (colour < 1 || static_cast<size_t>(colour) > paletteSize)
                throw CompileError("rows[" + std::to_string(r) + "].blocks[" + std::to_string(b) + "]: bonus colour " +
                                   std::to_string(colour) + " is outside the palette's 1.." +
                                   std::to_string(paletteSize));
        }
}

}  // namespace

CompiledLevel CompileSource(const std::filesystem::path& source, const CompileOptions& options) {
    const std::optional<std::string> text = engine::ReadFile(source);
    if (!text) throw CompileError("cannot be read");
    // A view into `text`, which therefore has to stay alive and unchanged until the importers are
    // done.
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text->data()), text->size());
    const std::string ext = Extension(source);
    try {
        if (ext == ".vox") {
            const LevelType type = options.type.value_or(LevelType::COMMON);
            if (type == LevelType::BONUS)
                throw CompileError("a voxel model makes a common or challenge level, not a bonus level");
            Imported imported = ImportVox(bytes, options.lethalPaletteIndices);
            return Finish(type, Grouped(imported.level, type), std::move(imported.notes));
        }
        if (ext == ".png") {
            const LevelType type = options.type.value_or(LevelType::BONUS);
            if (type != LevelType::BONUS) throw CompileError("a picture makes a bonus level");
            Imported imported = ImportPng(bytes, ReadBonusPalette(options.palette), options.pixelSize);
            return Finish(type, Grouped(imported.level, type), std::move(imported.notes));
        }
        if (ext != ".json") throw CompileError("unknown kind of source (expected .json, .vox or .png)");
        // With exceptions switched off, a syntax error gives a discarded value, which the next
        // line turns into a CompileError.
        const nlohmann::json json = nlohmann::json::parse(*text, nullptr, false);
        if (json.is_discarded()) throw CompileError("is not valid JSON");
        const std::optional<LevelType> named = SourceLevelType(json);
        // The caller's type wins, then the type the source names, then COMMON.
        LevelType type = options.type.value_or(named.value_or(LevelType::COMMON));
        // Only bonus against non-bonus counts as a conflict, because the layouts differ: a source
        // that names itself common can still be compiled as a challenge.
        if (named && (*named == LevelType::BONUS) != (type == LevelType::BONUS))
            throw CompileError(std::string("the source is a ") + LevelTypeName(*named) + " level, not a " +
                               LevelTypeName(type) + " level");
        try {
            if (type == LevelType::BONUS) {
                const BonusLayout layout = ParseBonusSource(json);
                // A JSON source picks colour numbers itself, so they are checked against the
                // palette's length. Pictures need no such check, as their numbers come from the
                // palette.
                CheckBonusColours(layout, ReadBonusPalette(options.palette).size());
                return Finish(type, Encode(layout), {});
            }
            return Finish(type, Encode(ParseCommonSource(json)), {});
        } catch (const LevelFormatError& e) {
            throw CompileError(std::string("does not fit the level format: ") + e.what());
        }
    } catch (const ImportError& e) {
        throw CompileError(e.what());
    } catch (const SourceError& e) {
        throw CompileError(e.what());
    }
}

CompiledLevel CompileDesign(const DecodedLevel& level, LevelType type) {
    return Finish(type, Grouped(level, type), {});
}

nlohmann::ordered_json Report(const CompiledLevel& level) {
    nlohmann::ordered_json out;
    out["type"] = LevelTypeName(level.type);
    // Kept in a variable because items() only refers to the object; calling it on a temporary in
    // the loop header could leave the loop with a destroyed one.
    const nlohmann::ordered_json summary = level.summary.ToJson();
    for (const auto& [key, value] : summary.items()) out[key] = value;
    // The compressed size, not the size of the level bytes.
    out["bytes"] = level.stream.size();
    if (!level.notes.empty()) out["notes"] = level.notes;
    return out;
}

}  // namespace blockfall::leveltools
