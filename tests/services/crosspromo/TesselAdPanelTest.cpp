// The cross-promotion panel in the assembled game, run headless from a fresh data folder with the
// packaged videos and no server: the first run's copy into the cache, the video playing under the
// game's name on the start screen, a tap that opens the store page through the desktop opener, the
// panel's removal when the level starts and its wait while the road map is up, a file that does not
// play, and the panel drawn offscreen as a player reaches it between levels.
#include <fstream>
#include <set>
#include <vector>

#include "engine/ui/Text.h"
#include "engine/ui/Texture.h"
#include "engine/video/VideoPlayer.h"
#include "sdk/analytics/AnalyticsSdk.h"
#include "src/core/App.h"
#include "src/services/analytics/Analytics.h"
#include "src/services/crosspromo/TesselAd.h"
#include "src/services/crosspromo/TesselAdManager.h"
#include "tests/services/analytics/AnalyticsTestSupport.h"
#include "tests/services/social/SocialTestSupport.h"
#include "tests/ui/GameUiFixture.h"

namespace menustest {
namespace {

const std::set<std::string> DEFAULT_NAMES{"Tower Stack", "Color Rush"};

class TesselAdPanelTest : public GameUiFixture {
protected:
    void SetUp() override { savedConfig = App::currentConfig; }
    void TearDown() override {
        if (game) game->GetWorld().GetInput().SetSource(nullptr);
        game.reset();
        App::currentConfig = savedConfig;
    }
    // A store build: the store page opens, and with the banner on only every second start may show
    // the panel. No network here: the build does not insist on one.
    void UseStore(bool bannerAds) {
        beforeFirstFrame = [bannerAds] {
            App::currentConfig.targetStore = Store::GOOGLE_PLAY;
            App::currentConfig.bannerAds = bannerAds;
            App::currentConfig.requireInternetConnection = false;
        };
    }

    TesselAdManager& Manager() { return *TesselAdManager::instance; }
    engine::SceneObject& Panel() { return Object("TesselAd"); }
    bool PanelShown() { return Panel().IsActiveInHierarchy(); }
    engine::VideoPlayer& Player() { return *Panel().GetComponent<TesselAd>()->GetVideoPlayer(); }
    std::string ShownName() { return Object("TesselAd/Name").GetComponent<engine::Text>()->text; }
    const TesselAdData& ShownAd() { return *Panel().GetComponent<TesselAd>()->tesselAdData; }
    void WaitForPanel(int frames = 120) {
        ASSERT_TRUE(game->RunUntil([this] { return PanelShown(); }, frames)) << "the panel never came";
    }

    // The "Tessel:…" custom events and the error messages sent so far, in order.
    std::vector<std::string> TesselEvents() {
        Analytics::GetSdk()->Flush();
        std::vector<std::string> ids;
        for (const nlohmann::json& event : analyticstest::ReadLines(data.Path() / "Analytics" / "events.jsonl")) {
            if (event["kind"] == "design" && event["id"].get<std::string>().starts_with("Tessel:"))
                ids.push_back(event["id"]);
            if (event["kind"] == "error") ids.push_back("error " + event["message"].get<std::string>());
        }
        return ids;
    }
    static std::string Id(const TesselAdData& ad, const std::string& action) {
        return "Tessel:" + ad.gameId + ":" + action + ":" + ad.adId;
    }

    AppConfig savedConfig;
};

TEST_F(TesselAdPanelTest, TheFirstRunCopiesThePackagedVideosAndTheStartScreenPlaysOneUnderItsName) {
    ASSERT_NO_FATAL_FAILURE(StartGame());
    const std::filesystem::path packaged =
        std::filesystem::path(BLOCKFALL_SOURCE_ASSETS) / "StreamingAssets" / "Tessel";
    ASSERT_EQ(Manager().tesselAdDataList.size(), 2u);
    for (const TesselAdData& ad : Manager().tesselAdDataList) {
        const std::optional<std::string> copy = engine::ReadFile(data.Path() / TesselAdManager::CACHE_FOLDER / ad.adId);
        ASSERT_TRUE(copy) << ad.adId << " was not copied into the cache";
        EXPECT_EQ(*copy, *engine::ReadFile(packaged / ad.adId)) << ad.adId;
        EXPECT_TRUE(ad.hasVideoFile) << ad.adId;
    }

    WaitForPanel();
    EXPECT_TRUE(DEFAULT_NAMES.contains(ShownName())) << ShownName();
    EXPECT_EQ(ShownName(), ShownAd().gameName);
    ASSERT_TRUE(Player().IsPlaying());
    // The pictures move on as the frames pass, headless as in a window.
    int changes = 0;
    std::vector<uint8_t> last = Player().GetTexture()->Pixels();
    for (int frame = 0; frame < 60; ++frame) {
        game->RunFrame();
        const std::vector<uint8_t>& now = Player().GetTexture()->Pixels();
        size_t differing = 0;
        for (size_t i = 0; i < now.size() && i < last.size(); ++i) differing += now[i] != last[i];
        changes += differing > 0;
        last = now;
    }
    EXPECT_GE(changes, 10) << "a second of a 15-frames-a-second video";
    const TesselAdData shown = ShownAd();
    EXPECT_EQ(TesselEvents(), (std::vector<std::string>{Id(shown, "Ready"), Id(shown, "Impression")}));
    for (const TesselAdData& ad : Manager().tesselAdDataList) EXPECT_EQ(ad.showCount, ad.adId == shown.adId ? 1 : 0);
}

TEST_F(TesselAdPanelTest, ATapOpensTheStorePageOnceAndThatAdIsNeverShownAgain) {
    UseStore(false);  // without the banner every start may show the panel
    ASSERT_NO_FATAL_FAILURE(StartGame());
    socialtest::RecordingOpener opener;  // after the start: the game reads its own opener settings then
    WaitForPanel();
    RunSeconds(0.3f);  // on screen for less than the impression's second
    const TesselAdData tapped = ShownAd();
    Tap(Panel());
    EXPECT_FALSE(PanelShown()) << "the tap takes the panel away";
    EXPECT_EQ(opener.Links(), (std::vector<std::string>{"market://details?id=" + tapped.gameStoreSuffix}));
    EXPECT_EQ(TesselEvents(),
              (std::vector<std::string>{Id(tapped, "Ready"), Id(tapped, "Impression"), Id(tapped, "Click")}))
        << "a tap before the second counts as the impression";

    for (int level = 0; level < 4; ++level) {
        ASSERT_NO_FATAL_FAILURE(RestartLevel());
        WaitForPanel();
        EXPECT_NE(ShownAd().adId, tapped.adId) << "a tapped ad is retired";
    }
    EXPECT_EQ(opener.Links().size(), 1u);
    // The retirement is saved.
    ASSERT_NO_FATAL_FAILURE(Launch());
    game->RunUntil(LevelReady, 900);
    for (const TesselAdData& ad : Manager().tesselAdDataList) EXPECT_EQ(ad.clicked, ad.adId == tapped.adId) << ad.adId;
}

TEST_F(TesselAdPanelTest, ThePanelGoesWhenTheLevelStartsAndWaitsWhileTheRoadMapIsUp) {
    ASSERT_NO_FATAL_FAILURE(StartGame());
    WaitForPanel();
    TouchLevel();
    EXPECT_FALSE(PanelShown()) << "the first touch starts the level and takes the panel away";
    RunSeconds(2.0f);
    EXPECT_FALSE(PanelShown());

    closeRoadMap = false;
    PlayCommonLevel(3);  // the road map comes before level 3
    ASSERT_TRUE(RoadMap::instance->IsShown());
    WaitForInterstitialToClose();
    RunSeconds(2.0f);
    EXPECT_FALSE(PanelShown()) << "never over the road map";
    TapAt(RoadMap::instance->ButtonScreenPoint(3));
    ASSERT_FALSE(RoadMap::instance->IsShown());
    WaitForPanel(30);  // the panel's quarter second from the start, counted once the map is gone
}

TEST_F(TesselAdPanelTest, AVideoThatDoesNotPlayIsReportedAndThePanelStaysAway) {
    ASSERT_NO_FATAL_FAILURE(StartGame());
    WaitForPanel();
    TouchLevel();
    // The one ad left has a damaged file in the cache.
    TesselAdData broken = Manager().tesselAdDataList.at(0);
    broken.adId = "Broken.mp4";
    std::ofstream(data.Path() / TesselAdManager::CACHE_FOLDER / broken.adId) << "not really a video, but bytes";
    broken.hasVideoFile = true;
    Manager().tesselAdDataList = {broken};
    ASSERT_NO_FATAL_FAILURE(RestartLevel());
    RunSeconds(1.5f);
    EXPECT_FALSE(PanelShown());
    const std::vector<std::string> events = TesselEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_TRUE(events.back().starts_with("error ShowAd\nBroken.mp4\n")) << events.back();
    EXPECT_NE(events.back().find("not a video"), std::string::npos) << events.back();
    EXPECT_FALSE(Manager().tesselAdDataList[0].hasVideoFile) << "not chosen again this run";
    ASSERT_NO_FATAL_FAILURE(RestartLevel());
    RunSeconds(1.0f);
    EXPECT_FALSE(PanelShown());
    EXPECT_EQ(TesselEvents(), events) << "reported once";
}

TEST_F(TesselAdPanelTest, TheSkinsAndRouletteMenusAndTheIslandMakeThePanelTransparentWhileOpenAndOnlyThen) {
    ASSERT_NO_FATAL_FAILURE(StartGame());
    WaitForPanel();
    auto alpha = [this] { return Panel().GetComponent<engine::CanvasGroup>()->alpha; };
    struct Case {
        const char* name;
        std::function<void()> open, close;
    };
    const std::vector<Case> cases = {
        {"skins", [this] { Ui().Invoke("ShowSkinsMenu"); }, [this] { Ui().Invoke("HideSkinsMenu"); }},
        {"roulette", [this] { Ui().Invoke("ShowRouletteMenu"); }, [this] { Ui().Invoke("HideRouletteMenu"); }},
        {"island", [] { MessageManager::instance->AskVoid("ShowIdle"); }, [this] { PressBack(); }},
    };
    for (const Case& c : cases) {
        c.open();
        game->RunFrame();
        EXPECT_EQ(alpha(), 0.0f) << c.name << " open";
        c.close();
        RunSeconds(0.5f);
        EXPECT_EQ(alpha(), 1.0f) << c.name << " closed";
        EXPECT_TRUE(PanelShown()) << c.name;
    }
    // The skins menu from a won level's screen closes into the next level: the panel is seen there.
    ASSERT_EQ(PlayWithBot(), "WON");
    Ui().Invoke("ShowSkinsMenu");
    game->RunFrame();
    Ui().Invoke("HideSkinsMenu");
    ASSERT_TRUE(game->RunUntil([] { return SceneTransitionManager::instance->IsTransitioning(); }, 10));
    ASSERT_TRUE(game->RunUntil(LevelReady, 600));
    WaitForPanel();
    EXPECT_EQ(alpha(), 1.0f) << "after the skins menu of a won level";
}

TEST_F(TesselAdPanelTest, OnAStoreBuildWithTheBannerThePanelComesOnTheSecondStartPlayingUnderTheName) {
    UseStore(true);  // every second game-scene start may show the panel
    CommandLine options;
    options.screenshot = (PictureFolder() / "unused.png").string();
    ASSERT_NO_FATAL_FAILURE(StartGame(options));
    WaitForInterstitialToClose();
    RunSeconds(1.0f);
    EXPECT_FALSE(PanelShown()) << "not on the first start";

    ASSERT_EQ(PlayWithBot(), "WON");
    ASSERT_TRUE(game->RunUntil([this] { return FullyShown(Object("WinMenu/NextButton")); }, 60 * 5));
    Tap(Object("WinMenu/NextButton"));
    ASSERT_TRUE(game->RunUntil(LevelReady, 600));
    WaitForInterstitialToClose();
    WaitForPanel();
    RunSeconds(0.5f);

    const engine::Rect video =
        Object("TesselAd/VideoParent/Video").GetComponent<engine::RectTransform>()->GetScreenRect();
    auto region = [&] {
        std::vector<engine::Vec3> colours;
        for (float y = video.min.y + 2.0f; y < video.max.y - 2.0f; y += 3.0f)
            for (float x = video.min.x + 2.0f; x < video.max.x - 2.0f; x += 3.0f) colours.push_back(ColourAt({x, y}));
        return colours;
    };
    Snapshot("crosspromo-panel-1.png");
    const std::vector<engine::Vec3> first = region();
    int white = 0;
    for (const engine::Vec3& c : first) white += IsNear(c, {255.0f, 255.0f, 255.0f}, 6.0f);
    EXPECT_LT(white, static_cast<int>(first.size()) / 2) << "the video's pictures, not the white before the first";
    EXPECT_GT(CountPixelsInside("TesselAd/Name", IsDark), 40) << "the game's name is drawn under the video";

    RunSeconds(0.4f);
    Snapshot("crosspromo-panel-2.png");
    const std::vector<engine::Vec3> second = region();
    int changed = 0;
    for (size_t i = 0; i < first.size(); ++i) changed += !IsNear(first[i], second[i], 20.0f);
    EXPECT_GT(changed, static_cast<int>(first.size()) / 20) << "the video moves on between the two frames";
}

}  // namespace
}  // namespace menustest
