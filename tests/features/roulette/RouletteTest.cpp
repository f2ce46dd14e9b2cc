// The roulette on a settable wall clock: its periods (ready strictly after NextTime), the segments
// won in a period, the wheel a period shows, roulette.bin, and the screen played as a player plays
// it from the start menu, drawn offscreen into PNGs under test-output/screens.
#include <cmath>
#include <fstream>

#include "engine/ui/Text.h"
#include "src/core/KRandom.h"
#include "src/core/ResourceManager.h"
#include "src/core/SystemClock.h"
#include "src/features/roulette/Roulette.h"
#include "src/features/roulette/RouletteMenu.h"
#include "src/features/roulette/RoulettePart.h"
#include "src/features/skins/SkinFactory.h"
#include "src/features/skins/SkinsManager.h"
#include "src/persistence/GameSave.h"
#include "src/services/ads/AdManager.h"
#include "src/progression/GemManager.h"
#include "src/services/notifications/NotificationManager.h"
#include "src/ui/menus/StartMenu.h"
#include "tests/ui/GameUiFixture.h"

namespace menustest {
namespace {

using namespace std::chrono_literals;

// Writes the lowest byte first, so 7 becomes 07 00 00 00. The cast to unsigned keeps the shift
// well defined for negative values too.
void PutInt(std::string& out, int value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xff));
}
void PutLong(std::string& out, int64_t value) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xff));
}

// Meant for literals that are known to parse, since the result is used without a check.
SystemClock::LocalTime At(const char* text) { return *SystemClock::ParseLocal(text); }

// roulette.bin as the game writes it: version, NextTime ticks, period count, used count, indices.
std::string RouletteFile(SystemClock::LocalTime next, int cycles, const std::vector<int>& used, int usedCount = -1) {
    // A usedCount of -1 writes the true number of indices. Zero or more is written as it stands,
    // even when it contradicts the list, which is how a damaged file is made.
    std::string bytes;
    PutInt(bytes, Roulette::SAVE_FILE_VERSION);
    PutLong(bytes, SystemClock::ToLocalTicks(next));
    PutInt(bytes, cycles);
    PutInt(bytes, usedCount >= 0 ? usedCount : static_cast<int>(used.size()));
    for (int index : used) PutInt(bytes, index);
    return bytes;
}

// Reads from memory, with no file involved. The errors are fetched after Read because they are
// gathered while the fields are read.
Roulette::SaveData ReadBytes(const std::string& bytes, std::vector<std::string>* errors = nullptr) {
    GameSave save(SaveBytes(bytes.begin(), bytes.end()), "roulette.bin");
    Roulette::SaveData data = Roulette::SaveData::Read(save);
    if (errors) *errors = save.GetReadErrors();
    return data;
}

// ---- the file and the pure rules ----------------------------------------------------------------

TEST(RouletteFileTest, RoundTripsAndAHugeUsedCountStopsAtTheDataEnd) {
    const SystemClock::LocalTime next = At("2024-05-01T18:30:15");
    const Roulette::SaveData sound = ReadBytes(RouletteFile(next, 7, {3, 5}));
    EXPECT_EQ(SystemClock::FromLocalTicks(sound.nextTime), next);
    EXPECT_EQ(sound.waitCycleCount, 7);
    EXPECT_EQ(sound.usedIndices, (std::vector<int>{3, 5}));

    std::vector<std::string> errors;
    // The count claims two billion indices but eight bytes follow, enough for two. Reading must
    // end with the data and neither trust the count nor discard the two good values.
    const Roulette::SaveData damaged = ReadBytes(RouletteFile(next, 7, {3, 5}, 2'000'000'000), &errors);
    EXPECT_EQ(damaged.usedIndices, (std::vector<int>{3, 5})) << "what the data holds is kept";
    EXPECT_EQ(damaged.waitCycleCount, 7);
    ASSERT_FALSE(errors.empty()) << "a count the data cannot hold is damage, so a good backup takes over";
}

TEST(RouletteFileTest, TheSaveDumpShowsTheLocalTime) {
    const nlohmann::ordered_json json = ReadBytes(RouletteFile(At("2024-05-01T18:30:15"), 2, {1})).ToJson();
    EXPECT_EQ(json["nextTime"], "2024-05-01T18:30:15");
    EXPECT_EQ(json["waitCycleCount"], 2);
    EXPECT_EQ(json["usedIndices"], nlohmann::ordered_json::array({1}));
}

TEST(RouletteClockTextTest, ShowsWholeDaysOnceTheWaitIsADayOrMore) {
    // The pairs stand at the borders: a negative wait shows as zero, 23:59:59 is the last text
    // without days, and one second more gives "1d 00:00:00". 72 hours and 2 minutes split into 3
    // days and 00:02:00.
    const struct {
        SystemClock::Duration wait;
        const char* text;
    } cases[] = {
        {0s, "00:00:00"},
        {-5s, "00:00:00"},
        {5h + 59min + 58s, "05:59:58"},
        {23h + 59min + 59s, "23:59:59"},
        {24h, "1d 00:00:00"},
        {25h, "1d 01:00:00"},
        {24h * 3 + 2min, "3d 00:02:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(Roulette::FormatWait(c.wait), c.text);
}

TEST(RouletteConfigTest, MoreAdSpinsThanWinnableSegmentsIsAConfigurationError) {
    RouletteConfig config = RouletteConfig::Defaults();
    EXPECT_TRUE(config.Problems().empty());
    for (size_t i = 2; i < config.prizes.size(); ++i) config.prizes[i].chance = 0;  // two segments can win
    // One free spin and one ad spin need two different segments, and two can win. With maxAdSpins
    // at 2 the period could ask for a third, which is the problem expected below.
    config.maxAdSpins = 1;
    EXPECT_TRUE(config.Problems().empty());
    config.maxAdSpins = 2;
    ASSERT_EQ(config.Problems().size(), 1u);
    // The removed prize had a chance of zero, so two segments can still win and the first problem
    // stays. The wrong number of prizes is added to it.
    config.prizes.pop_back();
    EXPECT_EQ(config.Problems().size(), 2u) << "seven prizes for eight segments";

    std::string error;
    const std::optional<RouletteConfig> shipped =
        RouletteConfig::Load(std::filesystem::path(BLOCKFALL_SOURCE_ASSETS) / "config" / RouletteConfig::FILE_NAME, error);
    ASSERT_TRUE(shipped.has_value()) << error;
    EXPECT_TRUE(shipped->Problems().empty());
}

TEST(RouletteWheelTest, ThePeriodsRestAngleIsFixedForAllMachinesAndLiesBetweenSegments) {
    // Pinned: our own generator gives these on every compiler and standard library.
    std::vector<float> angles;
    for (int cycle = 0; cycle < 6; ++cycle) angles.push_back(RouletteMenu::RestAngle(cycle));
    for (size_t i = 0; i < angles.size(); ++i) {
        // A second call must give the same angle, so the result hangs on the period number and not
        // on earlier draws.
        EXPECT_EQ(angles[i], RouletteMenu::RestAngle(static_cast<int>(i)));
        // Exact comparison is sound here, because 22.5 and the multiples of 45 used are
        // represented exactly in a float.
        EXPECT_EQ(std::fmod(angles[i] - 22.5f, 45.0f), 0.0f) << "the pointer lies between two segments";
        // A fresh generator seeded with the period number picks one of eight places: index 3 gives
        // 3 * 45 + 22.5 = 157.5 degrees.
        KRandom::Generator generator(i);
        EXPECT_EQ(angles[i], static_cast<float>(generator.Index(8)) * 45.0f + 22.5f);
    }
}

// ---- the assembled game on a settable clock -----------------------------------------------------

class RouletteTest : public GameUiFixture {
protected:
    // The game's wall clock of --now, which the test also moves on.
    ManualClock& Clock() { return dynamic_cast<ManualClock&>(SystemClock::Current()); }

    std::filesystem::path Saves() { return data.Path() / "Saves"; }
    // A player at `level` (the roulette opens at level 6).
    void SavePlayer(int level) {
        // Runs before the game has started, so the folder may not exist yet.
        std::filesystem::create_directories(Saves());
        std::string progress;
        for (int v : {0, level, 0, 3}) PutInt(progress, v);
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before the game starts.
        std::ofstream(Saves() / "progress.bin", std::ios::binary) << progress;
    }
    void SaveRoulette(const std::string& bytes) {
        std::filesystem::create_directories(Saves());
        std::ofstream(Saves() / Roulette::SAVE_FILE_NAME, std::ios::binary) << bytes;
    }
    // Save files must be written before this call, as the game loads them while starting. The
    // fixed time and seed make the periods and prizes predictable; draw is needed for tests that
    // look at pixels.
    void Start(bool draw = false) {
        CommandLine options;
        options.now = "2024-05-01T12:00:00";
        options.seed = 11;  // the same prizes every run
        if (draw) options.screenshot = (PictureFolder() / "unused.png").string();
        ASSERT_NO_FATAL_FAILURE(StartGame(options));
        WaitForInterstitialToClose();
        // The road map comes before the level, and the player taps it away.
        if (RoadMap::instance && RoadMap::instance->IsShown()) {
            const int level = LevelManager::instance->GetCommonLevelNumber();
            TapAt(RoadMap::instance->ButtonScreenPoint(level));
            ASSERT_FALSE(RoadMap::instance->IsShown());
        }
    }
    Roulette& Wheel() { return *Roulette::instance; }
    RouletteMenu& Menu() { return *RouletteMenu::instance; }
    engine::SceneObject* RouletteButton() {
        StartMenu& start = *Ui().Get<StartMenu>();
        // Data and buttons are parallel lists, so the place of the roulette type in one gives its
        // button in the other. Null means that the roulette has no button at the moment.
        for (size_t i = 0; i < start.GetBottomButtonData().size(); ++i)
            if (start.GetBottomButtonData()[i].type == StartMenu::BottomButton::ROULETTE) return start.GetBottomButtons()[i].Get();
        return nullptr;
    }
    // Taps the start menu's roulette button once the bar has slid in, and lets the screen settle.
    void OpenRoulette() {
        StartMenu& start = *Ui().Get<StartMenu>();
        ASSERT_TRUE(game->RunUntil([this] { return RouletteButton() != nullptr; }, 300))
            << "level " << LevelManager::instance->GetCommonLevelNumber() << ", "
            << Ui().Get<StartMenu>()->GetBottomButtons().size() << " buttons";
        engine::SceneObject* button = RouletteButton();
        // The button can be visible while the bar is still sliding. Tapping once the bar has
        // reached its place keeps the tap from landing where the button no longer is.
        ASSERT_TRUE(game->RunUntil([&] { return FullyShown(*button) && start.GetBarY() == start.GetBarShownY(); }, 300));
        Tap(*button);
        ASSERT_TRUE(game->RunUntil([this] { return FullyShown(Object("RouletteMenu/Roulette")); }, 120)) << "no roulette";
        Settle();
    }
    // Taps a shown button and waits for the spin it starts to pay out.
    void SpinWith(const std::string& button) {
        ASSERT_TRUE(game->RunUntil([&] { return FullyShown(Object(button)); }, 120)) << button;
        Settle();  // the button has popped up
        if (button.ends_with("ExtraSpinButton")) {
            // The extra spin is paid for by a rewarded ad, so the tap has to wait until one is
            // ready.
            ASSERT_TRUE(game->RunUntil([] { return AdManager::instance && AdManager::instance->IsRewardedAdReady(); }, 600));
        }
        Tap(Object(button));
        // The extra spin waits for its ad to be watched.
        ASSERT_TRUE(game->RunUntil([this] { return Menu().IsSpinning(); }, 600)) << button;
        // Two waits are needed, first for the start and then for the end. With this one alone the
        // helper would return at once, before the wheel had begun to turn.
        ASSERT_TRUE(game->RunUntil([this] { return !Menu().IsSpinning(); }, 60 * 7));
    }
    std::string ClockText() { return Object("RouletteMenu/Time/Text").GetComponent<engine::Text>()->text; }
    engine::Color ClockColour() { return Object("RouletteMenu/Time/Text").GetComponent<engine::Text>()->color; }
    bool Shown(const std::string& path) { return Object(path).IsActiveInHierarchy(); }
    // The start menu's badge count as a number: 1 while a free spin is ready, otherwise 0.
    int Badge() { return RouletteSource::FreeSpinReady() ? 1 : 0; }
};

TEST_F(RouletteTest, TheFirstStartIsReadyAtOnceWritesTheFileAndPlansTheNotificationAfterItsManagerLoaded) {
    SavePlayer(7);
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(Wheel().WaitCycleCount(), 0);
    EXPECT_LE(Wheel().NextTime() - At("2024-05-01T12:00:00"), 30s) << "ready from the first start";
    // The clock is put exactly on NextTime and then one millisecond past it, which pins the
    // comparison as strict.
    Clock().SetLocalTime(Wheel().NextTime());
    EXPECT_FALSE(Wheel().IsReady()) << "ready strictly after NextTime";
    Clock().Advance(1ms);
    EXPECT_TRUE(Wheel().IsReady());
    EXPECT_EQ(Badge(), 1);
    // Planned once the notification manager had its file: its load would have dropped it otherwise.
    const auto& planned = NotificationManager::instance->GetSave().notifications;
    const auto roulette = std::find_if(planned.begin(), planned.end(), [](const auto& n) { return n.contextId == "roulette"; });
    ASSERT_NE(roulette, planned.end()) << "the first start plans the free-spin notification";
    // One hour after the start at 12:00. The 30 seconds allow for the time that passes while the
    // game starts, as in the NextTime check above.
    EXPECT_LE(roulette->dateTime - At("2024-05-01T13:00:00"), 30s);
    EXPECT_GE(roulette->dateTime - At("2024-05-01T13:00:00"), 0s);
    // Destroying the game forces the pending write out, so the file can be looked for without
    // waiting.
    game.reset();  // the save writer drains at exit
    EXPECT_TRUE(std::filesystem::exists(Saves() / Roulette::SAVE_FILE_NAME)) << "the first start writes the file";
}

TEST_F(RouletteTest, FreeSpinThenTheAdSpinThenTheCountdownAndADayLaterTheFreeSpinIsBack) {
    SavePlayer(7);
    ASSERT_NO_FATAL_FAILURE(Start(true));
    // Moves the clock beyond NextTime, because a moment equal to it does not count as ready.
    Clock().Advance(1s);
    ASSERT_NO_FATAL_FAILURE(OpenRoulette());
    EXPECT_TRUE(Shown("RouletteMenu/Buttons/SpinButton"));
    EXPECT_FALSE(Shown("RouletteMenu/Buttons/ExtraSpinButton"));
    EXPECT_EQ(ClockText(), "00:00:00");
    const int gemsBefore = GemManager::instance->GetGemCount();

    ASSERT_NO_FATAL_FAILURE(SpinWith("RouletteMenu/Buttons/SpinButton"));
    ASSERT_TRUE(Menu().GetLastPrize().has_value());
    const int first = Menu().GetLastPrize()->segment;
    EXPECT_EQ(Wheel().GetUsedRewards(), std::vector<int>{first});
    EXPECT_EQ(Wheel().WaitCycleCount(), 1);
    // SpinWith returns when the wheel has stopped, about 5.5 seconds after the spin began, so
    // 21600 - 5.5 seconds are left. A timer started at the end of the spin would show the full six
    // hours.
    EXPECT_NEAR(std::chrono::duration<double>(Wheel().NextTime() - Clock().LocalNow()).count(), 6 * 3600 - 5.5, 0.2)
        << "the timer starts at the moment of the spin";
    EXPECT_EQ(Badge(), 0);
    EXPECT_TRUE(Shown("RouletteMenu/Buttons/ExtraSpinButton"));
    EXPECT_FALSE(Shown("RouletteMenu/Buttons/SpinButton"));

    Snapshot("roulette_after_free_spin.png");
    // Drawn as a wheel: the won segment greyed, another in its own colour, the clock's panel dark.
    const auto pointIn = [this](int segment, float side) {
        const engine::Vec2 wheel(Object("RouletteMenu/Roulette/Parts").GetTransform().GetPosition());
        const float radius = Object("RouletteMenu/Roulette/Parts").GetComponent<engine::RectTransform>()->GetScreenRect().Size().x * 0.5f;
        // Segments lie 45 degrees apart and turn with the wheel, with segment 0 at the top when
        // the wheel angle is 0. Angle 22.5 and segment 1 give 22.5 - 45 + 90 = 67.5 degrees. A
        // side of 12 stays within the segment's half width of 22.5.
        const float angle = glm::radians(Menu().GetWheelAngle() - 45.0f * static_cast<float>(segment) + 90.0f + side);
        return wheel + engine::Vec2(std::cos(angle), std::sin(angle)) * radius * 0.85f;  // clear of the prize
    };
    // The spread between the strongest and weakest channel: 0 for pure grey, large for a strong
    // colour, whatever the brightness.
    const auto chroma = [](const engine::Vec3& c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); };
    // Both sides of the prize: the gems flying off to the counter may cross one of them.
    const int other = (first + 4) % 8;
    // The smaller spread counts for the grey segment and the larger for the coloured one, so a gem
    // in front of one of the two points cannot spoil either check.
    const float won = std::min(chroma(ColourAt(pointIn(first, -12.0f))), chroma(ColourAt(pointIn(first, 12.0f))));
    EXPECT_LT(won, 70.0f) << "the won segment is greyed";
    const float live = std::max(chroma(ColourAt(pointIn(other, -12.0f))), chroma(ColourAt(pointIn(other, 12.0f))));
    EXPECT_GT(live, 90.0f) << "coloured segment " << other;
    EXPECT_TRUE(IsDark(ColourInside("RouletteMenu/Time", 0.05f)));
    ASSERT_NO_FATAL_FAILURE(SpinWith("RouletteMenu/Buttons/ExtraSpinButton"));
    const int second = Menu().GetLastPrize()->segment;
    EXPECT_NE(second, first) << "a segment is won once per period";
    EXPECT_EQ(Wheel().GetUsedRewardsCount(), 2);
    EXPECT_FALSE(Shown("RouletteMenu/Buttons/ExtraSpinButton")) << "one ad spin per period";
    EXPECT_FALSE(Shown("RouletteMenu/Buttons/SpinButton"));
    RunSeconds(1.2f);
    // Both spins, the ad and the short waits have taken less than a minute of the six hours, so
    // hours and minutes read 05:59. The seconds are left out because they vary.
    EXPECT_EQ(ClockText().substr(0, 5), "05:59") << "the countdown runs";
    EXPECT_TRUE(Object(std::string("RouletteMenu/Roulette/Parts/Part") + std::to_string(first) + "/UsedOverlay")
                    .IsActiveInHierarchy());
    // A segment whose prize is a skin pays no gems, so it is left out of the sum.
    int gemsWon = 0;
    for (int segment : {first, second})
        if (!Menu().GetSelectedSkinPrizes().contains(segment)) gemsWon += Wheel().Config().prizes[segment].count;
    RunSeconds(3.0f);  // the flying gems land
    EXPECT_EQ(GemManager::instance->GetGemCount(), gemsBefore + gemsWon);
    Snapshot("roulette_countdown.png");

    // A day later, with the screen still up, a new period opens.
    Clock().Advance(24h);
    // A day is well past the six-hour timer. The open screen needs a moment to notice the new
    // period and exchange its buttons.
    RunSeconds(1.5f);
    EXPECT_TRUE(Wheel().IsReady());
    // The used segments belong to one period, so the new one starts with all of them free again.
    EXPECT_EQ(Wheel().GetUsedRewardsCount(), 0);
    EXPECT_TRUE(Shown("RouletteMenu/Buttons/SpinButton"));
    EXPECT_EQ(ClockText(), "00:00:00");
}

}  // namespace
}  // namespace menustest
