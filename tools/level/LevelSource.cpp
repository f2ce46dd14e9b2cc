/*
 * Parses a JSON level source into the same layouts that Encode writes, checking every value on the
 * way and converting it to the file's units. The parse functions walk down the JSON and hand each
 * value to a small helper together with its path, so an error names the spot, such as
 * gridGroups[0].rows[2].at[1]. The first problem throws a SourceError and ends the parse.
 * SourceLevelType reads the level's type on its own; the two parsers accept that field but do not
 * look at its value. Limits on the number of groups, rows and blocks are left to Encode.
 */
#include "tools/level/LevelSource.h"

#include <cmath>
#include <initializer_list>
#include <set>

namespace blockfall::leveltools {
namespace {

using nlohmann::json;

// Never returns, so callers can go on to use a value after the check without a fallback branch. An
// empty path stands for the source as a whole and adds no prefix.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw SourceError(where.empty() ? what : where + ": " + what);
}

// Without the empty case a top-level field would be reported with a leading dot.
std::string Join(const std::string& where, const std::string& key) {
    return where.empty() ? key : where + "." + key;
}
// Indices count from 0, as in the JSON array.
std::string At(const std::string& where, size_t index) {
    return where + "[" + std::to_string(index) + "]";
}

// An object whose keys must all be known, so a misspelt field is an error rather than ignored.
const json& Object(const json& value, const std::string& where, std::initializer_list<const char*> allowed) {
    // Hands back the reference it was given, so the result lives only as long as the caller's
    // JSON. Required fields are not checked here; each caller tests for its own.
    if (!value.is_object()) Fail(where, "must be an object");
    // Copied into strings so that the lookup compares text; a set of const char* would compare
    // addresses.
    const std::set<std::string> known(allowed.begin(), allowed.end());
    for (const auto& [key, unused] : value.items())
        if (!known.contains(key)) Fail(Join(where, key), "is not a field of a level source");
    return value;
}

const json& Array(const json& value, const std::string& where) {
    if (!value.is_array()) Fail(where, "must be an array");
    return value;
}

// Whole and fractional JSON numbers both pass; a quoted number or a boolean does not.
double Number(const json& value, const std::string& where) {
    if (!value.is_number()) Fail(where, "must be a number");
    return value.get<double>();
}

// Judges the value, not how it is written, so 2.0 is accepted as 2. The range is tested before the
// cast, because converting a double that does not fit an int is undefined.
int Integer(const json& value, const std::string& where, int min, int max) {
    const double number = Number(value, where);
    if (number != std::floor(number) || number < min || number > max)
        Fail(where, "must be a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    return static_cast<int>(number);
}

// A coordinate on the half-unit grid, in half units.
int HalfUnits(const json& value, const std::string& where) {
    // 1.5 becomes 3, while 1.25 doubles to 2.5 and is refused. The small tolerance lets through
    // the rounding error of a computed decimal.
    const double doubled = Number(value, where) * 2.0;
    if (std::abs(doubled - std::round(doubled)) > 1e-6)
        Fail(where, "must lie on the half-unit grid (a multiple of 0.5)");
    // These are the limits of the signed byte that Encode writes: 63.5 gives 127 and fits, 64
    // gives 128 and does not.
    if (doubled < -128.0 || doubled > 127.0) Fail(where, "must lie within -64 .. 63.5");
    return static_cast<int>(std::lround(doubled));
}

// Braced elements are evaluated left to right, so the first bad number is the one reported.
std::array<double, 3> Triple(const json& value, const std::string& where) {
    if (!value.is_array() || value.size() != 3) Fail(where, "must be an array of three numbers");
    return {Number(value[0], At(where, 0)), Number(value[1], At(where, 1)), Number(value[2], At(where, 2))};
}

// Rounds to the nearest tenth, 12.34 degrees to 123, and refuses what a signed 16-bit field cannot
// hold. Full turns are kept: 725 degrees stays 7250, where GroupCommon would reduce it to 50.
int Tenths(double degrees, const std::string& where) {
    const long tenths = std::lround(degrees * 10.0);
    if (tenths < -32768 || tenths > 32767) Fail(where, "must lie within -3276.8 .. 3276.7 degrees");
    return static_cast<int>(tenths);
}

// The contains test has to come first, since operator[] on a const JSON object must not be given a
// missing key.
int DefaultYRotation(const json& source) {
    return source.contains("defaultYRotation")
               ? Tenths(Number(source["defaultYRotation"], "defaultYRotation"), "defaultYRotation")
               : 0;
}

// Without the field the mode is 0: a row's "at" gives x and y, and z runs.
int AxisMode(const json& source) {
    return source.contains("axisMode") ? Integer(source["axisMode"], "axisMode", 0, 2) : 0;
}

// Builds the same byte as the ShapeByte that works on decoded blocks. Since the bits hold scale
// minus 1, a missing scale means 1 on every axis, and a missing type means the type with value 0.
uint8_t ShapeByte(const json& value, const std::string& where) {
    const json& shape = Object(value, where, {"scale", "type"});
    int bits = 0;
    if (shape.contains("scale")) {
        const std::string scaleWhere = Join(where, "scale");
        if (!shape["scale"].is_array() || shape["scale"].size() != 3)
            Fail(scaleWhere, "must be an array of three numbers");
        // Scale [1, 3, 2] gives 0, 2 and 1, shifted by 0, 2 and 4 bits: 0 + 8 + 16 = 24.
        for (size_t axis = 0; axis < 3; ++axis)
            bits |= (Integer(shape["scale"][axis], At(scaleWhere, axis), 1, 4) - 1) << (2 * axis);
    }
    if (shape.contains("type")) {
        const std::string typeWhere = Join(where, "type");
        if (!shape["type"].is_string()) Fail(typeWhere, "must be BLOCK, LETHAL, GEM or KEY");
        const std::optional<CubeType> type = TypeFromName(shape["type"].get<std::string>());
        if (!type) Fail(typeWhere, "must be BLOCK, LETHAL, GEM or KEY, not " + shape["type"].get<std::string>());
        // The top two bits have room for four types, so a fifth would not fit this byte.
        bits |= static_cast<int>(*type) << 6;
    }
    return static_cast<uint8_t>(bits);
}

// Two bits per axis, x lowest: [0, 90, 270] gives 0 + 4 + 48 = 52.
uint8_t RotationByte(const json& value, const std::string& where) {
    const std::array<double, 3> degrees = Triple(value, where);
    int bits = 0;
    for (size_t axis = 0; axis < 3; ++axis) {
        double turns = degrees[axis] / 90.0;
        if (std::abs(turns - std::round(turns)) > 1e-6)
            Fail(At(where, axis), "grid blocks turn in quarter turns (0, 90, 180, 270)");
        // The % operator keeps the sign in C++, so 4 is added before the second one: -90 degrees
        // is -1 turn and becomes 3, and 450 degrees is 5 turns and becomes 1.
        const int quarter = ((static_cast<int>(std::lround(turns)) % 4) + 4) % 4;
        bits |= quarter << (2 * axis);
    }
    return static_cast<uint8_t>(bits);
}

// The two values stay in written order. Which axes they belong to depends on the axis mode, which
// this function does not see.
std::pair<int, int> RowHeader(const json& row, const std::string& where) {
    const std::string atWhere = Join(where, "at");
    if (!row.contains("at")) Fail(where, "needs \"at\": the row's two fixed coordinates");
    if (!row["at"].is_array() || row["at"].size() != 2) Fail(atWhere, "must be an array of two coordinates");
    return {HalfUnits(row["at"][0], At(atWhere, 0)), HalfUnits(row["at"][1], At(atWhere, 1))};
}

std::vector<int> RowCoordinates(const json& row, const std::string& where) {
    std::vector<int> running;
    // The two tests are equal when both fields are present or both are missing, and either case is
    // an error.
    if (row.contains("blocks") == row.contains("run")) Fail(where, "needs either \"blocks\" or \"run\"");
    if (row.contains("blocks")) {
        const json& blocks = Array(row["blocks"], Join(where, "blocks"));
        for (size_t i = 0; i < blocks.size(); ++i)
            running.push_back(HalfUnits(blocks[i], At(Join(where, "blocks"), i)));
        // Listed coordinates keep their order and any repeats.
        return running;
    }
    const std::string runWhere = Join(where, "run");
    if (!row["run"].is_array() || row["run"].size() != 2) Fail(runWhere, "must be [from, to]");
    const int from = HalfUnits(row["run"][0], At(runWhere, 0)), to = HalfUnits(row["run"][1], At(runWhere, 1));
    if (to < from) Fail(runWhere, "must not run backwards");
    // Steps by two half units, one world unit. [0, 3] gives 0, 2, 4 and 6, four blocks; [0.5, 2]
    // gives 1 and 3, stopping at 1.5 because the next step would pass the end. Equal ends give a
    // single block.
    for (int value = from; value <= to; value += 2) running.push_back(value);
    return running;
}

}  // namespace

// Exact, lower-case match. An unknown name is not an error here, so the caller decides how to
// report it.
std::optional<LevelType> LevelTypeFromName(const std::string& name) {
    if (name == "common") return LevelType::COMMON;
    if (name == "bonus") return LevelType::BONUS;
    if (name == "challenge") return LevelType::CHALLENGE;
    return std::nullopt;
}

// The inverse of LevelTypeFromName; a new type needs an entry in both.
const char* LevelTypeName(LevelType type) {
    switch (type) {
        case LevelType::COMMON:
            return "common";
        case LevelType::BONUS:
            return "bonus";
        case LevelType::CHALLENGE:
            return "challenge";
    }
    return "common";
}

// Separates a missing type, which gives nullopt, from a wrong one, which throws. The object test
// comes first because contains() is false for any other JSON value, which would then pass as a
// source without a type.
std::optional<LevelType> SourceLevelType(const json& source) {
    if (!source.is_object()) Fail("", "a level source must be a JSON object");
    if (!source.contains("type")) return std::nullopt;
    // A type that is not a string is treated like an unknown name, so both end in the same
    // message.
    const std::optional<LevelType> type =
        source["type"].is_string() ? LevelTypeFromName(source["type"].get<std::string>()) : std::nullopt;
    if (!type) Fail("type", "must be \"common\", \"bonus\" or \"challenge\"");
    return type;
}

// Groups, rows and blocks keep the order of the source. Both group lists are optional, and a
// source with neither gives a layout without blocks.
CommonLayout ParseCommonSource(const json& value) {
    const json& source = Object(value, "", {"type", "defaultYRotation", "axisMode", "gridGroups", "freeGroups"});
    CommonLayout layout;
    layout.defaultYRotation = DefaultYRotation(source);
    layout.axisMode = AxisMode(source);
    if (source.contains("gridGroups")) {
        const json& groups = Array(source["gridGroups"], "gridGroups");
        for (size_t g = 0; g < groups.size(); ++g) {
            const std::string where = At("gridGroups", g);
            const json& group = Object(groups[g], where, {"shape", "rotation", "rows"});
            GridGroup out;
            // Shape 0 is a block of scale 1 on every axis with the type of value 0.
            out.shape = group.contains("shape") ? ShapeByte(group["shape"], Join(where, "shape")) : 0;
            out.rotation = group.contains("rotation") ? RotationByte(group["rotation"], Join(where, "rotation")) : 0;
            if (!group.contains("rows")) Fail(where, "needs \"rows\"");
            const json& rows = Array(group["rows"], Join(where, "rows"));
            for (size_t r = 0; r < rows.size(); ++r) {
                const std::string rowWhere = At(Join(where, "rows"), r);
                // "at" and one of "blocks" or "run" are required, which RowHeader and
                // RowCoordinates enforce.
                const json& row = Object(rows[r], rowWhere, {"at", "blocks", "run"});
                const auto [first, second] = RowHeader(row, rowWhere);
                out.rows.push_back(GridRow{first, second, RowCoordinates(row, rowWhere)});
            }
            layout.gridGroups.push_back(std::move(out));
        }
    }
    if (source.contains("freeGroups")) {
        const json& groups = Array(source["freeGroups"], "freeGroups");
        for (size_t g = 0; g < groups.size(); ++g) {
            const std::string where = At("freeGroups", g);
            const json& group = Object(groups[g], where, {"shape", "blocks"});
            FreeGroup out;
            out.shape = group.contains("shape") ? ShapeByte(group["shape"], Join(where, "shape")) : 0;
            if (!group.contains("blocks")) Fail(where, "needs \"blocks\"");
            const json& blocks = Array(group["blocks"], Join(where, "blocks"));
            for (size_t b = 0; b < blocks.size(); ++b) {
                const std::string blockWhere = At(Join(where, "blocks"), b);
                const json& block = Object(blocks[b], blockWhere, {"position", "euler"});
                if (!block.contains("position")) Fail(blockWhere, "needs \"position\"");
                // Its angles start at zero, which is what a block without "euler" keeps.
                FreeBlock free;
                const std::array<double, 3> position = Triple(block["position"], Join(blockWhere, "position"));
                for (size_t axis = 0; axis < 3; ++axis) {
                    // Free positions need not lie on a grid; they are rounded to hundredths, 1.234
                    // to 123. The range is checked on the long, before it is narrowed to int.
                    const long hundredths = std::lround(position[axis] * 100.0);
                    if (hundredths < -32768 || hundredths > 32767)
                        Fail(Join(blockWhere, "position"), "must lie within -327.68 .. 327.67");
                    free.position[axis] = static_cast<int>(hundredths);
                }
                if (block.contains("euler")) {
                    const std::array<double, 3> euler = Triple(block["euler"], Join(blockWhere, "euler"));
                    // Any angle is allowed here, to a tenth of a degree, unlike the quarter turns
                    // of a grid group.
                    for (size_t axis = 0; axis < 3; ++axis)
                        free.euler[axis] = Tenths(euler[axis], Join(blockWhere, "euler"));
                }
                out.blocks.push_back(free);
            }
            layout.freeGroups.push_back(std::move(out));
        }
    }
    return layout;
}

// Stricter than the common form: "rows" is required, and "run", "shape" and "rotation" are
// rejected as unknown fields, so each block is listed with its own colour.
BonusLayout ParseBonusSource(const json& value) {
    const json& source = Object(value, "", {"type", "defaultYRotation", "axisMode", "rows"});
    BonusLayout layout;
    layout.defaultYRotation = DefaultYRotation(source);
    layout.axisMode = AxisMode(source);
    if (!source.contains("rows")) Fail("", "a bonus source needs \"rows\"");
    const json& rows = Array(source["rows"], "rows");
    for (size_t r = 0; r < rows.size(); ++r) {
        const std::string where = At("rows", r);
        const json& row = Object(rows[r], where, {"at", "blocks"});
        const auto [first, second] = RowHeader(row, where);
        BonusRow out{first, second, {}};
        if (!row.contains("blocks")) Fail(where, "needs \"blocks\": [coordinate, colour index] pairs");
        const json& blocks = Array(row["blocks"], Join(where, "blocks"));
        for (size_t b = 0; b < blocks.size(); ++b) {
            const std::string blockWhere = At(Join(where, "blocks"), b);
            if (!blocks[b].is_array() || blocks[b].size() != 2) Fail(blockWhere, "must be [coordinate, colour index]");
            // The pair holds the coordinate in half units, then the colour index, the order in
            // which Encode writes them. The index is limited to what one byte holds.
            out.blocks.push_back(
                {HalfUnits(blocks[b][0], At(blockWhere, 0)), Integer(blocks[b][1], At(blockWhere, 1), 0, 255)});
        }
        layout.rows.push_back(std::move(out));
    }
    return layout;
}

}  // namespace blockfall::leveltools
