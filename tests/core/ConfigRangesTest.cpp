// Every number of a configuration file has a range: a value outside it (or one no field type can
// hold, such as 1e300) refuses the file with an error naming the file and the field, and the
// shipped files all lie inside their ranges.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/audio/AudioMixer.h"
#include "engine/core/Log.h"
#include "sdk/ads/AdsSdkSettings.h"
#include "sdk/analytics/AnalyticsSettings.h"
#include "sdk/gamesservice/GamesServiceSettings.h"
#include "sdk/haptics/HapticsSettings.h"
#include "sdk/notifications/NotificationsSdkSettings.h"
#include "src/core/AppConfig.h"
#include "src/features/chestroom/ChestRoomConfig.h"
#include "src/features/roadmap/RoadMapConfig.h"
#include "src/features/roulette/RouletteConfig.h"
#include "src/features/skins/SkinsConfig.h"
#include "src/gameplay/BlockMaterialManager.h"
#include "src/services/ads/AdPacingConfig.h"
#include "src/services/analytics/AbTestConfig.h"
#include "src/services/crosspromo/TesselConfig.h"
#include "src/services/notifications/NotificationConfig.h"
#include "src/services/platform/SfxConfig.h"
#include "src/ui/CommonUiConfig.h"
#include "src/ui/hud/VerbalRewardConfig.h"
#include "tests/TestSupport.h"

using namespace blockfall;

namespace {

namespace fs = std::filesystem;

using Loader = std::function<bool(const fs::path&, std::string&)>;

// Adapts a class whose static Load gives an optional to the common Loader signature. The loaded
// object is dropped at once: has_value() keeps only whether the file was accepted, and the reason
// for a refusal comes back through error.
template <class Config>
Loader LoaderOf() {
    return [](const fs::path& file, std::string& error) { return Config::Load(file, error).has_value(); };
}

// One row of the table that both table-driven tests share: the first runs each row on its shipped
// file, the second finds a row by file name and runs its loader on a temporary file.
struct Loadable {
    const char* file;  // the shipped file of assets/config
    // Returns true when the file is accepted. On a refusal the tests expect the reason in the
    // string argument.
    Loader load;
};

// The classes and their shipped files; the block palettes have no Load of their own and are checked
// through the material manager's log below.
const Loadable LOADABLES[] = {
    {"AppConfig.json", LoaderOf<AppConfig>()},
    {"CommonUiConfig.json", LoaderOf<CommonUiConfig>()},
    {"VerbalRewards.json", LoaderOf<VerbalRewardConfig>()},
    {"NotificationConfig.json", LoaderOf<NotificationConfig>()},
    {"AbTestConfig.json", LoaderOf<AbTestConfig>()},
    {"SkinsConfig.json", LoaderOf<SkinsConfig>()},
    {"RoadMapConfig.json", LoaderOf<RoadMapConfig>()},
    {"ChestRoomConfig.json", LoaderOf<ChestRoomConfig>()},
    {"RouletteConfig.json", LoaderOf<RouletteConfig>()},
    {"AdPacing.json", LoaderOf<AdPacingConfig>()},
    {"TesselConfig.json", LoaderOf<TesselConfig>()},
    {"DefaultSfxConfig.json",
     [](const fs::path& file, std::string& error) {
         // SfxConfig needs the assets directory as well as the file, and its result is compared
         // with nullptr, so LoaderOf does not fit. The assets directory stays the shipped one even
         // when the file itself is a temporary one.
         return SfxConfig::Load(file, BLOCKFALL_SOURCE_ASSETS, error) != nullptr;
     }},
    {"AudioMixer.json", LoaderOf<engine::AudioMixer>()},
    {"HapticsSettings.json", LoaderOf<sdk::HapticsSettings>()},
    {"AnalyticsSettings.json", LoaderOf<sdk::AnalyticsSettings>()},
    {"AdsSdk.json", LoaderOf<sdk::ads::AdsSdkSettings>()},
    {"GamesService.json", LoaderOf<sdk::gamesservice::GamesServiceSettings>()},
    {"NotificationsSdk.json", LoaderOf<sdk::notifications::NotificationsSdkSettings>()},
};

// Finds the loader by the exact shipped file name. The result is a reference into LOADABLES, which
// lives as long as the program, so the caller may keep it without copying the function.
const Loader& LoaderFor(const std::string& file) {
    // loadable.file is a plain C string, but file is a std::string, so the comparison is by
    // content and not by address.
    for (const Loadable& loadable : LOADABLES)
        if (file == loadable.file) return loadable.load;
    // Static because the function returns a reference, and a local object would be gone by then.
    // The function in it is empty, so calling it throws std::bad_function_call; the failure
    // recorded below tells which name was missing from the table.
    static const Loader none;
    ADD_FAILURE() << "no loader for " << file;
    return none;
}

// Guards the other side of the ranges: a limit drawn too tight would refuse a file the game ships
// with. A new row in LOADABLES is covered here without further code.
TEST(ConfigRangesTest, TheShippedFilesLieInsideTheirRanges) {
    for (const Loadable& loadable : LOADABLES) {
        std::string error;
        // The loader's own error is printed on failure, so the output shows the refused field.
        // EXPECT lets the remaining files be checked as well.
        EXPECT_TRUE(loadable.load(fs::path(BLOCKFALL_SOURCE_ASSETS) / "config" / loadable.file, error)) << error;
    }
}

// Writes each JSON text under its shipped name in a temporary directory, loads it with the
// matching class, and checks three things: the refusal, the file's path in the error, and the
// expected part of the message.
TEST(ConfigRangesTest, ANumberOutsideItsRangeNamesTheFileAndTheField) {
    struct Case {
        const char* file;
        const char* json;
        const char* expected;  // part of the error after the file's name
    };
    // Huge values such as 1e300 fit a double but no integer or float field. 4294967297 is 2^32 +
    // 1: cut down to 32 bits it would become 1 and look valid, so those rows need the check to
    // come before the narrowing. Values such as -1, -3 or 0 fit their type and are refused by the
    // range alone. A shorter expected text, such as prices[1], leaves the path before it open.
    const Case cases[] = {
        // The ease: times run 0..1, values and slopes stay far from inf.
        {"AppConfig.json", R"({"elasticEase": [{"time": 0, "value": 0}, {"time": 1e300, "value": 1}]})",
         "field \"elasticEase[1].time\": must be a number from 0 to 1, not 1e+300"},
        {"AppConfig.json", R"({"elasticEase": [{"time": 0, "value": 1e30}]})", "field \"elasticEase[0].value\""},
        {"AppConfig.json", R"({"elasticEase": [{"time": 0, "value": 0, "outTangent": -1e9}]})",
         "field \"elasticEase[0].outTangent\""},
        {"AppConfig.json", R"({"transitionColor": [0.5, 0.5, 2, 1]})", "field \"transitionColor[2]\""},
        {"AppConfig.json", R"({"maxPlayAreaAspect": 1e300})", "field \"maxPlayAreaAspect\""},
        {"AppConfig.json", R"({"crossPromotionLevelIncrement": -1})", "field \"crossPromotionLevelIncrement\""},
        {"CommonUiConfig.json", R"({"startMenuMinLevel": 2147483647})", "field \"startMenuMinLevel\""},
        {"CommonUiConfig.json", R"({"startMenuBottomButtons": [{"type": "SKINS", "lockLevel": -3}]})",
         "field \"startMenuBottomButtons[0].lockLevel\""},
        {"VerbalRewards.json", R"({"quickRun": {"maxGapSeconds": 1e300}})", "field \"quickRun.maxGapSeconds\""},
        {"VerbalRewards.json", R"({"quickRun": {"steps": [{"swallowed": 4294967297, "tier": 1}]}})",
         "field \"quickRun.steps[0].swallowed\""},
        {"VerbalRewards.json", R"({"lastBlockTier": 4294967297})", "field \"lastBlockTier\""},
        {"NotificationConfig.json", R"({"levelThresholds": [5, 1e300]})", "field \"levelThresholds[1]\""},
        {"AbTestConfig.json", R"({"test1": {"key": "k", "values": [{"variant": "a", "probability": 2147483647, "id": 1}]}})",
         "field \"test1.values[0].probability\""},
        {"AbTestConfig.json", R"({"test2": {"key": "k", "overrideIndex": 1e300}})", "field \"test2.overrideIndex\""},
        {"SkinsConfig.json", R"({"skinPacks": [{"id": "p", "prices": [100, -5]}]})", "prices[1]\""},
        {"SkinsConfig.json", R"({"skinPacks": [{"id": "p", "menuRotation": [0, 1e300, 0]}]})", "menuRotation[1]\""},
        {"RoadMapConfig.json", R"({"backgroundMaterials": [{"material": "m", "brightness": 1e300}]})",
         "field \"backgroundMaterials[0].brightness\""},
        {"ChestRoomConfig.json", R"({"rewards": [{"coefficient": 1e300}]})", "field \"rewards[0].coefficient\""},
        {"ChestRoomConfig.json", R"({"rewards": [], "keyProbabilities": [0.5, 3]})", "field \"keyProbabilities[1]\""},
        {"ChestRoomConfig.json", R"({"rewards": [], "startProbabilityIndex": 1e300})", "field \"startProbabilityIndex\""},
        {"RouletteConfig.json", R"({"waitHours": 1e300})", "field \"waitHours\""},
        {"RouletteConfig.json", R"({"prizes": [{"type": "GEM", "chance": 2147483647, "count": 1}]})",
         "field \"prizes[0].chance\""},
        {"AdPacing.json", R"({"interstitialIntervalSeconds": 1e300})", "field \"interstitialIntervalSeconds\""},
        {"AdPacing.json", R"({"firstInterstitialAfterLevel": 1e300})", "field \"firstInterstitialAfterLevel\""},
        {"TesselConfig.json", R"({"requestTimeout": 1e300})", "field \"requestTimeout\""},
        {"TesselConfig.json", R"({"maxVideoBytes": 0})", "field \"maxVideoBytes\""},
        {"DefaultSfxConfig.json", R"({"id": "default", "soundEffects": [{"id": "click", "volume": 1e300}]})", "volume\""},
        {"AudioMixer.json", R"({"groups": [{"name": "Master", "volume": 1e300}]})", "volume\": must be decibels"},
        {"HapticsSettings.json", R"({"platformVersion": 1e300})", "field \"platformVersion\""},
        {"AnalyticsSettings.json", R"({"remoteConfigDelaySeconds": 1e300})", "field \"remoteConfigDelaySeconds\""},
        {"AdsSdk.json", R"({"initLatencySeconds": 1e30})", "field \"initLatencySeconds\""},
        {"AdsSdk.json", R"({"headlessCloseFrames": 1e300})", "field \"headlessCloseFrames\""},
        {"GamesService.json", R"({"answerLatencySeconds": 1e30})", "field \"answerLatencySeconds\""},
        {"NotificationsSdk.json", R"({"testNotificationSeconds": 1e300})", "field \"testNotificationSeconds\""},
    };
    // One directory serves all cases and must outlive the loop, since each case writes its file
    // there.
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        const fs::path file = dir.Path() / c.file;
        // Several cases share a file name, so trunc replaces the previous text. The stream is a
        // temporary: it is flushed and closed at the end of this statement, before the loader
        // opens the file.
        std::ofstream(file, std::ios::trunc) << c.json;
        // A fresh string for each case, so that the text of an earlier refusal cannot satisfy the
        // checks below.
        std::string error;
        EXPECT_FALSE(LoaderFor(c.file)(file, error)) << c.file << " accepted " << c.json;
        // The full path is searched for, not just the file name. If a loader refuses but leaves
        // error empty, this check and the next one fail.
        EXPECT_NE(error.find(file.string()), std::string::npos) << c.json << " gave: " << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.json << " gave: " << error;
    }
}

// The palettes are read by the material manager, which keeps its colours on a bad file.
TEST(ConfigRangesTest, ABlockPaletteOutsideZeroToOneKeepsTheDefaultColours) {
    testsupport::TempDir dir;
    const fs::path file = dir.Path() / "BlockPalettes.json";
    // The first group is valid and the second is not. A manager that applied each group as it read
    // it would already have taken "normal" when it met 1e300 in "lethal", which is what the last
    // check looks for.
    std::ofstream(file) << R"({"normal": [[0.5, 0.5, 0.5]], "lethal": [[1e300, 0, 0]], "bonus": []})";
    // Must exist before LoadPalettes runs, because the error is reported through the log and not
    // returned to the caller.
    engine::LogCapture log;
    BlockMaterialManager materials;
    materials.LoadPalettes(file);
    bool named = false;
    // Both parts have to stand in the same message; the path in one error and the field in another
    // would not count. Other errors in the log do no harm.
    for (const std::string& message : log.Messages(engine::LogLevel::Error))
        named = named || (message.find(file.string()) != std::string::npos &&
                          message.find("field \"lethal[0][0]\": must be a number from 0 to 1") != std::string::npos);
    EXPECT_TRUE(named) << "no error naming the file and the field";
    // The manager is new and has loaded nothing else, so a null material shows that the valid
    // "normal" group was not applied either: the palettes are replaced as a whole or not at all.
    EXPECT_EQ(materials.GetNormalBlockMaterial(), nullptr) << "the palettes were half replaced";
}

}  // namespace
