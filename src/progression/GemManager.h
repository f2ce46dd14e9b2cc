#pragma once
// The gem balance, the game's only currency. Grants and charges arrive as events; every change
// leaves as Events.Progression.GemCountChanged. Single gems picked up in a level are written at
// the level's end, everything else at once (gems.bin). A try left while still being played (a
// restart) takes back the gems it picked up that were not written yet.
#include <nlohmann/json.hpp>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace blockfall {

class GameSave;

class GemManager : public engine::Component {
public:
    static constexpr const char* SAVE_FILE_NAME = "gems.bin";
    static constexpr int SAVE_FILE_VERSION = 0;
    static constexpr int ADD_GEMS_PARTICLE_COUNT = 20;                  // particles the "addgems" command shows
    static constexpr engine::Vec3 ADD_GEMS_PARTICLE_ORIGIN{100.0f, 100.0f, 0.0f};  // world space

    // gems.bin after its version, in file order.
    struct SaveData {
        int gemCount = 0;

        static SaveData Read(GameSave& save);
        void Write(GameSave& save) const;
        nlohmann::ordered_json ToJson() const;
    };

    static inline GemManager* instance = nullptr;

    ~GemManager() override;

    // The loading step: loads gems.bin (the console commands come with the console).
    void Init();
    void Load();
    void Save();

    int GetGemCount() const { return gemCount; }
    int GetCurrentLevelCollectedGemCount() const { return currentLevelGemsCollected; }

    // Developer console commands of the "progression" group.
    void SetGemsCommand(int count);    // "setgems": sets the number of gems
    void AddGemsCommand(int count);    // "addgems": adds the desired amount of gems
    void SpendGemsCommand(int count);  // "spendgems": spends the desired amount of gems

    int gemCount = 0;
    int currentLevelGemsCollected = 0;

protected:
    void Awake() override;
    void Start() override;

private:
    void OnAddGems(int count);
    void OnSpendGems(int count);
    void OnLevelEnd();
    void OnGameSceneEnd();
    void RaiseGemCountChanged() const;

    // Single gems added in the try being played and not written yet: what an abandoned try takes back.
    int unsavedTryGems = 0;
};

}  // namespace blockfall
