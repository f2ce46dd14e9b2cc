// The skins menu played as a player plays it: the start menu's skins button, the buy button and its
// highlight, wearing a skin with a tap, and the hole dressed in play; drawn offscreen into PNGs under
// test-output/screens and checked by what is drawn.
#include <fstream>

#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "src/features/skins/SkinsMenuPageElement.h"
#include "src/features/skins/SkinFactory.h"
#include "src/features/skins/SkinsManager.h"
#include "src/features/skins/SkinsMenu.h"
#include "src/features/skins/SkinsMenuPagesManager.h"
#include "src/progression/GemManager.h"
#include "src/ui/menus/StartMenu.h"
#include "tests/ui/GameUiFixture.h"

namespace menustest {
namespace {

// Appends four bytes, lowest first, so 250 becomes fa 00 00 00 in hex. The files are written by
// hand here and have to match what the game reads.
void PutInt(std::string& out, int value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xff));
}
// One length byte, then the characters without a terminator.
void PutText(std::string& out, const std::string& text) {
    out.push_back(static_cast<char>(text.size()));
    out += text;
}

// A test first writes the player's files with SavePlayer, then StartAt launches a game that loads
// them, then OpenSkinsMenu taps its way into the menu. Calling StartAt again without SavePlayer is
// a restart on the files the game itself left behind.
class SkinsMenuTest : public GameUiFixture {
protected:
    // A player at `level` with `gemCount` gems, owning `owned` (worn once) and `fresh` (never worn),
    // wearing `worn`, as the game itself would have written it.
    void SavePlayer(int level, int gemCount, const std::vector<std::string>& owned = {},
                    const std::vector<std::string>& fresh = {}, const std::string& worn = "default") {
        const std::filesystem::path saves = data.Path() / "Saves";
        std::filesystem::create_directories(saves);
        std::string progress, gems, skins;
        for (int v : {0, level, 0, 3}) PutInt(progress, v);
        PutInt(gems, 0);
        PutInt(gems, gemCount);
        // Binary mode keeps bytes that look like line ends unchanged on Windows. The unnamed
        // stream closes at the end of the statement, before the game starts.
        std::ofstream(saves / "progress.bin", std::ios::binary) << progress;
        std::ofstream(saves / "gems.bin", std::ios::binary) << gems;
        PutInt(skins, 100);
        PutInt(skins, 1);
        PutText(skins, "hole");
        PutText(skins, worn);
        // Without owned or fresh skins no records are written and the game's defaults apply.
        // Otherwise each skin of the catalogue gets a record, so its state is spelled out.
        const std::vector<std::string> all = owned.size() + fresh.size() > 0 ? AllIds() : std::vector<std::string>{};
        PutInt(skins, static_cast<int>(all.size()));
        for (const std::string& id : all) {
            const bool isFresh = std::find(fresh.begin(), fresh.end(), id) != fresh.end();
            // A fresh skin counts as owned and so does the default, even when the caller lists
            // neither under `owned`.
            const bool isOwned = id == "default" || isFresh || std::find(owned.begin(), owned.end(), id) != owned.end();
            PutText(skins, id);
            // The two flags are locked and worn before, followed by the challenge's progress. A
            // skin in `owned` gets 0, 1, 1; one in `fresh` gets 0, 0, 1; a locked one gets 1, 0,
            // 0.
            skins.push_back(static_cast<char>(!isOwned));
            skins.push_back(static_cast<char>(isOwned && !isFresh));
            PutInt(skins, isOwned ? 1 : 0);
        }
        std::ofstream(saves / "skins.bin", std::ios::binary) << skins;
    }
    static std::vector<std::string> AllIds() {
        std::vector<std::string> ids;
        std::string error;
        const std::optional<SkinsConfig> config =
            SkinsConfig::Load(std::filesystem::path(BLOCKFALL_SOURCE_ASSETS) / "config" / SkinsConfig::FILE_NAME, error);
        // EXPECT and not ASSERT, because the fatal form returns without a value and doesn't
        // compile in a function that returns a list. A failed load gives an empty list.
        EXPECT_TRUE(config.has_value()) << error;
        if (config)
            for (const auto& skin : config->skinPacks.at(0).skins) ids.push_back(skin.id);
        return ids;
    }
    void StartAt(int level, int gemCount, bool draw = false) {
        CommandLine options;
        // Asking for a screenshot makes the game draw, which the tests that read colours depend
        // on. They take their own pictures with Snapshot.
        if (draw) options.screenshot = (PictureFolder() / "unused.png").string();
        ASSERT_NO_FATAL_FAILURE(StartGame(options));
        (void)level;
        (void)gemCount;
        // An interstitial still on screen would lie over the buttons that the tests tap next.
        WaitForInterstitialToClose();
    }
    // Taps the start menu's skins button once the bar has slid in, and waits for the page to settle.
    void OpenSkinsMenu() {
        StartMenu& start = *Ui().Get<StartMenu>();
        engine::SceneObject* button = nullptr;
        // The button data and the button objects are parallel lists, so the index of the SKINS
        // entry also finds its object.
        for (size_t i = 0; i < start.GetBottomButtonData().size(); ++i)
            if (start.GetBottomButtonData()[i].type == StartMenu::BottomButton::SKINS) button = start.GetBottomButtons()[i].Get();
        ASSERT_NE(button, nullptr);
        // The bar has to stand at its final height, or the tap would aim at a place the button is
        // just leaving. The wait gives up after 300 frames.
        ASSERT_TRUE(game->RunUntil([&] { return FullyShown(*button) && start.GetBarY() == start.GetBarShownY(); }, 300));
        Tap(*button);
        ASSERT_TRUE(game->RunUntil([this] { return FullyShown(Object("SkinsMenu/Panel")); }, 120)) << "no skins menu";
        Settle();
    }
    // Dereferenced unchecked: the skins pages must exist and the id must be in the catalogue.
    engine::SceneObject& Element(const std::string& id) { return *SkinsMenuPagesManager::instance->FindElement("hole", id); }
    SkinsManager& Skins() { return *SkinsManager::instance; }
    int Gems() { return GemManager::instance->GetGemCount(); }
    std::string HoleLook() {
        engine::SceneObject* skin = game->GetWorld().Find("Hole/Skin");
        // Reads the last child, so an earlier look still listed before it is not reported. The
        // result is "Skin " plus the id, or empty when the hole has no look.
        return skin && skin->GetChildCount() > 0 ? skin->GetChild(skin->GetChildCount() - 1)->GetName() : "";
    }
    // How many pixels in a band around the hole's opening pass `test`.
    int CountAroundHole(const std::function<bool(engine::Vec3)>& test) {
        // Samples 90 directions, 4 degrees apart, at four distances from 3% to 20% outside the
        // opening: 360 points in all, which is the scale for the limits the callers use.
        const engine::Camera& camera = *engine::Camera::Main(game->GetWorld());
        const engine::Vec3 centre = HoleController::instance->GetTransform().GetPosition();
        const float radius = HoleController::instance->GetHoleRadius();
        int n = 0;
        for (int i = 0; i < 90; ++i) {
            const float angle = 6.2831853f * static_cast<float>(i) / 90.0f;
            for (float r : {1.03f, 1.08f, 1.14f, 1.2f}) {
                // The ring lies flat in the world and is projected point by point, so the samples
                // follow the hole's outline whatever the camera's angle.
                const engine::Vec3 at = centre + engine::Vec3(std::cos(angle), 0.0f, std::sin(angle)) * radius * r;
                const engine::Vec3 screen = camera.WorldToScreenPoint(at);
                n += test(ColourAt({screen.x, screen.y}));
            }
        }
        return n;
    }
};

TEST_F(SkinsMenuTest, TheBuyButtonHighlightsThePagesLockedSkinsAndTheBoughtOneIsWornWithATap) {
    // The first page costs 250, so 260 gems pay for one buy and leave 10, too few for another.
    SavePlayer(4, 260);
    ASSERT_NO_FATAL_FAILURE(StartAt(4, 260));
    EXPECT_EQ(SkinsNotificationSource::Count(), 1) << "the start menu's badge: something to buy";
    ASSERT_NO_FATAL_FAILURE(OpenSkinsMenu());
    SkinsMenuPagesManager& pages = *SkinsMenuPagesManager::instance;
    EXPECT_EQ(pages.GetPageCount(), 3);
    EXPECT_EQ(Object("SkinsMenu/Panel/Buttons/BuyButton/DarkMask/GemGroup/Text").GetComponent<engine::Text>()->text, "250");
    // Taken before the buy: nine skins on the page less the default one. Later the list serves to
    // find out which skin was bought.
    const std::vector<std::string> locked = Skins().GetLockedSkins("hole", 0);
    ASSERT_EQ(locked.size(), 8u);

    Tap(Object("SkinsMenu/Panel/Buttons/BuyButton"));
    ASSERT_TRUE(pages.IsBuyInProgress());
    EXPECT_EQ(Gems(), 10) << "charged once, at once";
    std::string bought;
    // The buy picks at random, so the bought skin is recognised as the one that was locked before
    // and no longer is.
    for (const std::string& id : locked)
        if (!Skins().FindSkin("hole", id)->locked) bought = id;
    ASSERT_FALSE(bought.empty()) << "unlocked in the same step";
    // The manager already has the skin as owned while its element still draws it locked. The two
    // agree again when the highlight ends.
    EXPECT_TRUE(Element(bought).GetComponent<SkinsMenuPageElement>()->ShowsLocked()) << "its reveal waits";

    // Taps while the highlight runs change nothing; the back key is taken but keeps the menu.
    RunSeconds(0.2f);
    Tap(Object("SkinsMenu/Panel/Buttons/BuyButton"));
    Tap(Element("default"));
    PressBack();
    EXPECT_EQ(Gems(), 10);
    EXPECT_TRUE(Ui().IsActive<SkinsMenu>());
    // Some other page element grows while the highlight passes over it.
    bool grew = false;
    // The condition runs every frame and does two jobs: it remembers whether an element has grown
    // past 1.1 and it ends the wait when the buy is over.
    game->RunUntil([&] {
        for (const std::string& id : locked) grew = grew || Element(id).GetTransform().GetLocalScale().x > 1.1f;
        return !pages.IsBuyInProgress();
    }, 60 * 5);
    EXPECT_TRUE(grew) << "the highlight ran over the page";
    // Checked again because the wait also ends when its 300 frames run out.
    EXPECT_FALSE(pages.IsBuyInProgress());
    EXPECT_TRUE(Skins().FindSkin("hole", bought)->IsNew());
    EXPECT_FALSE(Element(bought).GetComponent<SkinsMenuPageElement>()->ShowsLocked());
    EXPECT_FALSE(Object("SkinsMenu/Panel/Buttons/BuyButton").GetComponent<engine::Button>()->interactable)
        << "10 gems buy nothing";

    Settle();
    // The same tap has two meanings: on a skin not worn it puts it on and leaves the menu open, on
    // the worn one it closes the menu.
    Tap(Element(bought));
    EXPECT_EQ(Skins().GetCurrentSkin("hole")->id, bought);
    EXPECT_EQ(HoleLook(), "Skin " + bought) << "the hole wears it";
    Tap(Element(bought));  // the worn skin closes the menu
    EXPECT_FALSE(Ui().IsActive<SkinsMenu>());

    // A restart keeps it.
    ASSERT_NO_FATAL_FAILURE(StartAt(4, 10));
    // SavePlayer is not called again, so skin and gems come from what the first game saved.
    EXPECT_EQ(Skins().GetCurrentSkin("hole")->id, bought);
    EXPECT_EQ(HoleLook(), "Skin " + bought);
    EXPECT_EQ(Gems(), 10);
}

TEST_F(SkinsMenuTest, AMenuClosedOrAGameEndedDuringTheHighlightStillLeavesTheSkinOwned) {
    // Enough for two buys at 250, with 100 left over.
    SavePlayer(4, 600);
    ASSERT_NO_FATAL_FAILURE(StartAt(4, 600));
    ASSERT_NO_FATAL_FAILURE(OpenSkinsMenu());
    Tap(Object("SkinsMenu/Panel/Buttons/BuyButton"));
    ASSERT_TRUE(SkinsMenuPagesManager::instance->IsBuyInProgress());
    RunSeconds(0.3f);
    // The menu is closed from code, since the back key doesn't close it while the highlight runs.
    Ui().Invoke("HideSkinsMenu");
    game->RunFrames(2);
    EXPECT_FALSE(Ui().IsActive<SkinsMenu>());
    // One of the eight locked skins is gone and 600 - 250 = 350 gems remain, although the reveal
    // was never seen.
    EXPECT_EQ(Skins().GetLockedSkins("hole", 0).size(), 7u);
    EXPECT_EQ(Gems(), 350);
    ASSERT_NO_FATAL_FAILURE(OpenSkinsMenu());
    // The interrupted highlight must not leave its in-progress state behind, or the buy button
    // would stay dead.
    EXPECT_FALSE(SkinsMenuPagesManager::instance->IsBuyInProgress()) << "a new buy may start";

    Tap(Object("SkinsMenu/Panel/Buttons/BuyButton"));
    ASSERT_TRUE(SkinsMenuPagesManager::instance->IsBuyInProgress());
    RunSeconds(0.2f);
    // Nothing waits for a save here: the second purchase has to reach the files by the time the
    // game is destroyed.
    game.reset();  // the program ends mid-highlight
    // The second buy took the gems from 350 to 100, and the new game must load that number.
    ASSERT_NO_FATAL_FAILURE(StartAt(4, 100));
    EXPECT_EQ(Skins().GetLockedSkins("hole", 0).size(), 6u) << "both skins are owned";
    EXPECT_EQ(Gems(), 100);
    // Neither skin was worn, so both still count as new.
    EXPECT_EQ(Skins().GetNewUnplayedSkinCount(), 2);
}

TEST_F(SkinsMenuTest, APageShowsOwnedNewAndLockedSkinsAsLiveModels) {
    SavePlayer(4, 300, {"ocean", "lava", "candy"}, {"mint"}, "lava");
    ASSERT_NO_FATAL_FAILURE(StartAt(4, 300, true));
    ASSERT_NO_FATAL_FAILURE(OpenSkinsMenu());
    Snapshot("skins-menu.png");
    // Takes a point as a fraction of the element's box, so the checks don't depend on the size of
    // the screen or the page's layout.
    auto inside = [this](const std::string& id, float fx, float fy) {
        const engine::Rect rect = Element(id).GetComponent<engine::RectTransform>()->GetScreenRect();
        return ColourAt(rect.min + rect.Size() * engine::Vec2(fx, fy));
    };
    // The rims cross the middle row of their elements near the left edge of the skin's box.
    auto rimColour = [&](const std::string& id, const std::function<bool(engine::Vec3)>& test) {
        int n = 0;
        // About 40 samples along the middle row, from 10% to just under half of the width. A rim
        // is narrow, so more than 3 hits are enough to prove its colour.
        for (float fx = 0.1f; fx < 0.5f; fx += 0.01f) n += test(inside(id, fx, 0.5f));
        return n;
    };
    EXPECT_GT(rimColour("ocean", IsBlue), 3) << "an owned skin in its colours";
    EXPECT_GT(rimColour("lava", [](engine::Vec3 c) { return c.r > 200.0f && c.g > 60.0f && c.b < 90.0f; }), 3)
        << "the worn one, orange";
    const engine::Rect worn = Element("lava").GetComponent<engine::RectTransform>()->GetScreenRect();
    // Two pixels left of the box, halfway up: the outline lies outside the element, where the
    // skin's own colours can't be mistaken for it.
    EXPECT_TRUE(IsNear(ColourAt({worn.min.x - 2.0f, worn.Center().y}), engine::Vec3(77.0f, 204.0f, 97.0f), 30.0f))
        << "the worn one's green outline";
    EXPECT_TRUE(IsRed(inside("mint", 0.07f, 0.88f))) << "the new skin's NEW mark";
    EXPECT_FALSE(IsRed(inside("ocean", 0.07f, 0.88f))) << "a worn-before skin has none";
    // Tested for blue first: a locked skin must not show its colours, and the dark samples then
    // show that it is drawn at all.
    EXPECT_EQ(rimColour("gear", IsBlue), 0);
    EXPECT_GT(rimColour("gear", IsDark), 3) << "a locked skin is a dark silhouette";
    EXPECT_EQ(Object("SkinsMenu/Panel/Buttons/BuyButton/DarkMask/GemGroup/Text").GetComponent<engine::Text>()->text, "250");
}

TEST_F(SkinsMenuTest, TheHoleInPlayWearsTheSkinsChosenInTheMenu) {
    SavePlayer(4, 0, {"ocean", "lava", "meadow"});
    ASSERT_NO_FATAL_FAILURE(StartAt(4, 0, true));
    // Pairs a skin with a test for its typical colour. The same tests are used both ways: many
    // hits for the worn skin, few for the others.
    struct Look {
        const char* id;
        std::function<bool(engine::Vec3)> colour;
    };
    // Lava and meadow can't both match a pixel: lava needs red above 200 and green below 200,
    // meadow needs green at least 40 above red.
    const std::vector<Look> looks = {
        {"ocean", IsBlue},
        {"lava", [](engine::Vec3 c) { return c.r > 200.0f && c.g > 60.0f && c.g < 200.0f && c.b < 90.0f; }},
        {"meadow", [](engine::Vec3 c) { return c.g > c.r + 40.0f && c.g > c.b + 40.0f; }},
    };
    for (const Look& look : looks) {
        ASSERT_NO_FATAL_FAILURE(OpenSkinsMenu());
        // The id is a plain char pointer, so one side is made a string to compare the text. Meadow
        // is on the second page and needs a page turn first.
        if (look.id == std::string("meadow")) {
            Tap(Object("SkinsMenu/Panel/PageNavigationButtons/NextButton"));
            RunSeconds(0.6f);
        }
        Tap(Element(look.id));
        ASSERT_EQ(Skins().GetCurrentSkin("hole")->id, look.id);
        // The tap put on a skin that wasn't worn yet, so the menu is still open and has to be left
        // by its back button.
        Tap(Object("SkinsMenu/TopBar/BackButton"));
        ASSERT_TRUE(game->RunUntil([this] { return FullyShown(Object("StartMenu/SettingsButton")); }, 120));
        RunSeconds(0.5f);  // the camera is back over the level
        Snapshot(std::string("hole-") + look.id + ".png");
        // More than 40 of the 360 samples for the worn skin, fewer than 10 for each of the others:
        // the gap leaves room for shading and for objects near the hole.
        EXPECT_GT(CountAroundHole(look.colour), 40) << look.id << " around the hole";
        for (const Look& other : looks) {
            // Compares pointers, which works because both entries come from the same list: an
            // entry's id pointer equals itself.
            if (other.id != look.id) {
                EXPECT_LT(CountAroundHole(other.colour), 10) << other.id << " while wearing " << look.id;
            }
        }
    }
}

}  // namespace
}  // namespace menustest

namespace menustest {
namespace {

// --open and --bot --meta as the command line runs them.
TEST_F(SkinsMenuTest, OpenPressesTheSkinsButtonAndRefusesALockedOne) {
    SavePlayer(4, 0);
    CommandLine options;
    options.open = "skins";
    // A fixed number of frames lets Run return by itself, so its exit code can be checked.
    options.frames = 200;
    ASSERT_NO_FATAL_FAILURE(Launch(options));
    std::ostringstream out;
    EXPECT_EQ(game->Run(out), 0) << game->Error();
    EXPECT_TRUE(Ui().IsActive<SkinsMenu>());

    options.open = "challenges";  // locked until level 10
    ASSERT_NO_FATAL_FAILURE(Launch(options));
    // The refusal comes back as exit code 1, with the text for the user in Error.
    EXPECT_EQ(game->Run(out), 1);
    EXPECT_EQ(game->Error(), "--open challenges: the start menu's challenges button is locked until level 10 (the player is at level 4)");
}

TEST_F(SkinsMenuTest, TheMetaPlayerBuysAndWearsASkinAfterAWinWhenTheGemsCoverAPage) {
    // 400 gems cover one page at 250 and the rest doesn't reach a second one by itself.
    SavePlayer(4, 400);
    CommandLine options;
    options.bot = true;
    options.meta = true;
    options.levels = 2;
    // The seed fixes the random draws, so the bot's two levels play out the same way in each run.
    options.seed = 3;
    ASSERT_NO_FATAL_FAILURE(Launch(options));
    std::ostringstream out;
    ASSERT_EQ(game->Run(out), 0) << game->Error();
    // The levels and the skins' lines (the island's actions and the free spin come between levels
    // too; a skin the wheel gives is worn in its turn).
    std::vector<nlohmann::json> lines;
    bool wheelGaveASkin = false;
    std::istringstream text(out.str());
    for (std::string line; std::getline(text, line);) {
        nlohmann::json parsed = nlohmann::json::parse(line);
        // A field that is absent reads as null and compares unequal, so lines without a feature or
        // a prize pass through. This has to come before the next line, which may move the object
        // away.
        if (parsed["feature"] == "roulette" && parsed["prize"]["kind"] == "SKIN") wheelGaveASkin = true;
        // Keeps lines that are not META, and of the META lines those about skins.
        if (parsed["type"] != "META" || parsed["feature"] == "skins") lines.push_back(std::move(parsed));
    }
    // Level, purchase, level: the buy sits between the two games, and a second purchase would add
    // a fourth line.
    ASSERT_EQ(lines.size(), 3u) << out.str();
    ASSERT_EQ(lines[0]["result"], "WON");
    const nlohmann::json& meta = lines[1];
    EXPECT_EQ(meta["type"], "META");
    EXPECT_EQ(meta["feature"], "skins");
    EXPECT_EQ(meta["action"], "buy");
    EXPECT_EQ(meta["gems"], 250);
    const UnlockableSkin* bought = Skins().FindSkin("hole", meta["skin"].get<std::string>());
    ASSERT_NE(bought, nullptr);
    EXPECT_FALSE(bought->locked) << "bought";
    // A skin from the wheel may be put on after the bought one, so the worn skin is checked only
    // when the wheel gave none.
    if (!wheelGaveASkin) {
        EXPECT_EQ(Skins().GetCurrentSkin("hole")->id, bought->id) << "and worn";
    }
    EXPECT_EQ(lines[2]["result"], "WON") << "the next level is played as usual";
}

}  // namespace
}  // namespace menustest
