/*
 * Feeds arbitrary bytes to the game's parsers, with a table that maps each target's name to its
 * entry function. FindTarget looks a name up, and the fuzz program then calls that entry once per
 * input. A parser may refuse its input, either through the exception types caught here or through
 * a return value; an exception of another type escapes and ends the run as a finding. Parsed
 * results are discarded, since only the act of reading is under test. Inputs are handed over in
 * memory, except that Config goes through a scratch file because its loaders take a path.
 */
#include "fuzz/FuzzTargets.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioMixer.h"
#include "engine/files/ConfigFile.h"
#include "engine/files/Lzma.h"
#include "sdk/ads/AdsSdkSettings.h"
#include "sdk/analytics/AnalyticsSettings.h"
#include "sdk/gamesservice/GamesServiceSettings.h"
#include "sdk/haptics/HapticsSettings.h"
#include "sdk/launcher/Launcher.h"
#include "sdk/notifications/NotificationsSdkSettings.h"
#include "sdk/review/InAppReview.h"
#include "src/core/AppConfig.h"
#include "src/features/challenges/ChallengesManager.h"
#include "src/features/chestroom/ChestRoomConfig.h"
#include "src/features/chestroom/ChestRoomManager.h"
#include "src/features/idle/IdleConfig.h"
#include "src/features/idle/IdleManager.h"
#include "src/features/roadmap/RoadMapConfig.h"
#include "src/features/roulette/Roulette.h"
#include "src/features/roulette/RouletteConfig.h"
#include "src/features/skins/SkinsConfig.h"
#include "src/features/skins/SkinsManager.h"
#include "src/levels/LevelFormat.h"
#include "src/persistence/GameSave.h"
#include "src/persistence/Monolith.h"
#include "src/progression/GemManager.h"
#include "src/progression/LevelManager.h"
#include "src/progression/OfferManager.h"
#include "src/progression/ProgressionConfig.h"
#include "src/progression/ScoreManager.h"
#include "src/services/ads/AdPacingConfig.h"
#include "src/services/analytics/AbTest.h"
#include "src/services/analytics/AbTestConfig.h"
#include "src/services/analytics/RetentionManager.h"
#include "src/services/analytics/SessionManager.h"
#include "src/services/crosspromo/TesselAdManager.h"
#include "src/services/crosspromo/TesselConfig.h"
#include "src/services/notifications/NotificationConfig.h"
#include "src/services/notifications/NotificationManager.h"
#include "src/services/platform/SfxManagerConfig.h"
#include "src/services/social/SocialConfig.h"
#include "src/ui/CommonUiConfig.h"
#include "src/ui/hud/VerbalRewardConfig.h"
#include "tools/level/Importers.h"
#include "tools/level/LevelLayout.h"
#include "tools/level/LevelSource.h"
#include "tools/saves/SaveFileLayouts.h"

namespace blockfall::fuzz {
namespace {

using Bytes = std::span<const uint8_t>;

// Both layouts of level bytes; what a decoder refuses it refuses with LevelFormatError.
void DecodeBothLayouts(Bytes data) {
    // The try sits inside the loop so that a refusal by the common layout does not keep the bonus
    // layout from being tried.
    for (LevelType type : {LevelType::COMMON, LevelType::BONUS}) {
        try {
            // Summarise shares the try, so a LevelFormatError it throws counts as a refusal as
            // well.
            const DecodedLevel level = LevelFormat::Decode(data, type);
            (void)leveltools::Summarise(level);
        } catch (const LevelFormatError&) {
        }
    }
}

// A level file as the game reads it: an LZMA stream, then the layout of the level's type.
void LevelFile(Bytes data) {
    // Declared outside the try so that only decompression is covered by the LzmaError handler; the
    // layouts handle their own refusals.
    std::vector<uint8_t> decoded;
    try {
        decoded = engine::DecompressLzmaAlone(data);
    } catch (const engine::LzmaError&) {
        return;
    }
    // The input does not say which type of level it holds, so the unpacked bytes go through both
    // layouts.
    DecodeBothLayouts(decoded);
}

// Takes layout bytes without the LZMA wrapping, so a mutated input reaches the decoder directly
// instead of having to form a valid compressed stream first.
void LevelCommon(Bytes data) {
    try {
        (void)leveltools::Summarise(LevelFormat::DecodeCommon(data));
    } catch (const LevelFormatError&) {
    }
}

void LevelBonus(Bytes data) {
    try {
        (void)leveltools::Summarise(LevelFormat::DecodeBonus(data));
    } catch (const LevelFormatError&) {
    }
}

// What the level compiler does after an importer: group, encode, and decode back.
template <class Layout>
void EncodeAndDecode(const Layout& layout, LevelType type) {
    // Encoding and decoding share one try, since either may refuse. The run passes when both
    // finish or one throws LevelFormatError; the decoded level is not compared with the layout.
    try {
        const std::vector<uint8_t> bytes = leveltools::Encode(layout);
        (void)LevelFormat::Decode(bytes, type);
    } catch (const LevelFormatError&) {
    }
}

void LevelJson(Bytes data) {
    // The final false turns parse exceptions off: malformed text comes back as a discarded value,
    // which the next line drops.
    const nlohmann::json json = nlohmann::json::parse(data.begin(), data.end(), nullptr, false);
    if (json.is_discarded()) return;
    // Only SourceError counts as a refusal. JSON of the wrong shape has to surface as that type,
    // because nlohmann's own exceptions, such as type_error, would escape and end the run.
    try {
        // An empty type compares unequal to BONUS, so a source without one takes the common
        // branch, where value_or supplies COMMON.
        const std::optional<LevelType> type = leveltools::SourceLevelType(json);
        if (type == LevelType::BONUS)
            EncodeAndDecode(leveltools::ParseBonusSource(json), LevelType::BONUS);
        else
            EncodeAndDecode(leveltools::ParseCommonSource(json), type.value_or(LevelType::COMMON));
    } catch (const leveltools::SourceError&) {
    }
}

void LevelVox(Bytes data) {
    // The importer refuses with ImportError, while the LevelFormatError handler is there for the
    // grouping step; EncodeAndDecode already catches its own.
    try {
        const leveltools::Imported imported = leveltools::ImportVox(data, {2, 3});
        EncodeAndDecode(leveltools::GroupCommon(imported.level), LevelType::COMMON);
    } catch (const leveltools::ImportError&) {
    } catch (const LevelFormatError&) {
    }
}

void LevelPng(Bytes data) {
    // Built once, since the entry runs for a great many inputs, and fixed so that the outcome
    // depends on the input bytes alone.
    static const std::vector<engine::Vec3> palette = {
        {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f}};
    try {
        const leveltools::Imported imported = leveltools::ImportPng(data, palette, 1);
        EncodeAndDecode(leveltools::GroupBonus(imported.level), LevelType::BONUS);
    } catch (const leveltools::ImportError&) {
    } catch (const LevelFormatError&) {
    }
}

// A save file read by its module's own reader, from memory.
void SaveFile(const char* fileName, Bytes data) {
    // The file name is the target's, not the input's, and it goes to both the save and the reader.
    // Nothing is caught here, so the reader has to cope with damaged bytes without letting an
    // exception out.
    GameSave save(SaveBytes(data.begin(), data.end()), fileName);
    (void)tools::ReadSaveFields(fileName, save);
}

// The cloud copy: the monolith is unpacked whole or refused, and every file it holds is then read
// by its own module's reader, as adopting the copy does.
void SaveMonolith(Bytes data) {
    std::string error;
    const std::optional<Monolith::Entries> entries = Monolith::Unpack(SaveBytes(data.begin(), data.end()), error);
    if (!entries) return;
    for (const Monolith::Entry& entry : *entries) {
        // Here the name comes out of the input itself, so ReadSaveFields can be given any name
        // that Unpack lets through, not just those in the table below.
        GameSave save(entry.data, entry.name);
        (void)tools::ReadSaveFields(entry.name, save);
    }
}

// A 200 body of the cross-promotion's configuration server, checked against the shipped defaults.
void CrossPromoResponse(Bytes data) {
    // Const and built once, so it serves as the same baseline for every response.
    static const TesselConfig config;
    std::string error;
    (void)config.ParseResponse(std::string(data.begin(), data.end()), error);
}

// The configuration readers take a file: the input is written to one of this process's own.
std::filesystem::path ConfigScratchFile() {
    // Worked out on the first call and then reused. The process id keeps fuzzers running side by
    // side from overwriting each other's input: process 4321 uses blockfall-fuzz-config-4321.json.
    // Without a temporary directory the file goes into the current one.
    static const std::filesystem::path file = [] {
        std::error_code ec;
        std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
        if (ec) folder = ".";
        return folder / ("blockfall-fuzz-config-" + std::to_string(getpid()) + ".json");
    }();
    return file;
}

template <class Config>
void LoadConfig(const std::filesystem::path& file) {
    // A fresh string per load, so no class sees the message left by the one before.
    std::string error;
    (void)Config::Load(file, error);
}

// The same bytes through the engine's reader and every configuration class listed here.
void Config(Bytes data) {
    const std::filesystem::path file = ConfigScratchFile();
    {
        // The enclosing braces close the stream, and so flush it, before a loader opens the file.
        // Truncation drops the previous input: 10 bytes written after 50 leave a file of 10.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }
    std::string error;
    (void)engine::ConfigFile::LoadObject(file, error);
    // Each loader opens the same file anew, so JSON that suits one class reaches the others as
    // unexpected content. A new configuration class is fuzzed only once it has a line here.
    LoadConfig<AppConfig>(file);
    LoadConfig<ProgressionConfig>(file);
    LoadConfig<SkinsConfig>(file);
    LoadConfig<RoadMapConfig>(file);
    LoadConfig<NotificationConfig>(file);
    LoadConfig<VerbalRewardConfig>(file);
    LoadConfig<CommonUiConfig>(file);
    LoadConfig<AbTestConfig>(file);
    LoadConfig<SocialConfig>(file);
    LoadConfig<sdk::ads::AdsSdkSettings>(file);
    LoadConfig<sdk::AnalyticsSettings>(file);
    LoadConfig<sdk::HapticsSettings>(file);
    LoadConfig<engine::AudioMixer>(file);
    LoadConfig<ChestRoomConfig>(file);
    LoadConfig<IdleConfig>(file);
    LoadConfig<RouletteConfig>(file);
    LoadConfig<AdPacingConfig>(file);
    LoadConfig<TesselConfig>(file);
    LoadConfig<sdk::gamesservice::GamesServiceSettings>(file);
    LoadConfig<sdk::notifications::NotificationsSdkSettings>(file);
    LoadConfig<sdk::LauncherSettings>(file);
    LoadConfig<sdk::InAppReviewSettings>(file);
    (void)SfxManagerConfig::Load(file, error);
}

// One line per target: the build makes a fuzz program for every line (fuzz/CMakeLists.txt reads the
// names from here), its seeds are fuzz/corpus/<name>/ and its crash inputs fuzz/regressions/<name>/.
const std::array TARGETS = {
    Target{"level_file", LevelFile},
    Target{"level_common", LevelCommon},
    Target{"level_bonus", LevelBonus},
    Target{"level_json", LevelJson},
    Target{"level_vox", LevelVox},
    Target{"level_png", LevelPng},
    Target{"config", Config},
    Target{"save_progress", [](Bytes d) { SaveFile(LevelManager::SAVE_FILE_NAME, d); }},
    Target{"save_gems", [](Bytes d) { SaveFile(GemManager::SAVE_FILE_NAME, d); }},
    Target{"save_score", [](Bytes d) { SaveFile(ScoreManager::SAVE_FILE_NAME, d); }},
    Target{"save_offers", [](Bytes d) { SaveFile(OfferManager::SAVE_FILE_NAME, d); }},
    Target{"save_session", [](Bytes d) { SaveFile(SessionManager::SAVE_FILE_NAME, d); }},
    Target{"save_retention", [](Bytes d) { SaveFile(RetentionManager::SAVE_FILE_NAME, d); }},
    Target{"save_abtest", [](Bytes d) { SaveFile(AbTest::SAVE_FILE_NAME, d); }},
    Target{"save_challenges", [](Bytes d) { SaveFile(ChallengesManager::SAVE_FILE_NAME, d); }},
    Target{"save_skins", [](Bytes d) { SaveFile(SkinsManager::SAVE_FILE_NAME, d); }},
    Target{"save_notifications", [](Bytes d) { SaveFile(NotificationManager::SAVE_FILE_NAME, d); }},
    Target{"save_chestroom", [](Bytes d) { SaveFile(ChestRoomManager::SAVE_FILE_NAME, d); }},
    Target{"save_roulette", [](Bytes d) { SaveFile(Roulette::SAVE_FILE_NAME, d); }},
    Target{"save_idle", [](Bytes d) { SaveFile(IdleManager::SAVE_FILE_NAME, d); }},
    Target{"save_tessel", [](Bytes d) { SaveFile(TesselAdManager::SAVE_FILE_NAME, d); }},
    Target{"save_monolith", SaveMonolith},
    Target{"crosspromo_response", CrossPromoResponse},
};

}  // namespace

// The span views a static table, so it stays valid for the rest of the program.
std::span<const Target> Targets() { return TARGETS; }

// Matches the whole name exactly: "level" does not find "level_file". The pointer leads into
// TARGETS, so a caller may keep it, as Chosen does, and must not free it.
const Target* FindTarget(std::string_view name) {
    for (const Target& target : TARGETS)
        if (target.name == name) return &target;
    // An unknown name gives null, on which Chosen prints the name and aborts before any input is
    // run.
    return nullptr;
}

}  // namespace blockfall::fuzz
