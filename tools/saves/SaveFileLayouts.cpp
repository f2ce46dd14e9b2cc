/*
 * Turns a save into JSON fields, choosing the layout by file name. A table maps each known name to
 * a function that reads the save as one manager's SaveData and converts it. ReadSaveFields tries
 * the name as given, then without its backup suffix, then as a skin pack's file, and touches the
 * save only once one of these fits.
 */
#include "tools/saves/SaveFileLayouts.h"

#include <functional>
#include <map>

#include "src/features/challenges/ChallengesManager.h"
#include "src/features/chestroom/ChestRoomManager.h"
#include "src/features/roulette/Roulette.h"
#include "src/features/skins/SkinsManager.h"
#include "src/features/idle/IdleManager.h"
#include "src/progression/GemManager.h"
#include "src/progression/LevelManager.h"
#include "src/progression/OfferManager.h"
#include "src/progression/ScoreManager.h"
#include "src/services/analytics/AbTest.h"
#include "src/services/analytics/RetentionManager.h"
#include "src/services/analytics/SessionManager.h"
#include "src/services/notifications/NotificationManager.h"
#include "src/services/crosspromo/TesselAdManager.h"

namespace blockfall::tools {
namespace {

using Reader = std::function<nlohmann::ordered_json(GameSave&)>;

// Wraps one SaveData type as a Reader. The type needs a static Read taking a GameSave and a ToJson
// on its result, so supporting another save takes just an entry in the table.
template <class SaveData>
Reader Fields() {
    return [](GameSave& save) { return SaveData::Read(save).ToJson(); };
}

const std::map<std::string, Reader>& Layouts() {
    // Built on the first call and shared by later ones. Names must differ: from an initializer
    // list, a map keeps only the first entry of a repeated key.
    static const std::map<std::string, Reader> layouts = {
        {LevelManager::SAVE_FILE_NAME, Fields<LevelManager::SaveData>()},
        {GemManager::SAVE_FILE_NAME, Fields<GemManager::SaveData>()},
        {ScoreManager::SAVE_FILE_NAME, Fields<ScoreManager::SaveData>()},
        {ChallengesManager::SAVE_FILE_NAME, Fields<ChallengesManager::SaveData>()},
        {OfferManager::SAVE_FILE_NAME, Fields<OfferManager::SaveData>()},
        {AbTest::SAVE_FILE_NAME, Fields<AbTest::SaveData>()},
        {SessionManager::SAVE_FILE_NAME, Fields<SessionManager::SaveData>()},
        {RetentionManager::SAVE_FILE_NAME, Fields<RetentionManager::SaveData>()},
        // The reader tells the layouts apart by version: below 100 is a pack's legacy file.
        {SkinsManager::SAVE_FILE_NAME, Fields<SkinsManager::SaveData>()},
        {ChestRoomManager::SAVE_FILE_NAME, Fields<ChestRoomManager::SaveData>()},
        {NotificationManager::SAVE_FILE_NAME, Fields<NotificationManager::SaveData>()},
        {TesselAdManager::SAVE_FILE_NAME, Fields<TesselAdManager::SaveData>()},
        {IdleManager::SAVE_FILE_NAME, Fields<IdleManager::SaveData>()},
        {Roulette::SAVE_FILE_NAME, Fields<Roulette::SaveData>()},
    };
    return layouts;
}

}  // namespace

std::optional<nlohmann::ordered_json> ReadSaveFields(const std::string& fileName, GameSave& save) {
    const auto& layouts = Layouts();
    auto layout = layouts.find(fileName);
    // A backup has the same layout as its original, so the suffix is cut off and the rest looked
    // up again. The exact name goes first, and this runs only if it wasn't found.
    if (layout == layouts.end() && fileName.ends_with(GameSave::BACKUP_SUFFIX))
        layout = layouts.find(fileName.substr(0, fileName.size() - std::string_view(GameSave::BACKUP_SUFFIX).size()));
    // A skin pack's file of the older layout: named "skins_<pack>.bin" in the shipped catalogue.
    if (layout == layouts.end() && fileName.starts_with("skins_") && fileName.ends_with(".bin"))
        return SkinsManager::SaveData::Read(save).ToJson();
    // Empty means that no layout fits the name; it says nothing about how a read went.
    if (layout == layouts.end()) return std::nullopt;
    return layout->second(save);
}

}  // namespace blockfall::tools
