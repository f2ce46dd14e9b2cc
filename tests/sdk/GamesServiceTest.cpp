// The games-service stand-in: answers on a later frame, sign-in by setting, failing and silent
// operations, the longest-played-time rule between two devices, and a cloud folder that survives
// a kill in the middle of a commit.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "engine/files/Files.h"
#include "sdk/gamesservice/GamesService.h"
#include "tests/TestSupport.h"

namespace {

using namespace sdk::gamesservice;

// These tests play the frame loop by hand: a request goes to a GamesService with a callback, then
// Advance is called in steps of a sixtieth of a second until the callback has set a flag. SignedIn
// gives a service ready for requests; Open yields the SavedGame that Commit and Read need.
// Services made within one test share its temporary cloud folder, so two of them can act as two
// devices on one account. The kill test leaves the service out and runs a SavedGameStore in a
// forked child.
constexpr float FRAME = 1.0f / 60.0f;

// Assignments are applied in order to default settings. A refused one fails the test with its
// error text, but the rest are still applied.
GamesServiceSettings Settings(std::initializer_list<const char*> assignments) {
    GamesServiceSettings settings;
    for (const char* assignment : assignments) {
        std::string error;
        EXPECT_TRUE(settings.Apply(assignment, error)) << error;
    }
    return settings;
}

class GamesServiceTest : public ::testing::Test {
protected:
    testsupport::TempDir cloud;

    // Signs in without interaction and waits at most 120 frames, 2 seconds. The flag takes the
    // success value, so a refused sign-in also runs out the frames and then fails the expectation.
    std::unique_ptr<GamesService> SignedIn(std::initializer_list<const char*> assignments = {}) {
        auto service = std::make_unique<GamesService>(Settings(assignments), cloud.Path());
        service->Activate(true, false);
        bool answered = false;
        service->Authenticate(false, [&](bool success) { answered = success; });
        for (int frame = 0; frame < 120 && !answered; ++frame) service->Advance(FRAME);
        EXPECT_TRUE(service->IsAuthenticated());
        return service;
    }
    // Frames until `done`, at most `maxFrames`; the number of frames it took.
    static int FramesUntil(GamesService& service, const bool& done, int maxFrames = 600) {
        int frames = 0;
        // The flag is a reference to the variable the callback writes during Advance, so it is
        // read afresh on each pass. A flag that is already set gives 0 frames; reaching the limit
        // returns `maxFrames` without failing, so callers check the flag themselves.
        while (!done && frames < maxFrames) {
            service.Advance(FRAME);
            ++frames;
        }
        return frames;
    }
    SavedGame Open(GamesService& service, const std::string& name = "monolith.bin") {
        bool done = false;
        SavedGame opened;
        service.OpenWithAutomaticConflictResolution(name, DataSource::READ_CACHE_OR_NETWORK,
                                                    ConflictResolution::USE_LONGEST_PLAYTIME,
                                                    [&](Status status, SavedGame game) {
                                                        EXPECT_EQ(status, Status::SUCCESS);
                                                        opened = std::move(game);
                                                        done = true;
                                                    });
        FramesUntil(service, done);
        EXPECT_TRUE(done);
        return opened;
    }
    Status Commit(GamesService& service, const SavedGame& game, int64_t playedMs, Bytes data) {
        bool done = false;
        // Starts as a failure, so a commit that is never answered cannot pass for SUCCESS in the
        // caller's comparison.
        Status result = Status::TIMEOUT;
        service.CommitUpdate(game, {playedMs, "test"}, std::move(data), [&](Status status, SavedGame) {
            result = status;
            done = true;
        });
        FramesUntil(service, done);
        return result;
    }
    Bytes Read(GamesService& service, const SavedGame& game) {
        bool done = false;
        Bytes read;
        service.ReadBinaryData(game, [&](Status status, Bytes bytes) {
            EXPECT_EQ(status, Status::SUCCESS);
            read = std::move(bytes);
            done = true;
        });
        FramesUntil(service, done);
        return read;
    }
};

TEST_F(GamesServiceTest, AnswersArriveOnALaterFrameOnTheFrameLoopsThread) {
    // With the latency at zero, only the service's own queueing can delay the answer, and that is
    // what the frame count below measures.
    std::unique_ptr<GamesService> service = SignedIn({"signedIn=true", "answerLatencySeconds=0"});
    const std::thread::id frameLoop = std::this_thread::get_id();
    bool done = false;
    service->OpenWithAutomaticConflictResolution("monolith.bin", DataSource::READ_NETWORK_ONLY,
                                                 ConflictResolution::USE_LONGEST_PLAYTIME,
                                                 [&](Status status, SavedGame game) {
                                                     EXPECT_EQ(status, Status::SUCCESS);
                                                     EXPECT_EQ(game.metadata.revision, 0) << "a new saved game";
                                                     EXPECT_EQ(std::this_thread::get_id(), frameLoop);
                                                     done = true;
                                                 });
    EXPECT_FALSE(done) << "never inside the call";
    // A count of 1 would mean the first Advance after the request delivered the answer. A request
    // that is never answered returns 600 and passes here too, which is why `done` is checked next.
    EXPECT_GE(FramesUntil(*service, done), 2) << "not on the frame it was asked in either";
    EXPECT_TRUE(done);
}

TEST_F(GamesServiceTest, SignInFollowsTheAccountAndTheSettings) {
    struct Case {
        std::initializer_list<const char*> settings;
        bool interactive;
        bool succeeds;
    };
    // The columns are settings, interactive, succeeds. Without interaction the account must
    // already be signed in; with it, a signed-out account gets in unless signIn says refused or
    // cancelled.
    const Case cases[] = {
        {{"signedIn=false"}, false, false},
        {{"signedIn=true"}, false, true},
        {{"signedIn=false"}, true, true},
        {{"signedIn=false", "signIn=refused"}, true, false},
        {{"signedIn=false", "signIn=cancelled"}, true, false},
    };
    for (const Case& c : cases) {
        GamesService service(Settings(c.settings), cloud.Path());
        service.Activate(true, false);
        // Three of the five cases expect `false`, so a plain bool could not tell a refusal from no
        // answer. The optional stays empty until the callback runs, and the loop stops on either
        // answer.
        std::optional<bool> answer;
        service.Authenticate(c.interactive, [&](bool success) { answer = success; });
        for (int frame = 0; frame < 120 && !answer; ++frame) service.Advance(FRAME);
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, c.succeeds);
        EXPECT_EQ(service.IsAuthenticated(), c.succeeds);
        EXPECT_EQ(service.GetUserName(), c.succeeds ? "Player" : "");
    }
    GamesService silent(Settings({"signedIn=true", "signInNeverAnswers=true"}), cloud.Path());
    silent.Activate(true, false);
    bool answered = false;
    silent.Authenticate(false, [&](bool) { answered = true; });
    // 600 frames are 10 seconds, five times what the cases above are given.
    for (int frame = 0; frame < 600; ++frame) silent.Advance(FRAME);
    EXPECT_FALSE(answered);
}

TEST_F(GamesServiceTest, OperationsCanBeToldToFailOrNeverAnswer) {
    // Sign-in is not among the failing operations, so SignedIn still succeeds and the failure
    // shows up at the open.
    std::unique_ptr<GamesService> failing = SignedIn({"signedIn=true", "fail=open,commit"});
    bool done = false;
    failing->OpenWithAutomaticConflictResolution("monolith.bin", DataSource::READ_CACHE_OR_NETWORK,
                                                 ConflictResolution::USE_LONGEST_PLAYTIME,
                                                 [&](Status status, SavedGame game) {
                                                     EXPECT_EQ(StatusName(status), "INTERNAL_ERROR");
                                                     EXPECT_FALSE(game.IsValid());
                                                     done = true;
                                                 });
    FramesUntil(*failing, done);
    EXPECT_TRUE(done);

    // Only reads go unanswered here; the open that supplies the SavedGame must still complete.
    std::unique_ptr<GamesService> silent = SignedIn({"signedIn=true", "neverAnswer=read"});
    const SavedGame game = Open(*silent);
    bool read = false;
    silent->ReadBinaryData(game, [&](Status, Bytes) { read = true; });
    FramesUntil(*silent, read, 600);
    EXPECT_FALSE(read);
    // The unanswered read stays in the pending count, while the open before it has left it.
    EXPECT_EQ(silent->GetPendingRequestCount(), 1);
}

TEST_F(GamesServiceTest, TwoDevicesCommittingAtOnceKeepTheLongestPlayedVersion) {
    std::unique_ptr<GamesService> first = SignedIn({"signedIn=true"});
    std::unique_ptr<GamesService> second = SignedIn({"signedIn=true"});
    // Gives both devices a common revision to start from. The payloads in this test differ in
    // length and content, so a later read shows which commit it came from.
    ASSERT_EQ(Commit(*first, Open(*first), 60'000, {1}), Status::SUCCESS);

    // Both open the same revision; both commit: the later commit is a conflicting version.
    const SavedGame a = Open(*first);
    const SavedGame b = Open(*second);
    ASSERT_EQ(Commit(*second, b, 10 * 60'000, {2, 2}), Status::SUCCESS);
    // This commit starts from a revision the other device has already replaced, yet it reports
    // SUCCESS. The conflict is settled by the next open, not by the commit.
    ASSERT_EQ(Commit(*first, a, 2 * 60'000, {3, 3, 3}), Status::SUCCESS);

    // Opening with USE_LONGEST_PLAYTIME compares 600,000 ms with 120,000 ms, so {2, 2} wins
    // although {3, 3, 3} was committed later.
    const SavedGame resolved = Open(*first);
    EXPECT_EQ(resolved.metadata.totalPlayedTimeMs, 10 * 60'000);
    EXPECT_EQ(Read(*first, resolved), (Bytes{2, 2})) << "the version played longest";
    EXPECT_EQ(Read(*second, Open(*second)), (Bytes{2, 2})) << "and the conflict is gone for good";
}

// A commit writes the saved game through a temporary file renamed over it: a process killed in the
// middle of commits leaves one complete version, old or new, never a mix.
TEST_F(GamesServiceTest, AKillDuringACommitLeavesACompleteVersion) {
    constexpr size_t SIZE = 4 << 20;  // large enough that a kill lands inside a write
    const std::filesystem::path file = SavedGameStore(cloud.Path()).DataPath("monolith.bin");
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child must never return into the test framework. Its loop has no end of its own and
        // leaves only through `_exit`, which skips destructors, so the child does not delete the
        // temporary folder the parent still uses.
        if (child == 0) {
            SavedGameStore store(cloud.Path());
            std::string error;
            // Each version fills the whole file with a single byte value, so a mix of two versions
            // would show. The counter wraps from 255 to 0, which is well defined for an unsigned
            // char.
            for (unsigned char version = 1;; ++version) {
                // The cloud folder is kept between rounds, so a child first opens whatever the
                // previous kill left behind. If that cannot be opened or committed to, the child
                // exits with 3 and the signal check in the parent fails.
                std::optional<SavedGame> game = store.Open("monolith.bin", error);
                if (!game || !store.Commit(*game, {version, ""}, Bytes(SIZE, version), 0, error)) _exit(3);
            }
        }
        // Each round kills the writer at another moment of its loop.
        std::this_thread::sleep_for(std::chrono::milliseconds(40 + 17 * round));
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, so nothing writes to the file while it is checked.
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer was killed, not finished";

        const std::optional<std::string> contents = engine::ReadFile(file);
        if (!contents) continue;  // killed before its first commit
        ASSERT_EQ(contents->size(), SIZE);
        // The size check above guarantees a first byte. A search for any byte that differs from it
        // finds nothing when the file holds one version.
        EXPECT_EQ(contents->find_first_not_of((*contents)[0]), std::string::npos) << "one version throughout";
    }
}

TEST_F(GamesServiceTest, BadSettingsAreRefusedWithTheirField) {
    GamesServiceSettings settings;
    std::string error;
    EXPECT_FALSE(settings.Apply("signIn=maybe", error));
    EXPECT_EQ(error, "field \"signIn\": must be \"succeeds\", \"refused\" or \"cancelled\"");
    // One unknown operation refuses the assignment, even though `open` is valid.
    EXPECT_FALSE(settings.Apply("fail=open,burn", error));
    EXPECT_FALSE(settings.Apply("signedIn", error));
    EXPECT_FALSE(settings.Apply("colour=blue", error));
    EXPECT_EQ(error, "unknown field \"colour\"");
    // `all` stands for four operations. The same settings object is used next with `none`, which
    // shows that an assignment replaces the earlier list and does not add to it.
    EXPECT_TRUE(settings.Apply("neverAnswer=all", error));
    EXPECT_EQ(settings.neverAnswer.size(), 4u);
    EXPECT_TRUE(settings.Apply("neverAnswer=none", error));
    EXPECT_TRUE(settings.neverAnswer.empty());
    // The shipped file reads cleanly.
    EXPECT_TRUE(GamesServiceSettings::Load(
        std::filesystem::path(BLOCKFALL_SOURCE_ASSETS) / "config" / "GamesService.json", error))
        << error;
}

}  // namespace
