// The save writer: queueing, backups, failures and crash safety, run by the real frame loop.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "engine/core/Log.h"
#include "src/persistence/GameSave.h"
#include "src/persistence/GameSaveManager.h"
#include "tests/persistence/SaveTestSupport.h"

using namespace blockfall;
using engine::LogLevel;
using savetest::Bytes;
using savetest::BytesOf;

namespace {

// Drives the save manager through real frames and compares the files it leaves on disk. Save puts
// data in a queue, frames hand it to the writer thread one file at a time, and RunUntilSaved runs
// frames until the work is done. Each test creates its SaveWorld locally, so the world is
// destroyed before the fixture's folder and the manager can still finish its writes there. The
// last test kills real child processes and judges each file by contents that can be rebuilt from
// the generation number stored in them.
class GameSaveManagerTest : public ::testing::Test {
protected:
    savetest::DataFolder folder;
    engine::LogCapture log;
};

TEST_F(GameSaveManagerTest, SavesOfABusyFileAreMergedIntoOneWriteOfTheNewestData) {
    savetest::SaveWorld world;
    folder.Put("progress.bin", BytesOf("old"));
    world.RunFrames(1);

    // Occupies the writer, so the three saves of progress.bin below have to wait in the queue,
    // where they can be merged.
    world.saves->Save("gems.bin", BytesOf("gems"));
    world.RunFrames(1);
    ASSERT_TRUE(world.saves->IsWriting()) << "gems.bin is being written until the next frame's poll";
    world.saves->Save("progress.bin", BytesOf("first"));
    world.saves->Save("progress.bin", BytesOf("second"));
    world.saves->Save("progress.bin", BytesOf("third"));
    ASSERT_EQ(world.saves->GetSaveQueue().size(), 1u);

    ASSERT_TRUE(world.RunUntilSaved());
    // One write for gems.bin and one for progress.bin; unmerged, the four saves would count 4.
    EXPECT_EQ(world.saves->GetCompletedWriteCount(), 2);
    EXPECT_EQ(folder.Get("progress.bin"), BytesOf("third"));
    // Had each save been written separately, this backup would hold "second".
    EXPECT_EQ(folder.Get("progress.bin1"), BytesOf("old")) << "one write: the backup holds the version before it";
    EXPECT_EQ(folder.Get("gems.bin"), BytesOf("gems"));
    EXPECT_FALSE(folder.Has("gems.bin1")) << "no earlier version, no backup";
}

TEST_F(GameSaveManagerTest, FilesWaitInTheOrderTheyWereFirstQueued) {
    savetest::SaveWorld world;
    // Nothing is written before the manager's first frame, so the queue can be looked at whole.
    world.saves->Save("a.bin", BytesOf("a1"));
    world.saves->Save("b.bin", BytesOf("b1"));
    world.saves->Save("c.bin", BytesOf("c1"));
    // Saving a queued name again replaces its data but keeps its place at the front.
    world.saves->Save("a.bin", BytesOf("a2"));
    const auto& queue = world.saves->GetSaveQueue();
    ASSERT_EQ(queue.size(), 3u);
    EXPECT_EQ(queue[0].name, "a.bin");
    EXPECT_EQ(queue[0].data, BytesOf("a2"));
    EXPECT_EQ(queue[1].name, "b.bin");
    EXPECT_EQ(queue[2].name, "c.bin");

    // Three names already wait, so counting from 3 fills the queue exactly to its limit. The names
    // must be new ones, because a repeated name updates its entry instead of adding one.
    for (int i = 3; i < GameSaveManager::MAX_SAVE_QUEUE_SIZE; ++i) world.saves->Save(std::to_string(i) + ".bin", {1});
    world.saves->Save("overflow.bin", {1});
    EXPECT_EQ(world.saves->GetSaveQueue().size(), static_cast<size_t>(GameSaveManager::MAX_SAVE_QUEUE_SIZE));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "The save queue is full; \"overflow.bin\" was not saved"));
    world.saves->Save("b.bin", BytesOf("b2"));
    EXPECT_EQ(world.saves->GetSaveQueue()[1].data, BytesOf("b2")) << "a waiting file is still updated when full";
}

TEST_F(GameSaveManagerTest, ThePendingWritesAreFinishedWhenTheManagerGoesAway) {
    {
        // The inner scope destroys the world with one file in flight and two still queued.
        savetest::SaveWorld world;
        world.RunFrames(1);
        world.saves->Save("progress.bin", BytesOf("progress"));
        world.RunFrames(1);  // progress.bin is on the writer thread
        world.saves->Save("gems.bin", BytesOf("gems"));
        world.saves->Save("score.bin", BytesOf("score"));
    }
    // Nothing waits here, so the destructor must not return before all three files are written.
    EXPECT_EQ(folder.Get("progress.bin"), BytesOf("progress"));
    EXPECT_EQ(folder.Get("gems.bin"), BytesOf("gems"));
    EXPECT_EQ(folder.Get("score.bin"), BytesOf("score"));
}

TEST_F(GameSaveManagerTest, AFailedWriteKeepsTheOldCompleteFile) {
    savetest::SaveWorld world;
    world.RunFrames(1);
    folder.Put("progress.bin", BytesOf("complete old version"));
    // A folder where the temporary file must go makes the write fail before the file is touched.
    std::filesystem::create_directories(folder.File("progress.bin.tmp"));

    world.saves->Save("progress.bin", BytesOf("new"));
    // A failed write counts as finished: it leaves the queue and, as the single error below shows,
    // is not tried again.
    ASSERT_TRUE(world.RunUntilSaved());
    EXPECT_EQ(folder.Get("progress.bin"), BytesOf("complete old version"));
    // The backup appears although the write failed, and progress.bin is still in place, so the old
    // version is duplicated rather than moved away.
    EXPECT_EQ(folder.Get("progress.bin1"), BytesOf("complete old version"));
    const std::vector<std::string> errors = log.Messages(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Could not write \"progress.bin\": ", 0), 0u) << errors[0];

    std::filesystem::remove_all(folder.File("progress.bin.tmp"));
    world.saves->Save("progress.bin", BytesOf("new"));
    ASSERT_TRUE(world.RunUntilSaved());
    EXPECT_EQ(folder.Get("progress.bin"), BytesOf("new")) << "the next save goes through";
}

TEST_F(GameSaveManagerTest, ASaveWithoutAManagerIsWrittenAtOnce) {
    GameSave save(GameSave::Type::WRITE, 0);
    save.WriteInt(5);
    save.Save("gems.bin");
    // Version 0, then 5, each as four bytes with the lowest first.
    EXPECT_EQ(folder.Get("gems.bin"), Bytes({0, 0, 0, 0, 5, 0, 0, 0}));
}

// The contents of version `generation` of a file: a length that varies with the generation, a
// body derived from both, and a checksum, so a mix of two versions or a cut is always visible.
SaveBytes Generation(const std::string& name, int generation) {
    GameSave save(GameSave::Type::WRITE, 0);
    // Generation 100000 gives 791900000 % 30000 = 20000, so count is 22000; the next generation
    // gives 29919. The product is taken in 64 bits because it passes the int range from generation
    // 271180 on.
    const int count = 2000 + static_cast<int>(int64_t{generation} * 7919 % 30000);  // 8 to 128 KB
    // Mixing in the name gives files of the same generation different bodies, so data under the
    // wrong name is noticed. The hash matches between parent and child because the child is a fork
    // of the same process.
    const int seed = generation ^ static_cast<int>(std::hash<std::string>{}(name) & 0xFFFF);
    save.WriteInt(generation);
    save.WriteInt(count);
    // Unsigned, so the sum wraps around where a signed int would overflow with undefined
    // behaviour.
    uint32_t sum = 0;
    for (int i = 0; i < count; ++i) {
        save.WriteInt(seed + i);
        sum += static_cast<uint32_t>(seed + i);
    }
    save.WriteInt(static_cast<int>(sum));
    return save.GetData();
}

// Empty when `bytes` is exactly one complete generation of `name`, else what is wrong.
std::string CheckComplete(const std::string& name, const SaveBytes& bytes) {
    engine::LogCapture quiet;
    GameSave save(bytes, name);
    // The fallback -1 marks a file too short to hold a generation; real ones start at 100000.
    const int generation = save.ReadInt(-1);
    if (generation < 0) return "no generation";
    const SaveBytes expected = Generation(name, generation);
    if (bytes.size() != expected.size()) return "length " + std::to_string(bytes.size()) + " for generation " +
                                                std::to_string(generation) + ", expected " + std::to_string(expected.size());
    if (bytes != expected) return "the contents are not generation " + std::to_string(generation);
    return {};
}

TEST_F(GameSaveManagerTest, AKilledWriterLeavesOnlyCompleteFiles) {
    constexpr int ROUNDS = 40;
    const std::vector<std::string> names = {"progress.bin", "gems.bin", "score.bin"};
    // The fixed seed repeats the same delays on each run, though where a kill lands still depends
    // on scheduling.
    std::mt19937 random(20240611);
    int roundsWithFiles = 0;
    int killsMidWrite = 0;
    int generationBase = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        generationBase += 100000;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child builds its own world after the fork, since fork copies only the calling thread
        // and a writer thread started earlier would be missing.
        if (child == 0) {
            // The child saves in a loop through the real manager until it is killed.
            savetest::SaveWorld world;
            // Ends the child by itself if the parent dies before killing it.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            for (int generation = generationBase; std::chrono::steady_clock::now() < deadline; ++generation) {
                for (const std::string& name : names) world.saves->Save(name, Generation(name, generation));
                world.RunFrames(1);
            }
            // Skips destructors and exit handlers, and keeps the child from returning into the
            // test and running the rest of the suite a second time.
            _exit(0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(10, 120)(random)));
        kill(child, SIGKILL);
        int status = 0;
        // Once this returns the child is gone, so the files can no longer change while they are
        // checked.
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended before it was killed";

        bool anyFile = false;
        for (const std::string& name : names)
            for (const std::string& file : {name, name + GameSave::BACKUP_SUFFIX}) {
                std::optional<SaveBytes> bytes = folder.Get(file);
                // A missing file is fine, as the kill may come before its first write; an empty
                // one is not, and fails the check below.
                if (!bytes) continue;
                anyFile = true;
                EXPECT_EQ(CheckComplete(name, *bytes), "") << file << " after round " << round;
            }
        if (anyFile) ++roundsWithFiles;
        // A temporary file left behind shows the kill came between its creation and its rename.
        for (const std::string& name : names)
            if (std::filesystem::remove(folder.File(name + ".tmp"))) ++killsMidWrite;
    }
    EXPECT_GE(roundsWithFiles, ROUNDS / 2) << "the writer rarely got to write before the kill";
    // Recorded rather than asserted, because the number depends on timing.
    RecordProperty("killsMidWrite", killsMidWrite);
}

}  // namespace
