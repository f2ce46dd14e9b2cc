/*
 * Holds one level's decompressed bytes between two separate steps: a LoadLevel event fills them
 * from the level file, and a later BuildCurrentLevel decodes them into scene objects. The type and
 * number of the last event are kept beside the bytes; the type picks the decoding layout, and both
 * go into the error lines. Building only reads the bytes, so the same level can be built again
 * without touching the file.
 */
#include "src/levels/LevelGenerator.h"

#include "engine/core/Log.h"
#include "engine/files/Lzma.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "src/core/EventManager.h"
#include "src/core/Singleton.h"
#include "src/levels/LevelController.h"
#include "src/levels/LevelFormat.h"
#include "src/levels/LevelUtils.h"
#include "src/persistence/KFile.h"
#include "src/progression/ChallengeSource.h"
#include "src/progression/LevelManager.h"

namespace blockfall {

LevelGenerator::~LevelGenerator() { Singleton::ClearInstance(this); }

void LevelGenerator::Awake() { Singleton::SetInstance(this); }

void LevelGenerator::Start() {
    // With no EventManager at this point no listener is added, and levels then load only through
    // direct calls.
    if (EventManager* events = EventManager::instance)
        events->AddListener<Events::Progression::LoadLevel>(
            this, [this](const Events::Progression::LoadLevel& data) { OnLoadLevel(data); });
}

std::optional<std::string> LevelGenerator::GetSerializedLevelAddress(int type, int levelNumber) {
    return LevelFormat::GetSerializedLevelAddress(type, levelNumber);
}

std::string LevelGenerator::FormatLevelNumber(int levelNumber) { return LevelFormat::FormatLevelNumber(levelNumber); }

void LevelGenerator::OnLoadLevel(const Events::Progression::LoadLevel& data) {
    // LoadLevelData does not set these two members itself. They must describe the bytes it loads,
    // because building takes the layout from the type.
    loadedLevelType = static_cast<int>(data.levelType);
    loadedLevelNumber = data.levelNumber;
    LoadLevelData(loadedLevelType, loadedLevelNumber);
}

bool LevelGenerator::LoadLevelData(int type, int levelNumber) {
    // Whatever happens below, the previous level's bytes must not be built under the new level's name.
    loadedLevelData.clear();
    const std::optional<std::string> address = GetSerializedLevelAddress(type, levelNumber);
    if (!address) {
        engine::Log::Error("No level file for level type " + std::to_string(type) + ", number " +
                               std::to_string(levelNumber),
                           ToString());
        return false;
    }
    const std::optional<KFile::Bytes> file = KFile::ReadStreamingAsset(*address);
    if (!file) {
        engine::Log::Error("Level file \"" + *address + "\" cannot be read (" + KFile::GetStreamingDataPath(*address) +
                               ")",
                           ToString());
        return false;
    }
    try {
        loadedLevelData = engine::DecompressLzmaAlone(*file);
    } catch (const engine::LzmaError& error) {
        engine::Log::Error("Level file \"" + *address + "\" cannot be decompressed: " + error.what(), ToString());
        loadedLevelData.clear();
        return false;
    }
    return true;
}

std::string LevelGenerator::LoadedAddress() const {
    // The fallback text covers types that have no address: before the first event it reads "level
    // type -1, number -1".
    return GetSerializedLevelAddress(loadedLevelType, loadedLevelNumber)
        .value_or("level type " + std::to_string(loadedLevelType) + ", number " + std::to_string(loadedLevelNumber));
}

engine::SceneObject* LevelGenerator::BuildCurrentLevelInternal() {
    // Empty before the first load, after a failed one, and when a file decompresses to nothing.
    if (loadedLevelData.empty()) {
        engine::Log::Error("No level data for \"" + LoadedAddress() + "\"; nothing to build", ToString());
        return nullptr;
    }
    try {
        // May also give nullptr without throwing, for a bad type or a missing pool; LevelUtils has
        // logged that already, and the callers just pass it on.
        return LevelUtils::Deserialize(GetWorld(), loadedLevelData, loadedLevelType);
    } catch (const LevelFormatError& error) {
        engine::Log::Error("Level file \"" + LoadedAddress() + "\" cannot be decoded: " + error.what(), ToString());
        return nullptr;
    }
}

engine::SceneObject* LevelGenerator::BuildCurrentLevel(engine::SceneObject* parent) {
    engine::SceneObject* root = BuildCurrentLevelInternal();
    if (!root) return nullptr;
    const LevelController* controller = root->GetComponent<LevelController>();
    const float defaultYRotation = controller ? controller->defaultYRotation : 0.0f;
    engine::Transform& transform = root->GetTransform();
    transform.SetPosition(engine::Vec3(0.0f));
    // Both turns add up about the vertical axis: 22.5 for the playthrough and a default of 90 give
    // 112.5 degrees.
    transform.SetEulerAngles({0.0f, GetLevelRotation() + defaultYRotation, 0.0f});
    root->SetParent(parent, true);
    // Last: no block wakes up before the level stands where it will be played.
    root->SetActive(true);
    return root;
}

float LevelGenerator::GetLevelRotation() const {
    // A challenge overrides the playthrough, whatever its index.
    if (ChallengeSource::IsChallengeActive()) return CHALLENGE_LEVEL_ROTATION;
    const int playthrough = LevelManager::instance ? LevelManager::instance->GetPlaythroughIndex() : 0;
    // In C++ the remainder keeps the sign of the index, so 3 is added to keep the slot within the
    // array: 4 gives slot 1, and -1 gives -1, then 2, then slot 2.
    const int slot = ((playthrough % 3) + 3) % 3;
    return PLAYTHROUGH_LEVEL_ROTATIONS[slot];
}

}  // namespace blockfall
