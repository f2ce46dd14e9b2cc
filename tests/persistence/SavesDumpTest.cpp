// blockfall-saves dump: every save file decoded by name, run as players' support would run it.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include <nlohmann/json.hpp>

#include "src/persistence/Monolith.h"
#include "tests/persistence/SaveTestSupport.h"

using savetest::Bytes;

namespace {

// Runs the built command-line tool in a child process and checks its exit status and the JSON it
// prints, one object per line. Each test fills a temporary data folder with hand-written save
// bytes, calls Dump with a file or a folder, and compares the parsed lines. The statuses seen here
// are 0 when all was read, 1 when something could not be read, and 2 for an incomplete command
// line. A status of -1 stands for a run that could not be started or did not exit normally.
struct DumpRun {
    int status = -1;
    std::vector<nlohmann::ordered_json> lines;
};

// The arguments go through a shell, so paths must come in through Quoted. Standard error is
// dropped, which leaves only the JSON lines to parse.
DumpRun Dump(const std::string& arguments) {
    const std::string command = std::string(BLOCKFALL_BUILD_DIR) + "/blockfall-saves dump " + arguments + " 2>/dev/null";
    DumpRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::string output;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    const int status = pclose(pipe);
    // The exit code is only meaningful after a normal exit; a tool killed by a signal gives -1,
    // which no test expects.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(output);
    // parse throws on a line that is not JSON, so stray output fails the test. The ordered type
    // keeps the keys as printed, which lets later checks compare whole lines as text.
    for (std::string line; std::getline(lines, line);) run.lines.push_back(nlohmann::ordered_json::parse(line));
    return run;
}

std::string Quoted(const std::filesystem::path& path) {
    // Built step by step: GCC 12 warns falsely (-Wrestrict) about "'" + string + "'".
    std::string quoted = "'";
    quoted += path.string();
    quoted += '\'';
    return quoted;
}

TEST(SavesDumpTest, EveryFileOfTheFolderIsDecodedByName) {
    savetest::DataFolder folder;
    folder.Put("progress.bin", Bytes({0, 0, 0, 0, 0x0C, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0}));
    folder.Put("progress.bin1", Bytes({0, 0, 0, 0, 0x0B, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0}));
    // Four version bytes and only two of the four bytes of the count: the field is still listed,
    // as 0, next to the error.
    folder.Put("gems.bin", Bytes({0, 0, 0, 0, 0x2A, 0}));  // cut short
    folder.Put("mystery.bin", Bytes({1, 2, 3}));
    folder.Put("score.bin.tmp", Bytes({0}));  // left by an interrupted write: not a save file

    const DumpRun run = Dump("--data-dir " + Quoted(folder.Root()));
    EXPECT_EQ(run.status, 1) << "some files could not be read in full";
    // Five files were put in and four are reported, in name order; the .tmp file is the one left
    // out.
    ASSERT_EQ(run.lines.size(), 4u);
    EXPECT_EQ(run.lines[0]["file"], "gems.bin");
    EXPECT_EQ(run.lines[0]["fields"], nlohmann::ordered_json({{"gemCount", 0}}));
    EXPECT_NE(run.lines[0]["error"].get<std::string>().find("Could not read an int"), std::string::npos);
    EXPECT_EQ(run.lines[1]["file"], "mystery.bin");
    EXPECT_EQ(run.lines[1]["error"], "no known layout for this file");
    EXPECT_EQ(run.lines[1]["bytes"], "010203");
    EXPECT_EQ(run.lines[2].dump(), R"({"file":"progress.bin","version":0,"fields":{"commonLevelNumber":12,)"
                                   R"("currentLevelMaxProgressPercent":0,"bonusLevelNumber":3}})");
    EXPECT_EQ(run.lines[3]["file"], "progress.bin1");
    // The numbered copy is decoded in the same layout as progress.bin: 0x0B is 11.
    EXPECT_EQ(run.lines[3]["fields"]["commonLevelNumber"], 11);
}

TEST(SavesDumpTest, OneFileAndTheRefusals) {
    savetest::DataFolder folder;
    folder.Put("score.bin", Bytes({0, 0, 0, 0, 5, 0, 0, 0, 9, 0, 0, 0}));
    DumpRun run = Dump(Quoted(folder.File("score.bin")));
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_EQ(run.lines[0].dump(), R"({"file":"score.bin","version":0,"fields":{"score":5,"highscore":9}})");

    folder.Put("gems.bin", {});
    run = Dump(Quoted(folder.File("gems.bin")));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.lines.at(0)["error"], "the file is 0 bytes");
    EXPECT_TRUE(folder.Has("gems.bin")) << "the tool never changes a file";

    EXPECT_EQ(Dump(Quoted(folder.File("missing.bin"))).status, 1);
    EXPECT_EQ(Dump("--data-dir " + Quoted(folder.Root() / "nowhere")).status, 1);
    // The option without its folder is a usage error, told apart from the unreadable paths above
    // by status 2.
    EXPECT_EQ(Dump("--data-dir").status, 2);
}


TEST(SavesDumpTest, AMonolithIsUnpackedAndEachFileInItDecoded) {
    savetest::DataFolder folder;
    const blockfall::SaveBytes progress = Bytes({0, 0, 0, 0, 0x28, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0});
    folder.Put("monolith.bin", blockfall::Monolith::Pack({{"progress.bin", progress}, {"gems.bin", Bytes({0, 0, 0, 0, 7, 0, 0, 0})}}));
    DumpRun run = Dump(Quoted(folder.File("monolith.bin")));
    EXPECT_EQ(run.status, 0);
    // One line for the container itself, then one for each of its two files, which carry an "in"
    // key naming the container.
    ASSERT_EQ(run.lines.size(), 3u);
    EXPECT_EQ(run.lines[0].dump(), R"({"file":"monolith.bin","files":2})");
    EXPECT_EQ(run.lines[1]["in"], "monolith.bin");
    EXPECT_EQ(run.lines[1]["fields"]["commonLevelNumber"], 40);
    EXPECT_EQ(run.lines[2].dump(), R"({"file":"gems.bin","in":"monolith.bin","version":0,"fields":{"gemCount":7}})");

    blockfall::SaveBytes cut = blockfall::Monolith::Pack({{"progress.bin", progress}});
    // Removes the last data byte, so the entry still claims 16 bytes while 15 remain.
    cut.pop_back();
    folder.Put("monolith.bin", cut);
    run = Dump(Quoted(folder.File("monolith.bin")));
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(run.lines.size(), 1u) << "a damaged monolith lists none of its files";
    EXPECT_EQ(run.lines[0]["error"], "Monolith entry \"progress.bin\" claims 16 bytes, 15 are left");
}

}  // namespace

TEST(SavesDumpTest, SkinsAreDecodedInTheirLayoutAndTheLegacyPackFileInItsOwn) {
    savetest::DataFolder folder;
    // skins.bin: one pack "hole" wearing "ab", one skin "ab" owned and worn, progress 1.
    folder.Put("skins.bin", Bytes({100, 0, 0, 0, 1, 0, 0, 0, 4, 'h', 'o', 'l', 'e', 2, 'a', 'b', 1, 0, 0, 0, 2, 'a', 'b', 0, 1,
                                   1, 0, 0, 0}));
    // The older per-pack layout (version 3): the worn id, then the skins, no pack id.
    folder.Put("skins_hole.bin", Bytes({3, 0, 0, 0, 1, 'c', 1, 0, 0, 0, 1, 'c', 1, 0, 0, 0, 0, 0}));
    const DumpRun run = Dump("--data-dir " + Quoted(folder.Root()));
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 2u);
    // In these bytes each text has a one-byte length before it and the counts and progress are
    // 32-bit. The flags 0, 1 after the skin id read as not locked and selected once.
    EXPECT_EQ(run.lines[0]["fields"].dump(),
              R"({"packs":[{"id":"hole","currentSkin":"ab","skins":[{"id":"ab","locked":false,"selectedOnce":true,"progress":1}]}]})");
    // Here the flags are 1, 0, so the skin is locked and was never selected. The "layout" key
    // marks the older form, which has no pack list.
    EXPECT_EQ(run.lines[1]["fields"].dump(),
              R"({"layout":"legacy","currentSkin":"c","skins":[{"id":"c","locked":true,"selectedOnce":false,"progress":0}]})");
}
