// blockfall-level's content pipeline, run as a designer runs it: sources compiled to level files,
// the importers' reports and refusals, the built-in player's verdict, and the shipped set's regeneration.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/files/Lzma.h"
#include "src/levels/LevelFormat.h"
#include "tests/TestSupport.h"

#if defined(BLOCKFALL_BUILD_DIR) && defined(BLOCKFALL_SOURCE_ASSETS)
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Holds one finished run of the command-line tool. Both output streams are kept apart because the
// tests parse the first as JSON and search the second for the reason of a refusal.
struct ToolRun {
    // Stays -1 when the pipe cannot be opened, a value that matches none of the exit codes
    // expected here: 0 for success, 1 for a refused or failed level, 2 for a wrong command line.
    int status = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs the tool through the shell and waits for it to end. The arguments go into the command
// unquoted, so callers put single quotes around paths themselves. A pipe carries just one stream,
// which is why standard error goes through a file in `scratch`, overwritten by the next run.
ToolRun RunTool(const std::string& args, const fs::path& scratch) {
    const fs::path errFile = scratch / "stderr.txt";
    const std::string command =
        std::string(BLOCKFALL_BUILD_DIR) + "/blockfall-level " + args + " 2> '" + errFile.string() + "'";
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    while (pipe && fgets(buffer, sizeof buffer, pipe)) run.out += buffer;
    // Closing the pipe waits for the process to exit, so the error file is complete before it is
    // read below. The output has to be drained first, or a tool with much to print could block on
    // a full pipe.
    run.status = pipe ? WEXITSTATUS(pclose(pipe)) : -1;
    std::ifstream in(errFile);
    // Stream buffer iterators keep spaces and line breaks as they are; a file that could not be
    // opened simply gives an empty string.
    run.err.assign(std::istreambuf_iterator<char>(in), {});
    return run;
}

// The temporary stream is closed at the end of the statement, so the bytes are on disk before a
// tool run that follows. Binary mode and the explicit size let voxel data with zero bytes through
// unchanged.
void Write(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
}

// Parses text holding one JSON value per line. A final line break adds no entry: "{}\n{}\n" gives
// two values. An empty line in the middle would make the parser throw and so fail the test.
std::vector<json> Lines(const std::string& text) {
    std::vector<json> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        // Without a closing line break `end` is npos and the length becomes huge, but substr cuts
        // it to what is left of the text.
        lines.push_back(json::parse(text.substr(start, end - start)));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// A MagicaVoxel file: "VOX ", version, MAIN holding SIZE and XYZI chunks for each model.
std::string Le32(uint32_t v) {
    // Lowest byte first: 150 becomes 96 00 00 00 in hexadecimal. The last shift leaves only eight
    // bits, so it needs no mask.
    return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}
// The two lengths cover the content and the children alone, not the twelve bytes of id and lengths
// before them. Nested chunks are passed in already encoded.
std::string Chunk(const std::string& id, const std::string& content, const std::string& children = "") {
    return id + Le32(static_cast<uint32_t>(content.size())) + Le32(static_cast<uint32_t>(children.size())) + content +
           children;
}
// One entry of an XYZI chunk, a byte per member, with z pointing up. Index 0 is a value the
// importer refuses, so sound models here start at 1.
struct Voxel {
    uint8_t x, y, z, index;
};
// Encodes one model as two sibling chunks. `listedCount` replaces the voxel count written in front
// of the list, so a test can make the count disagree with the data; a negative value writes the
// true count.
std::string Model(uint32_t sx, uint32_t sy, uint32_t sz, const std::vector<Voxel>& voxels, int listedCount = -1) {
    std::string xyzi =
        Le32(listedCount < 0 ? static_cast<uint32_t>(voxels.size()) : static_cast<uint32_t>(listedCount));
    for (const Voxel& v : voxels) xyzi += std::string{char(v.x), char(v.y), char(v.z), char(v.index)};
    return Chunk("SIZE", Le32(sx) + Le32(sy) + Le32(sz)) + Chunk("XYZI", xyzi);
}
// MAIN carries nothing of its own and takes the models as children, several of them simply joined.
// An empty string makes a well-formed file with no model in it.
std::string Vox(const std::string& models) {
    return "VOX " + Le32(150) + Chunk("MAIN", "", models);
}

// RGBA pixels to a PNG file.
void WritePng(const fs::path& file, int width, int height, const std::vector<uint8_t>& rgba) {
    // The last argument is the length of a row in bytes, four per pixel with no padding. A failed
    // assertion leaves only this helper, so the calling test would run on without its picture.
    ASSERT_TRUE(stbi_write_png(file.string().c_str(), width, height, 4, rgba.data(), width * 4));
}

// Gives each test its own temporary folder and the steps compile, then dump. The two are tied
// together by the file out.lvl: Compile overwrites it and Dump reads whatever it holds, so a test
// must dump a level before compiling the next, or move the file away.
class LevelToolsTest : public ::testing::Test {
protected:
    fs::path At(const std::string& name) const { return dir.Path() / name; }
    ToolRun Run(const std::string& args) const { return RunTool(args, dir.Path()); }
    // Compiles `source`, expecting success, and returns the report line.
    json Compile(const fs::path& source, const std::string& extra = "") const {
        // The output path is fixed so that Dump finds it. On failure a null value is returned
        // instead of parsing output that may be empty, which would throw and hide the tool's own
        // message.
        const ToolRun run = Run("compile '" + source.string() + "' -o '" + At("out.lvl").string() + "' " + extra);
        EXPECT_EQ(run.status, 0) << run.err;
        return run.status == 0 ? json::parse(run.out) : json();
    }
    // The caller names the layout of the level. The first value returned describes the level as a
    // whole and the blocks follow, so block i sits at index i + 1.
    std::vector<json> Dump(const std::string& type) const {
        const ToolRun run = Run("dump '" + At("out.lvl").string() + "' --type " + type);
        EXPECT_EQ(run.status, 0) << run.err;
        return Lines(run.out);
    }
    // Holds sources, compiled levels and the captured stderr.txt, so tests must not use that last
    // name for a file of their own.
    testsupport::TempDir dir;
};

// Covers the written form of both layouts. The source has two plain groups of equal shape with a
// lethal one between them, so merging or sorting groups would show up in the order of the dumped
// blocks.
TEST_F(LevelToolsTest, JsonSourcesCompileExactlyAsWrittenAndDumpBack) {
    // Two groups of the same shape stay two groups, rows keep their order, a run expands, the axis
    // mode says which coordinates the row header fixes.
    Write(At("level.json"), R"({
        "type": "challenge", "defaultYRotation": 22.5, "axisMode": 1,
        "gridGroups": [
            {"rows": [{"at": [0.5, 2], "blocks": [1, -1]}]},
            {"shape": {"scale": [2, 1, 3], "type": "LETHAL"}, "rotation": [0, 90, 270],
             "rows": [{"at": [1.5, -3], "run": [4, 6]}]},
            {"rows": [{"at": [0.5, -2], "blocks": [0]}]}
        ],
        "freeGroups": [{"shape": {"type": "GEM"}, "blocks": [{"position": [0.25, 1, -2.5], "euler": [0, 30.5, 0]}]}]
    })");
    const json report = Compile(At("level.json"), "--type challenge");
    EXPECT_EQ(report["type"], "challenge");
    // Two listed blocks, three from the run 4 to 6 with both ends included, one more block and one
    // gem: 2 + 3 + 1 + 1 = 7.
    EXPECT_EQ(report["blocks"], 7);
    EXPECT_EQ(report["byType"], json::parse(R"({"BLOCK":3,"LETHAL":3,"GEM":1,"KEY":0})"));

    const std::vector<json> lines = Dump("challenge");
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0]["defaultYRotation"], 22.5);
    // With axis mode 1 the row header gives y and z and the list gives x: "at" [0.5, 2] with
    // blocks [1, -1] becomes (1, 0.5, 2) and then (-1, 0.5, 2), not sorted by x.
    const std::vector<std::vector<float>> positions = {{1, 0.5, 2},  {-1, 0.5, 2}, {4, 1.5, -3},   {5, 1.5, -3},
                                                       {6, 1.5, -3}, {0, 0.5, -2}, {0.25, 1, -2.5}};
    for (size_t i = 0; i < positions.size(); ++i) {
        SCOPED_TRACE(i);
        for (size_t axis = 0; axis < 3; ++axis)
            EXPECT_FLOAT_EQ(lines[i + 1]["position"][axis].get<float>(), positions[i][axis]);
    }
    // Index 3 is the first block of the run, after the level's own line and the two blocks of the
    // first group.
    EXPECT_EQ(lines[3]["type"], "LETHAL");
    EXPECT_EQ(lines[3]["scale"], json::parse("[2.0,1.0,3.0]"));
    EXPECT_EQ(lines[3]["euler"], json::parse("[0.0,90.0,270.0]"));
    EXPECT_EQ(lines[7]["type"], "GEM");
    EXPECT_FLOAT_EQ(lines[7]["euler"][1].get<float>(), 30.5f);

    // A bonus block is a pair of coordinate and colour. No axis mode is given, so the header fixes
    // x and y and the pair's first number is z: [2, 3] lands at (-1, 0.5, 2). Colour 16 is the
    // highest the palette allows.
    Write(At("bonus.json"), R"({"type": "bonus", "rows": [{"at": [-1, 0.5], "blocks": [[2, 3], [3, 16]]}]})");
    Compile(At("bonus.json"));
    const std::vector<json> bonus = Dump("bonus");
    ASSERT_EQ(bonus.size(), 3u);
    EXPECT_EQ(bonus[1]["position"], json::parse("[-1.0,0.5,2.0]"));
    EXPECT_EQ(bonus[2]["colorIndex"], 16);
    EXPECT_EQ(bonus[2]["colored"], true);
}

// Runs a table of faulty sources, each expected to fail for its own stated reason, so a source
// must not hold a second fault that might be reported first.
TEST_F(LevelToolsTest, BadJsonSourcesAreRefusedWithTheFileAndThePlace) {
    // Builds a row of 256 coordinates. The remainder keeps them between 0 and 59, inside the
    // allowed range, so that the number of blocks is what gets refused and not a position.
    std::string longRow = "[";
    for (int i = 0; i < 256; ++i) {
        if (i) longRow += ',';  // appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "," + string
        longRow += std::to_string(i % 60);
    }
    longRow += "]";
    // The name also becomes the source's file name, so it has to be unique and fit for a path. The
    // reason is a fragment to be found anywhere in the error text.
    const struct {
        const char* name;
        std::string source;
        const char* reason;
    } CASES[] = {
        {"typo", R"({"gridGroup": []})", "gridGroup: is not a field"},
        {"off-grid", R"({"gridGroups": [{"rows": [{"at": [0.3, 0.5], "blocks": [0]}]}]})",
         "gridGroups[0].rows[0].at[0]: must lie on the half-unit grid"},
        {"out-of-range", R"({"gridGroups": [{"rows": [{"at": [0, 0.5], "blocks": [64]}]}]})",
         "must lie within -64 .. 63.5"},
        {"turn", R"({"gridGroups": [{"rotation": [0, 45, 0], "rows": []}]})", "quarter turns"},
        {"scale", R"({"gridGroups": [{"shape": {"scale": [5, 1, 1]}, "rows": []}]})",
         "scale[0]: must be a whole number from 1 to 4"},
        {"kind", R"({"gridGroups": [{"shape": {"type": "LAVA"}, "rows": []}]})", "must be BLOCK, LETHAL, GEM or KEY"},
        {"too-many", R"({"gridGroups": [{"rows": [{"at": [0, 0.5], "blocks": )" + longRow + "}]}]}",
         "too many blocks in a row: 256"},
        {"only-red", R"({"gridGroups": [{"shape": {"type": "LETHAL"}, "rows": [{"at": [0, 0.5], "blocks": [0]}]}]})",
         "no normal blocks"},
        {"empty", R"({"gridGroups": []})", "empty"},
        {"layout", R"({"type": "bonus", "rows": []})", "the source is a bonus level, not a common level"},
        {"colour-0", R"({"type": "bonus", "rows": [{"at": [0, 0.5], "blocks": [[0, 1], [1, 0]]}]})",
         "rows[0].blocks[1]: bonus colour 0 is outside the palette's 1..16"},
        {"colour-17", R"({"type": "bonus", "rows": [{"at": [0, 0.5], "blocks": [[0, 17]]}]})",
         "bonus colour 17 is outside the palette's 1..16"},
        {"not-json", "{", "is not valid JSON"},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.name);
        const fs::path source = At(std::string(c.name) + ".json");
        Write(source, c.source);
        // Only the "layout" case states a type, as its refusal depends on the request and the
        // source disagreeing.
        const ToolRun run = Run("compile '" + source.string() + "' -o '" + At("bad.lvl").string() + "' " +
                                (std::string(c.name) == "layout" ? "--type common" : ""));
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(source.string()), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        // A refused source must leave no level behind. The output name is shared by the cases, so
        // a file left by one would make the later ones fail too.
        EXPECT_FALSE(fs::exists(At("bad.lvl")));
    }
}

// Follows voxels through centring and the swap of axes. For this 3 x 2 x 2 model, voxel (x, y, z)
// ends up at (x - 1, z + 0.5, y - 1), so blocks rest on the ground at height 0.
TEST_F(LevelToolsTest, VoxelModelsBecomeUnitBlocksWithLethalPaletteIndices) {
    // An L of three voxels, one of them red (index 7), and a voxel on top; a second model is ignored.
    Write(At("figure.vox"), Vox(Model(3, 2, 2, {{0, 0, 0, 1}, {1, 0, 0, 7}, {2, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 1}}) +
                                Model(1, 1, 1, {{0, 0, 0, 1}})));
    // Index 9 does not occur in the model, which is no error: only the voxel of index 7 turns
    // lethal.
    const json report = Compile(At("figure.vox"), "--lethal 7,9");
    EXPECT_EQ(report["type"], "common");
    EXPECT_EQ(report["byType"], json::parse(R"({"BLOCK":4,"LETHAL":1,"GEM":0,"KEY":0})"));
    // The bounds include half a block on each side of the centres. Centres at x -1 to 1 give -1.5
    // to 1.5, and centres at z -1 and 0 give -1.5 to 0.5.
    EXPECT_EQ(report["bounds"], json::parse(R"({"min":[-1.5,0.0,-1.5],"max":[1.5,2.0,0.5]})"));
    ASSERT_EQ(report["notes"].size(), 1u);
    EXPECT_NE(report["notes"][0].get<std::string>().find("only the first"), std::string::npos);

    // The model's z is up: the voxel (0, 0, 1) stands on (0, 0, 0).
    std::vector<json> blocks = Dump("common");
    // Drops the line that describes the level, leaving the five blocks.
    blocks.erase(blocks.begin());
    ASSERT_EQ(blocks.size(), 5u);
    int lethal = 0;
    bool stacked = false;
    for (const json& block : blocks) {
        EXPECT_EQ(block["scale"], json::parse("[1.0,1.0,1.0]"));
        if (block["type"] == "LETHAL") {
            ++lethal;
            EXPECT_EQ(block["position"], json::parse("[0.0,0.5,-1.0]"));
        }
        stacked = stacked || block["position"] == json::parse("[-1.0,1.5,-1.0]");
    }
    // The count also proves that the position check inside the loop ran: with no lethal block it
    // would have been skipped without a failure.
    EXPECT_EQ(lethal, 1);
    EXPECT_TRUE(stacked);
}

TEST_F(LevelToolsTest, BadVoxelModelsAreRefusedWithTheReason) {
    // A sound file used twice: cut by three bytes, so that its stated lengths run past the end,
    // and whole, where only the requested type is wrong.
    const std::string good = Vox(Model(2, 2, 2, {{0, 0, 0, 1}}));
    // 128 x 128 x 2 makes 32768 voxels, enough to pass the limit of 20000 while each side stays
    // small enough not to be refused for its size.
    std::vector<Voxel> slab;  // 128 x 128 x 2 voxels: within the grid, over the level's block limit
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                slab.push_back({static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(z), 1});
    // Except for "garbage" and "truncated" the files are well formed as chunks, which takes the
    // importer past the outer structure to the check under test. "short-list" claims five voxels
    // but carries the four bytes of one.
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } CASES[] = {
        {"garbage", "hello, not a model", "not a MagicaVoxel file"},
        {"truncated", good.substr(0, good.size() - 3), "larger than the file"},
        {"short-list", Vox(Model(2, 2, 2, {{0, 0, 0, 1}}, 5)), "lists 5 voxels but holds fewer"},
        {"no-model", Vox(""), "empty: the file holds no model"},
        {"no-voxels", Vox(Model(2, 2, 2, {})), "empty: the model has no voxels"},
        {"too-large", Vox(Model(200, 1, 1, {{0, 0, 0, 1}})), "too large: the model is 200 x 1 x 1"},
        {"outside", Vox(Model(2, 2, 2, {{5, 0, 0, 1}})), "lies outside the model's size"},
        {"index-0", Vox(Model(2, 2, 2, {{0, 0, 0, 0}})), "palette index 0"},
        {"as-bonus", good, "not a bonus level"},
        {"over-the-limit", Vox(Model(128, 128, 2, slab)), "too many blocks (32768 or more); a level holds at most 20000"},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.name);
        const fs::path source = At(std::string(c.name) + ".vox");
        Write(source, c.bytes);
        const ToolRun run = Run("compile '" + source.string() + "' -o '" + At("bad.lvl").string() + "'" +
                                (std::string(c.name) == "as-bonus" ? " --type bonus" : ""));
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(source.string() + ": "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    }
    const ToolRun missing = Run("compile '" + At("missing.vox").string() + "' -o '" + At("bad.lvl").string() + "'");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("missing.vox: cannot be read"), std::string::npos) << missing.err;
    // The file is missing here as well, which alone would give status 1. Status 2 shows that the
    // unusable palette index 0 is caught as a command-line error first.
    EXPECT_EQ(Run("compile '" + At("missing.vox").string() + "' -o x.lvl --lethal 0").status, 2);
}

TEST_F(LevelToolsTest, PicturesBecomeBonusLevelsInTheNearestBonusColours) {
    // A 4 × 4 picture: a near-red top row, a near-white pixel, the rest transparent but for one
    // half-transparent (still opaque enough) sky-blue pixel bottom right.
    std::vector<uint8_t> rgba(4 * 4 * 4, 0);
    // Sets one pixel, counting rows from the top. The array starts as zeros, so pixels left alone
    // are fully transparent.
    auto set = [&](int column, int row, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        uint8_t* p = &rgba[static_cast<size_t>((row * 4 + column) * 4)];
        p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    };
    for (int column = 0; column < 4; ++column) set(column, 0, 230, 60, 60, 255);
    set(1, 1, 250, 250, 250, 255);
    set(3, 3, 70, 180, 240, 200);
    set(2, 2, 0, 0, 0, 40);  // mostly transparent: empty
    WritePng(At("picture.png"), 4, 4, rgba);
    const json report = Compile(At("picture.png"), "--pixel-size 2");
    EXPECT_EQ(report["type"], "bonus");
    // Six pixels count as opaque: four red, one white, one blue. At pixel size 2 each becomes 2 x
    // 2 blocks, so 6 x 4 = 24.
    EXPECT_EQ(report["blocks"], 24);
    EXPECT_EQ(report["colored"], 24);
    // Four pixels of two blocks span eight blocks, centred at -4 to 3, and half a block more on
    // either side gives -4.5 to 3.5.
    EXPECT_EQ(report["bounds"], json::parse(R"({"min":[-4.5,0.0,-4.5],"max":[3.5,1.0,3.5]})"));

    std::vector<json> blocks = Dump("bonus");
    EXPECT_EQ(blocks[0]["defaultYRotation"], -45.0);  // upright for the camera on the first playthrough
    blocks.erase(blocks.begin());
    std::map<int, int> byColour;
    for (const json& block : blocks) ++byColour[block["colorIndex"].get<int>()];
    // Bonus colours (1-based): 3 red, 1 white, 8 sky blue.
    EXPECT_EQ(byColour, (std::map<int, int>{{1, 4}, {3, 16}, {8, 4}}));
    for (const json& block : blocks) {
        if (block["colorIndex"] == 3) {
            // The top row fills the two farthest lines of blocks, with centres at z = 2 and z = 3.
            EXPECT_GE(block["position"][2].get<float>(), 2.0f);  // the top row lies farthest away
        }
    }

    // Both pictures are written fully transparent. The wide one is still reported as too large, so
    // the size has to be checked before the search for opaque pixels.
    const struct {
        const char* name;
        int width, height;
        const char* reason;
    } CASES[] = {{"clear", 4, 4, "empty: the picture has no opaque pixels"},
                 {"wide", 200, 1, "too large: 200 x 1 pixels"}};
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.name);
        const fs::path source = At(std::string(c.name) + ".png");
        WritePng(source, c.width, c.height, std::vector<uint8_t>(static_cast<size_t>(c.width * c.height * 4), 0));
        const ToolRun run = Run("compile '" + source.string() + "' -o '" + At("bad.lvl").string() + "'");
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(source.string() + ": " + c.reason), std::string::npos) << run.err;
    }
    // The eight signature bytes are intact and the rest is not, so this file gets past the
    // signature check and is reported as damaged. The GIF text further down fails at the signature
    // itself.
    Write(At("broken.png"), "\x89PNG\r\n\x1a\n not really");
    EXPECT_NE(Run("compile '" + At("broken.png").string() + "' -o x.lvl").err.find("not a readable picture: a damaged PNG"),
              std::string::npos);
    // A chunk that states a gigabyte in a file of a few hundred bytes is refused before the image
    // library sizes a buffer for it (it asked for 2 GB).
    const fs::path stated = fs::path(BLOCKFALL_SOURCE_ASSETS).parent_path() / "fuzz" / "regressions" / "level_png" /
                            "idat-length-past-the-end.png";
    EXPECT_NE(Run("compile '" + stated.string() + "' -o x.lvl")
                  .err.find("a damaged PNG (chunk 3 at byte 151 states 1280068716 bytes, more than the file holds)"),
              std::string::npos);
    Write(At("other.png"), "GIF89a is not a PNG");
    EXPECT_NE(Run("compile '" + At("other.png").string() + "' -o x.lvl").err.find("does not start with the PNG signature"),
              std::string::npos);
    // This is the picture that compiled above, so the requested type is the only cause left for
    // the refusal.
    EXPECT_NE(Run("compile '" + At("picture.png").string() + "' -o x.lvl --type common")
                  .err.find("a picture makes a bonus level"),
              std::string::npos);
}

// Plays three levels in one run, a win, a timeout and a file that cannot be built, and expects one
// line for each in the order given. A single level that is not won is enough for exit status 1.
TEST_F(LevelToolsTest, VerifyWinsAPlayableLevelAndReportsOneThatCannotBeWon) {
    Write(At("small.json"),
          R"({"gridGroups": [{"rows": [{"at": [0, 0.5], "run": [-1, 1]}, {"at": [1, 0.5], "run": [-1, 1]}]}]})");
    Compile(At("small.json"));
    // Renaming keeps the level from being overwritten by the next compile, and the digits in the
    // new name choose the slot it is played in.
    fs::rename(At("out.lvl"), At("SerializedLevel0005.lvl"));
    // A block with a red block standing on it: the player never dares to take it.
    Write(At("stuck.json"), R"({"gridGroups": [{"rows": [{"at": [0, 0.5], "blocks": [0]}]},
        {"shape": {"type": "LETHAL"}, "rows": [{"at": [0, 1.5], "blocks": [0]}]}]})");
    Compile(At("stuck.json"));

    // A file that is no level: the game moves on to the next one, which is not this level's result.
    Write(At("SerializedLevel0004.lvl"), "not a level");

    const ToolRun run = Run("verify '" + At("SerializedLevel0005.lvl").string() + "' '" + At("out.lvl").string() +
                            "' '" + At("SerializedLevel0004.lvl").string() + "'");
    EXPECT_EQ(run.status, 1) << run.err;
    const std::vector<json> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    EXPECT_EQ(lines[0]["file"], At("SerializedLevel0005.lvl").string());
    EXPECT_EQ(lines[0]["type"], "COMMON");
    EXPECT_EQ(lines[0]["number"], 5);  // played in its own slot, as its name says
    EXPECT_EQ(lines[0]["result"], "WON") << lines[0].dump();
    EXPECT_EQ(lines[0]["blocks"], 6);
    EXPECT_GT(lines[0]["frames"].get<int>(), 0);
    // A reason accompanies only the results that need explaining, so a won level must not carry
    // one.
    EXPECT_FALSE(lines[0].contains("reason"));
    // The name out.lvl holds no number, and such a level is played in slot 1.
    EXPECT_EQ(lines[1]["number"], 1);
    EXPECT_EQ(lines[1]["result"], "TIMEOUT");
    EXPECT_NE(lines[1]["reason"].get<std::string>().find("1 blocks and"), std::string::npos) << lines[1].dump();
    EXPECT_EQ(lines[2]["result"], "NOT_BUILT");
    EXPECT_EQ(lines[2]["blocks"], 0);
    EXPECT_NE(lines[2]["reason"].get<std::string>().find("was played in place of 4"), std::string::npos)
        << lines[2].dump();

    // With no file to play, the command line itself is wrong, hence 2 and not the 1 of a level
    // that failed.
    EXPECT_EQ(Run("verify").status, 2);
}

TEST_F(LevelToolsTest, VerifyFailsALevelWithNothingToSwallow) {
    // Made without the compiler, which refuses such a level: a gem alone.
    blockfall::DecodedLevel level;
    // The three triples are position, rotation and scale. The gem is valid in itself; what the
    // level lacks is a normal block.
    level.blocks.push_back({{0.0f, 0.5f, 2.0f}, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, blockfall::CubeType::GEM});
    // Builds the file by hand in two steps, the common layout first and the LZMA stream around it,
    // which is the form the tool reads back.
    const std::vector<uint8_t> stream = engine::CompressLzmaAlone(blockfall::LevelFormat::EncodeCommon(level));
    Write(At("SerializedLevel0005.lvl"), std::string(stream.begin(), stream.end()));
    const ToolRun run = Run("verify '" + At("SerializedLevel0005.lvl").string() + "'");
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    const std::vector<json> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 1u) << run.out;
    EXPECT_EQ(lines[0]["result"], "NOTHING_TO_SWALLOW") << lines[0].dump();
}

TEST_F(LevelToolsTest, VerifyTakesTheWayAroundARedCupBetweenTheHoleAndTheBlocks) {
    // A row of blocks beyond a cup of red blocks that opens towards the hole's start: the straight
    // line to every block runs into the cup, and the player has to leave it to go round.
    json targets, cup;
    // Seventeen blocks in a line at z = 5, from x = -8 to 8. Appending to a missing "rows" entry
    // creates the array, and a braced list of pairs that start with a string becomes a JSON
    // object.
    for (int x = -8; x <= 8; ++x) targets["rows"].push_back({{"at", {x, 0.5}}, {"blocks", {5}}});
    // The bottom of the cup lies at z = 0 from x = -3 to 3. The next line adds sides at x = -4 and
    // 4 reaching from z = 0 back to -4, so the open end faces negative z.
    for (int x = -3; x <= 3; ++x) cup["rows"].push_back({{"at", {x, 0.5}}, {"blocks", {0}}});
    for (int x : {-4, 4}) cup["rows"].push_back({{"at", {x, 0.5}}, {"run", {-4, 0}}});
    cup["shape"]["type"] = "LETHAL";
    // Turned so that the level's axes are the screen's at the first playthrough.
    Write(At("cup.json"), json{{"defaultYRotation", -45}, {"gridGroups", {targets, cup}}}.dump());
    Compile(At("cup.json"));
    const ToolRun run = Run("verify '" + At("out.lvl").string() + "'");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<json> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 1u) << run.out;
    EXPECT_EQ(lines[0]["result"], "WON") << lines[0].dump();
    // The cup also has seventeen blocks, 7 in the bottom and 5 in each side, so the total of 34
    // would show here if lethal blocks were counted.
    EXPECT_EQ(lines[0]["blocks"], 17);
}

// Checks the defaults of the bulk command, which is given neither lethal indices nor a pixel size.
// It finds its sources and configuration beside the output folder, so the test lays out the same
// three neighbours in its scratch folder.
TEST_F(LevelToolsTest, GenerateMakesLethalBlocksOfVoxelIndex2AndLaysPicturesAtTwoBlocksAPixel) {
    // A sources folder beside its own configuration, as assets/levels sits beside assets/config.
    fs::create_directories(At("levels/common"));
    fs::create_directories(At("levels/bonus"));
    fs::create_directories(At("config"));
    fs::copy_file(fs::path(BLOCKFALL_SOURCE_ASSETS) / "config" / "BlockPalettes.json", At("config/BlockPalettes.json"));
    // A 3 × 3 pad (palette indices 1 and 3) and, well away from it, one voxel of index 2.
    std::vector<Voxel> voxels = {{24, 20, 0, 2}};
    // The middle column gets index 3 and the outer two index 1, which shows that indices other
    // than 2 stay normal: nine blocks in all.
    for (uint8_t x = 0; x < 3; ++x)
        for (uint8_t y = 0; y < 3; ++y) voxels.push_back({x, y, 0, static_cast<uint8_t>(x == 1 ? 3 : 1)});
    // A size of 25 x 21 x 1 is the smallest that still contains the voxel at (24, 20, 0). The
    // leading 0005 of the file name becomes the number of the generated level.
    Write(At("levels/common/0005-pad.vox"), Vox(Model(25, 21, 1, voxels)));
    std::vector<uint8_t> rgba(2 * 2 * 4, 255);
    rgba[3] = 0;  // the top-left pixel is transparent
    WritePng(At("levels/bonus/0003-dots.png"), 2, 2, rgba);

    const ToolRun run = Run("generate '" + At("StreamingAssets").string() + "'");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // Dump reads out.lvl only, so the generated file is copied there. This must succeed, or the
    // checks below would have nothing to read.
    ASSERT_TRUE(fs::copy_file(At("StreamingAssets/SerializedLevels/SerializedLevel0005.lvl"), At("out.lvl")));
    std::map<std::string, int> byType;
    // The line about the level as a whole is to be left out of the count, so lines without a type
    // are skipped.
    for (const json& block : Dump("common"))
        if (block.contains("type")) ++byType[block["type"].get<std::string>()];
    EXPECT_EQ(byType, (std::map<std::string, int>{{"BLOCK", 9}, {"LETHAL", 1}}));

    // out.lvl still holds the common level, and without the overwrite option the copy would fail
    // on the existing file.
    fs::copy_file(At("StreamingAssets/SerializedBonuses/SerializedBonus0003.lvl"), At("out.lvl"),
                  fs::copy_options::overwrite_existing);
    const std::vector<json> bonus = Dump("bonus");
    EXPECT_EQ(bonus.size(), 1u + 3 * 4);  // three opaque pixels of 2 × 2 blocks
    EXPECT_EQ(bonus[0]["defaultYRotation"], -45.0);
}

TEST_F(LevelToolsTest, TheHandMadeSourcesAreWhatTheirScriptDraws) {
    // The script needs an interpreter that a build machine may lack, so the test is skipped there
    // and not failed.
    if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    const fs::path script = fs::path(BLOCKFALL_SOURCE_ASSETS).parent_path() / "tools" / "level" / "write_sources.py";
    // Joins the script's error output to its normal output, so that a failure prints everything it
    // said.
    FILE* pipe = popen(("python3 '" + script.string() + "' --check 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    EXPECT_EQ(WEXITSTATUS(pclose(pipe)), 0) << out;
}

// Guards the level files in the source tree against drifting from their sources: after a change to
// a source or to the generator they have to be generated again.
TEST_F(LevelToolsTest, TheShippedLevelFilesAreWhatTheGeneratorMakes) {
    const fs::path assets = BLOCKFALL_SOURCE_ASSETS;
    const ToolRun run = Run("generate '" + (assets / "StreamingAssets").string() + "' --check");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // Both numbers are fixed in the text, so adding or removing a shipped level means changing
    // this line as well.
    EXPECT_NE(run.out.find("85 of 85 level files are up to date"), std::string::npos) << run.out;
}

}  // namespace
#endif
