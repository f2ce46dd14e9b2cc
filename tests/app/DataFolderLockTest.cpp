// One running game per data folder: a second game on a folder in use refuses at once and leaves
// every file there as it was; a killed game leaves no lock behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <utility>

#include "app/Game.h"
#include "engine/files/DataFolderLock.h"
#include "engine/files/Files.h"
#include "tests/TestSupport.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using engine::DataFolderLock;
using testsupport::TempDir;

// Every file under `folder` with its contents and time of last change.
std::map<std::string, std::pair<std::string, fs::file_time_type>> Snapshot(const fs::path& folder) {
    std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder, ec)) {
        // A running game's writer renames its temporary files away while the folder is walked.
        if (!entry.is_regular_file(ec) || entry.path().extension() == ".tmp") continue;
        const fs::file_time_type changed = fs::last_write_time(entry.path(), ec);
        if (ec) continue;
        files[fs::relative(entry.path(), folder).string()] = {engine::ReadFile(entry.path()).value_or(""), changed};
    }
    return files;
}

TEST(DataFolderLockTest, OneHolderAtATimeAndTheFolderIsFreeAgainOnceReleased) {
    TempDir scratch;
    const fs::path folder = scratch.Path() / "data";
    DataFolderLock::Outcome outcome{};
    std::string error;
    std::unique_ptr<DataFolderLock> first = DataFolderLock::Acquire(folder, "data folder", outcome, error);
    ASSERT_NE(first, nullptr) << error;
    EXPECT_EQ(outcome, DataFolderLock::Outcome::ACQUIRED);
    EXPECT_TRUE(fs::exists(folder / DataFolderLock::FILE_NAME));

    // A lock is per open file, so a second one in the same process is refused like another game's.
    EXPECT_EQ(DataFolderLock::Acquire(folder, "data folder", outcome, error), nullptr);
    EXPECT_EQ(outcome, DataFolderLock::Outcome::HELD_ELSEWHERE);
    EXPECT_EQ(error, "the data folder \"" + folder.string() + "\" is in use by another running game (process " +
                         std::to_string(::getpid()) + "); only one game at a time may use it");

    first.reset();
    EXPECT_NE(DataFolderLock::Acquire(folder, "data folder", outcome, error), nullptr) << error;

    // A folder that cannot exist (a file is in the way) is a failure of its own.
    std::ofstream(scratch.Path() / "file") << "x";
    EXPECT_EQ(DataFolderLock::Acquire(scratch.Path() / "file" / "data", "data folder", outcome, error), nullptr);
    EXPECT_EQ(outcome, DataFolderLock::Outcome::FAILED);
    EXPECT_NE(error.find("could not be made"), std::string::npos) << error;
}

TEST(GameFolderLockTest, AGameRefusesHeldFoldersAndTouchesNothingInThem) {
    TempDir scratch;
    const fs::path data = scratch.Path() / "data", settings = scratch.Path() / "settings";
    DataFolderLock::Outcome outcome{};
    std::string error;
    struct Case {
        const char* what;
        fs::path held;          // the folder another game holds
        std::string configDir;  // empty: the settings live in DATA/config
        fs::path dataDir;
    };
    const std::vector<Case> cases = {
        {"data folder", data, "", data},
        {"data folder", data, settings.string(), data},
        {"settings folder", settings, settings.string(), scratch.Path() / "other-data"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<DataFolderLock> other = DataFolderLock::Acquire(c.held, "folder", outcome, error);
        ASSERT_NE(other, nullptr) << error;
        const auto before = Snapshot(scratch.Path());
        blockfall::CommandLine options;
        options.headless = true;
        options.dataDir = c.dataDir.string();
        options.configDir = c.configDir;
        blockfall::Game game(options);
        EXPECT_FALSE(game.IsReady()) << c.what;
        EXPECT_TRUE(game.IsFolderInUse()) << c.what;
        EXPECT_EQ(game.Error().rfind(std::string("the ") + c.what + " \"" + c.held.string() + "\" is in use", 0), 0u)
            << game.Error();
        auto after = Snapshot(scratch.Path());
        // Only the data folder's own lock file may appear, when the settings folder is the one held.
        const std::string dataLock =
            (c.dataDir.lexically_relative(scratch.Path()) / DataFolderLock::FILE_NAME).string();
        if (!before.contains(dataLock)) after.erase(dataLock);
        EXPECT_EQ(after, before) << c.what;
    }

    // Free again, the folders serve a game, settings inside the data folder or not.
    blockfall::CommandLine options;
    options.headless = true;
    options.dataDir = data.string();
    options.configDir = settings.string();
    blockfall::Game game(options);
    EXPECT_TRUE(game.IsReady()) << game.Error();
}

#if defined(BLOCKFALL_BUILD_DIR) && defined(BLOCKFALL_SOURCE_ASSETS)

struct ProgramRun {
    int status = -1;
    std::string output;  // standard output and error
};

ProgramRun RunToEnd(const std::string& program, const std::string& args) {
    const std::string command = std::string(BLOCKFALL_BUILD_DIR) + "/" + program + " " + args + " 2>&1";
    ProgramRun run;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    while (pipe && fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
    run.status = pipe ? WEXITSTATUS(pclose(pipe)) : -1;
    return run;
}

// Polls `done` every 50 ms for up to a minute.
template <class F>
bool WaitFor(F done) {
    for (int i = 0; i < 1200; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

TEST(GameFolderLockTest, ASecondGameProcessRefusesAtOnceAndAKilledGameLeavesNoLock) {
    TempDir scratch;
    const fs::path data = scratch.Path() / "data";
    const std::string game = std::string(BLOCKFALL_BUILD_DIR) + "/blockfall";
    const std::string assets = BLOCKFALL_SOURCE_ASSETS;
    std::vector<std::string> args = {game,         "--headless",  "--frames", "1000000000",
                                     "--data-dir", data.string(), "--assets", assets};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t first = -1;
    ASSERT_EQ(posix_spawn(&first, game.c_str(), &quiet, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&quiet);
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            if (pid > 0 && ::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
        }
    } reaper{first};

    // The first game is up once its start-up saves are written and stay as they are.
    const fs::path saves = data / "Saves";
    ASSERT_TRUE(WaitFor([&] { return fs::exists(saves / "session.bin"); })) << "the first game never wrote its saves";
    auto before = Snapshot(saves);
    // Its start-up saves can take seconds under the sanitizers: quiet for two seconds counts as done.
    ASSERT_TRUE(WaitFor([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        auto now = Snapshot(saves);
        return std::exchange(before, now) == now;
    }));

    // Enough frames to write its own saves, were it let in.
    const ProgramRun second =
        RunToEnd("blockfall", "--headless --frames 300 --data-dir '" + data.string() + "' --assets '" + assets + "'");
    EXPECT_EQ(second.status, 1) << second.output;
    EXPECT_NE(second.output.find("blockfall: the data folder \"" + data.string() +
                                 "\" is in use by another running game (process " + std::to_string(first) + ")"),
              std::string::npos)
        << second.output;
    EXPECT_EQ(Snapshot(saves), before) << "the second game changed the first one's saves";

    // Reading needs no lock.
    const ProgramRun dump = RunToEnd("blockfall-saves", "dump --data-dir '" + data.string() + "'");
    EXPECT_EQ(dump.status, 0) << dump.output;
    EXPECT_NE(dump.output.find("\"progress.bin\""), std::string::npos) << dump.output;

    ASSERT_EQ(::kill(first, SIGKILL), 0);
    ASSERT_EQ(::waitpid(first, nullptr, 0), first);
    reaper.pid = -1;
    const ProgramRun next =
        RunToEnd("blockfall", "--headless --frames 60 --data-dir '" + data.string() + "' --assets '" + assets + "'");
    EXPECT_EQ(next.status, 0) << next.output;
    EXPECT_EQ(next.output.find("in use"), std::string::npos) << next.output;
}

#endif

}  // namespace
