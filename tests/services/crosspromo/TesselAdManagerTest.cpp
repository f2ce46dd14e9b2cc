// Cross-promotion against the real development server on loopback, and the checks of its input.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "src/core/App.h"
#include "src/persistence/GameSave.h"
#include "src/services/crosspromo/TesselAdData.h"
#include "src/services/crosspromo/TesselAdManager.h"
#include "tests/app/HeadlessGameTest.h"
#include "tools/configserver/ConfigServer.h"

namespace {

using blockfall::TesselAdManager;
using blockfall::tools::ConfigServer;

// At 53 bytes it is well over the 8-byte limit that the download test sets later, and the tests
// here only store it and never play it.
constexpr const char* VIDEO_BYTES = "not really a video, but enough bytes to stand for one";

class TesselAdManagerTest : public testsupport::HeadlessGameTest {
protected:
    // The video is on disk before the server starts, and the configuration comes last because its
    // download base needs the address the running server reports.
    void SetUp() override {
        std::filesystem::create_directories(root.Path() / ConfigServer::VIDEOS_FOLDER);
        std::ofstream(root.Path() / ConfigServer::VIDEOS_FOLDER / "NewGame.mp4") << VIDEO_BYTES;
        ASSERT_TRUE(server.Start());
        // Of the three entries only the first is usable: its probability is a number written as a
        // string, the second has path steps in its id, and the third has no id. The download base
        // points back at the same server, so the video request is counted there too.
        WriteConfig(R"({"str": "market://details?id=", "dl": ")" + server.GetBaseUrl() +
                    R"(/videos/", "ads": [{"adId": "NewGame.mp4", "prob": "5", "gName": "New Game", "gId": "com.korvane.newgame", "strSuff": "com.korvane.newgame"}, {"adId": "../../escape", "gId": "com.korvane.escape"}, {"prob": 3}]})");
    }

    // The temporary stream closes at the end of the statement, so the whole text is in the file
    // before the next launch asks for it.
    void WriteConfig(const std::string& text) { std::ofstream(root.Path() / ConfigServer::CONFIG_FILE, std::ios::trunc) << text; }

    void LaunchAgainstServer() {
        blockfall::CommandLine options;
        options.crosspromoServer = server.GetBaseUrl();
        Launch(options);
    }

    // Frames with a little real time between them, as the network needs.
    bool RunUntilReal(const std::function<bool()>& done, int maxFrames = 3000) {
        // The condition is tested before a frame is run, so a condition that already holds costs
        // none. With at least a millisecond of sleep per frame, the default 3000 frames give the
        // network three seconds or more.
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            game->RunFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    static TesselAdManager& Manager() { return *TesselAdManager::instance; }
    // Reduces a list to its ids in order, so that two lists can be compared without their other
    // fields.
    static std::vector<std::string> AdIds(const std::vector<blockfall::TesselAdData>& ads) {
        std::vector<std::string> ids;
        for (const blockfall::TesselAdData& ad : ads) ids.push_back(ad.adId);
        return ids;
    }
    // The packaged videos the first run copies into the cache.
    static bool IsDefaultAd(const std::string& adId) {
        for (const blockfall::TesselAdData& ad : Manager().config.defaultAdData)
            if (ad.adId == adId) return true;
        return false;
    }
    // The cache lies in the game's data folder, apart from the server's root, so a file found here
    // was put there by the game and not by the fixture.
    std::filesystem::path Cache() const { return data.Path() / TesselAdManager::CACHE_FOLDER; }

    // Must stay declared before the server, whose initializer uses its path. Destruction runs the
    // other way round, so the server goes before its folder does.
    testsupport::TempDir root;
    ConfigServer server{root.Path()};
};

TEST_F(TesselAdManagerTest, TheFirstLaunchGets200AndTheVideoTheSecondSendsTheETagAndGets304) {
    LaunchAgainstServer();
    ASSERT_TRUE(RunUntilReal([this] { return std::filesystem::exists(Cache() / "NewGame.mp4"); }));
    EXPECT_EQ(server.GetLastQuery(), "app=com.korvane.blockfall&ver=" BLOCKFALL_VERSION "&plt=Undefined");
    // Nothing is saved yet on a first launch, so there is no ETag to send.
    EXPECT_EQ(server.GetLastIfNoneMatch(), "");
    ASSERT_EQ(Manager().tesselAdDataList.size(), 1u);  // the traversal and the id-less entry were skipped
    EXPECT_EQ(Manager().tesselAdDataList[0].probability, 5);
    EXPECT_TRUE(Manager().tesselAdDataList[0].hasVideoFile);
    // Kept as a copy, because the second launch must be compared with what the first one stored.
    const std::string eTag = Manager().eTag;
    EXPECT_FALSE(eTag.empty());
    EXPECT_FALSE(std::filesystem::exists(data.Path() / "escape"));

    LaunchAgainstServer();
    // An unchanged configuration puts no new file on disk to wait for, so the server's count of
    // 304 answers is the signal.
    ASSERT_TRUE(RunUntilReal([this] { return server.GetNotModifiedCount() == 1; }));
    // The server may count its answer before the game has read it; the extra frames let the game
    // act on it.
    game->RunFrames(5);
    EXPECT_EQ(server.GetLastIfNoneMatch(), eTag);
    EXPECT_EQ(Manager().eTag, eTag);
    ASSERT_EQ(Manager().tesselAdDataList.size(), 1u);
    EXPECT_TRUE(Manager().tesselAdDataList[0].hasVideoFile);
    // One request over both launches: the second found the video in the cache and did not fetch it
    // again.
    EXPECT_EQ(server.GetVideoRequestCount(), 1);
}

TEST_F(TesselAdManagerTest, ARefusedAnswerLeavesTheOldStateAndStoresNoETag) {
    // The bodies fail at different depths: text that is no JSON, a probability that is a word,
    // "ads" as an object instead of an array, and a download base that is a number.
    for (const char* body : {"{not json", R"({"ads": [{"adId": "A.mp4", "prob": "five"}]})", R"({"ads": {"adId": "A.mp4"}})",
                             R"({"dl": 7})"}) {
        WriteConfig(body);
        // The count runs on through the loop, so a pass compares with its own starting value.
        const int before = server.GetConfigRequestCount();
        LaunchAgainstServer();
        ASSERT_TRUE(RunUntilReal([&] { return server.GetConfigRequestCount() > before; })) << body;
        game->RunFrames(10);
        EXPECT_FALSE(Manager().hasReceivedConfigFromServer) << body;
        EXPECT_EQ(Manager().eTag, "") << body << ": a refused body must be fetched again, not frozen behind 304s";
        EXPECT_EQ(AdIds(Manager().tesselAdDataList), AdIds(Manager().config.defaultAdData)) << body;
    }
}

TEST_F(TesselAdManagerTest, ASlowServerTimesOutAndIsAskedAgain) {
    // The answer takes 1.5 seconds against the 0.3 second limit set below, so the first request
    // cannot be answered in time.
    server.SetDelayMilliseconds(1500);
    LaunchAgainstServer();
    game->RunFrame();
    Manager().config.requestTimeout = 0.3f;  // before the loading step sends the request
    ASSERT_TRUE(RunUntilReal([this] { return server.GetConfigRequestCount() >= 1; }));
    // From here the server answers at once, so the repeated request can succeed.
    server.SetDelayMilliseconds(0);
    ASSERT_TRUE(RunUntilReal([this] { return Manager().hasReceivedConfigFromServer; }, 6000));
    EXPECT_GE(server.GetConfigRequestCount(), 2);
}

TEST_F(TesselAdManagerTest, TruncatedAndTooLargeDownloadsLeaveNoVideo) {
    server.SetCutDownloads(true);
    LaunchAgainstServer();
    // The request count rises while the download may still be running, so the wait also needs the
    // manager's loop timer above zero before the results are looked at.
    ASSERT_TRUE(RunUntilReal([this] { return server.GetVideoRequestCount() >= 1 && Manager().downloadHandlerRemainingTimeForLoop > 0.0f; }));
    EXPECT_FALSE(Manager().tesselAdDataList.at(0).hasVideoFile);
    // Looks at whatever is in the folder, not just the video's final name, so a partial file under
    // another name fails the test as well.
    for (const auto& entry : std::filesystem::directory_iterator(Cache()))
        if (!IsDefaultAd(entry.path().filename().string())) ADD_FAILURE() << "left in the cache: " << entry.path();

    server.SetCutDownloads(false);
    game.reset();  // its save writer may still be renaming files in the folder
    // Without the saved state the next launch starts as a first one, with no ETag that could bring
    // a 304.
    std::filesystem::remove_all(data.Path() / "Saves");
    LaunchAgainstServer();
    game->RunFrame();
    Manager().config.maxVideoBytes = 8;
    const int before = server.GetVideoRequestCount();
    ASSERT_TRUE(RunUntilReal([&] { return server.GetVideoRequestCount() > before &&
                                          Manager().downloadHandlerRemainingTimeForLoop > 0.0f; }));
    EXPECT_FALSE(std::filesystem::exists(Cache() / "NewGame.mp4"));
}

TEST(TesselInputTest, ServerValuesAreCheckedBeforeTheyNameAFileALinkOrAnAnalyticsId) {
    using namespace blockfall::tessel;
    for (const char* id : {"Video.mp4", "a-b_c.9"}) EXPECT_TRUE(IsPlainAdId(id)) << id;
    // Covers the empty name, the dot names, both kinds of slash, a leading dot, a colon and a
    // space.
    for (const char* id : {"", ".", "..", "../x", "a/b", "a\\b", ".hidden", "a:b", "a b", "/etc/passwd"})
        EXPECT_FALSE(IsPlainAdId(id)) << id;
    for (const char* name : {"com.korvane.game", "a", "a_1.b2"}) EXPECT_TRUE(IsPackageName(name)) << name;
    // Empty segments, a leading digit and characters outside letters, digits, underscore and dot
    // are refused; a single segment such as "a" is accepted above.
    for (const char* name : {"", "com..x", ".com", "com.", "1com", "com.x; rm -rf ~", "com.x&y", "com:x", "com/x"})
        EXPECT_FALSE(IsPackageName(name)) << name;
    EXPECT_TRUE(IsValidETag("\"abc\""));
    // A line break inside the value would end the request header and begin another one.
    EXPECT_FALSE(IsValidETag("\"abc\"\r\nSet-Cookie: x"));
    EXPECT_EQ(ParseProbability(nlohmann::json("12")), 12);
    EXPECT_EQ(ParseProbability(nlohmann::json(3)), 3);
    // "1.5" must not be read as 1 with the rest dropped, and 99999999999 does not fit a 32-bit
    // int.
    for (const nlohmann::json& bad : {nlohmann::json("x"), nlohmann::json("1.5"), nlohmann::json(-1), nlohmann::json(""),
                                      nlohmann::json(true), nlohmann::json("99999999999")})
        EXPECT_FALSE(ParseProbability(bad)) << bad.dump();
}

TEST(TesselInputTest, AnHttpDownloadBaseIsRefusedUnlessLoopbackHttpIsAllowed) {
    blockfall::TesselConfig config;
    EXPECT_TRUE(config.IsAllowedUrl("https://cdn.example.org/v/"));
    EXPECT_FALSE(config.IsAllowedUrl("http://cdn.example.org/v/"));
    EXPECT_FALSE(config.IsAllowedUrl("http://127.0.0.1:8000/v/"));
    EXPECT_FALSE(config.IsAllowedUrl("file:///tmp/"));
    // The switch opens plain http for the loopback address alone; the other host stays refused
    // below.
    config.allowLoopbackHttp = true;
    EXPECT_TRUE(config.IsAllowedUrl("http://127.0.0.1:8000/v/"));
    EXPECT_FALSE(config.IsAllowedUrl("http://cdn.example.org/v/"));
}

TEST(TesselScheduleTest, ThePanelMayShowOnTheStartsTheStoreRuleChooses) {
    using blockfall::App;
    // The configuration is global and is put back on the last line. The checks in between are
    // EXPECTs, as a failed ASSERT would return before that.
    const blockfall::AppConfig saved = App::currentConfig;
    App::currentConfig.targetStore = blockfall::Store::GOOGLE_PLAY;
    App::currentConfig.ads = true;
    App::currentConfig.bannerAds = true;
    App::currentConfig.crossPromotionLevelIncrement = 3;
    std::vector<int> shown;
    for (int i = 1; i <= 9; ++i)
        if (TesselAdManager::IsCrossPromotionScene(i)) shown.push_back(i);
    EXPECT_EQ(shown, (std::vector<int>{3, 6, 9}));
    // An increment of zero has to give a plain no, since a remainder by zero is undefined.
    App::currentConfig.crossPromotionLevelIncrement = 0;
    EXPECT_FALSE(TesselAdManager::IsCrossPromotionScene(3));
    App::currentConfig.bannerAds = false;  // without the banner every start qualifies
    EXPECT_TRUE(TesselAdManager::IsCrossPromotionScene(1));
    App::currentConfig.bannerAds = true;
    // The banner is on and the increment is still zero, so it is the store that lets the first
    // start qualify.
    App::currentConfig.targetStore = blockfall::Store::MYKET;
    EXPECT_TRUE(TesselAdManager::IsCrossPromotionScene(1));
    App::currentConfig = saved;
}

TEST(TesselSaveTest, ADamagedCountStopsAtTheDataAndIsReportedAndOlderVersionsReadAsNoFile) {
    blockfall::GameSave write(blockfall::GameSave::Type::WRITE, TesselAdManager::SAVE_FILE_VERSION);
    TesselAdManager::SaveData data;
    data.eTag = "\"e\"";
    data.ads.push_back({"Game", "com.korvane.game", "com.korvane.game", "Game.mp4", 4, true, 2});
    data.Write(write);
    blockfall::SaveBytes bytes = write.GetData();
    // The count is the int after three strings and a bool: make it claim a million ads.
    const size_t countAt = 4 + 1 + 1 + 1 + data.eTag.size() + 1;
    // The offset is 4 + 1 + 1 + 1 + 3 + 1 = 11, as the ETag has three characters. Lowest byte
    // first, 0x40 + 0x42 * 256 + 0x0f * 65536 = 64 + 16896 + 983040 = 1000000; the top byte is
    // already zero from the true count of 1.
    bytes[countAt] = 0x40;
    bytes[countAt + 1] = 0x42;
    bytes[countAt + 2] = 0x0f;
    blockfall::GameSave read(bytes, "tessel.bin");
    const TesselAdManager::SaveData back = TesselAdManager::SaveData::Read(read);
    // The claimed count is kept as read, while the list holds just the one ad the bytes really
    // contain.
    EXPECT_EQ(back.count, 1000000);
    ASSERT_EQ(back.ads.size(), 1u);
    EXPECT_EQ(back.ads[0], data.ads[0]);
    EXPECT_FALSE(read.ReadCleanly());  // so LoadFields turns to the backup

    blockfall::GameSave old(blockfall::GameSave::Type::WRITE, 1);
    old.WriteString("x");
    blockfall::GameSave readOld(old.GetData(), "tessel.bin");
    EXPECT_FALSE(TesselAdManager::SaveData::Read(readOld).present);
}

}  // namespace
