// blockfall-saves dump decodes the experiment, session and retention files.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include <nlohmann/json.hpp>

#include "src/services/analytics/AbTest.h"
#include "src/services/analytics/RetentionManager.h"
#include "src/services/analytics/SessionManager.h"
#include "tests/persistence/SaveTestSupport.h"

using namespace blockfall;

namespace {

// Runs the built blockfall-saves program on a folder of prepared save files and compares its
// output with the expected JSON, one object per line. Put writes the files through the same
// SaveData types that the game uses, and Dump starts the program and parses what it prints. The
// JSON type keeps the order of the keys, so comparing dumped text also checks the order of the
// fields. Dump returns an empty list if the pipe cannot be opened.
std::vector<nlohmann::ordered_json> Dump(const std::filesystem::path& dataDir) {
    // The quotes keep a path with spaces in one piece for the shell, and error output is dropped
    // so that only the program's standard output is parsed.
    const std::string command =
        std::string(BLOCKFALL_BUILD_DIR) + "/blockfall-saves dump --data-dir '" + dataDir.string() + "' 2>/dev/null";
    std::vector<nlohmann::ordered_json> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return lines;
    std::string output;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    // Closed only after reading to the end, so the program is never cut off while it is still
    // printing.
    pclose(pipe);
    std::istringstream text(output);
    // A line that is not JSON makes parse throw, which fails the test.
    for (std::string line; std::getline(text, line);) lines.push_back(nlohmann::ordered_json::parse(line));
    return lines;
}

template <class SaveData>
void Put(const savetest::DataFolder& folder, const char* name, int version, const SaveData& data) {
    GameSave save(GameSave::Type::WRITE, version);
    data.Write(save);
    folder.Put(name, save.GetData());
}

TEST(AnalyticsSavesDumpTest, TestSessionAndRetentionFilesAreDecodedWithTheirFieldNames) {
    savetest::DataFolder folder;
    AbTest::SaveData test;
    test.entries = {{"color", {"blue", true}}};
    Put(folder, AbTest::SAVE_FILE_NAME, AbTest::SAVE_FILE_VERSION, test);
    Put(folder, SessionManager::SAVE_FILE_NAME, SessionManager::SAVE_FILE_VERSION, SessionManager::SaveData{12});
    // 9:00 on 5 March is 324,000,000,000 ticks after midnight: 638451936000000000 becomes the
    // 638452260000000000 expected below.
    const int64_t ticks = RetentionManager::ToTicks(std::chrono::local_days(std::chrono::year{2024} / 3 / 5) +
                                                    std::chrono::hours{9});
    Put(folder, RetentionManager::SAVE_FILE_NAME, RetentionManager::SAVE_FILE_VERSION,
        RetentionManager::SaveData{ticks, ticks, 3});
    // The backup holds 11 and the session file 12, so the two lines cannot be mistaken for each
    // other.
    folder.Put("session.bin1", savetest::Bytes({0, 0, 0, 0, 11, 0, 0, 0}));

    const std::vector<nlohmann::ordered_json> lines = Dump(folder.Root());
    ASSERT_EQ(lines.size(), 4u);
    // The lines come in the order of the file names, not in the order in which the files were put
    // there.
    EXPECT_EQ(lines[0].dump(),
              R"({"file":"retention.bin","version":0,"fields":{"firstTime":638452260000000000,)"
              R"("firstTimeLocal":"2024-03-05T09:00:00","consecutiveStartTime":638452260000000000,)"
              R"("consecutiveStartTimeLocal":"2024-03-05T09:00:00","consecutiveDayCount":3}})");
    EXPECT_EQ(lines[1].dump(), R"({"file":"session.bin","version":0,"fields":{"sessionNum":12}})");
    EXPECT_EQ(lines[2]["fields"]["sessionNum"], 11) << "the backup reads as its original";
    EXPECT_EQ(
        lines[3].dump(),
        R"({"file":"test.bin","version":1,"fields":{"entries":[{"key":"color","variant":"blue","newUser":true}]}})");
}

}  // namespace
