/*
 * Applies gem grants and charges to a balance that is clamped to the int range, then saves and
 * announces it. Start registers the console commands, loads the balance through the loading queue
 * or at once, and subscribes to the events. Beside the balance, one counter tracks the single gems
 * of the current level and another those not yet written, which Save clears. The console commands
 * raise the same grant and charge events as the game, so they pass through the same handlers.
 */
#include "src/progression/GemManager.h"

#include "src/devtools/DebugConsole.h"
#if BLOCKFALL_DEVTOOLS
#include "src/devtools/DebugShortcuts.h"
#endif

#include <algorithm>
#include <climits>
#include <cstdint>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "src/core/EventManager.h"
#include "src/core/MessageManager.h"
#include "src/core/ResourceManager.h"
#include "src/core/Singleton.h"
#include "src/persistence/GameSave.h"

namespace blockfall {

GemManager::SaveData GemManager::SaveData::Read(GameSave& save) { return {save.ReadInt(0)}; }

void GemManager::SaveData::Write(GameSave& save) const { save.WriteInt(gemCount); }

nlohmann::ordered_json GemManager::SaveData::ToJson() const { return {{"gemCount", gemCount}}; }

GemManager::~GemManager() { Singleton::ClearInstance(this); }

void GemManager::Awake() { Singleton::SetInstance(this); }

void GemManager::Start() {
    // The commands and the queued loading step look the manager up when they run and do nothing if
    // it is gone.
    engine::Handle<GemManager> self(this);
    auto with = [self](void (GemManager::*call)(int)) {
        return DebugConsole::IntArgument([self, call](int count) {
            if (GemManager* manager = self.Get()) (manager->*call)(count);
        });
    };
    DebugConsole::AddCommand("setgems", "Sets the number of gems", with(&GemManager::SetGemsCommand), "progression");
    DebugConsole::AddCommand("addgems", "Adds the desired amount of gems", with(&GemManager::AddGemsCommand), "progression");
    DebugConsole::AddCommand("spendgems", "Spends the desired amount of gems", with(&GemManager::SpendGemsCommand),
                             "progression");
#if BLOCKFALL_DEVTOOLS
    DebugShortcuts::Add(engine::Key::G, "addgems 1000", "spendgems 1000");
#endif
    if (ResourceManager::instance)
        ResourceManager::instance->AddToLoadingQueue([self] {
            if (GemManager* manager = self.Get()) manager->Init();
        }, "GemManager");
    else
        Init();
    if (EventManager* events = EventManager::instance) {
        using namespace Events::Progression;
        events->AddListener<AddGems>(this, [this](const AddGems& e) { OnAddGems(e.count); });
        events->AddListener<SpendGems>(this, [this](const SpendGems& e) { OnSpendGems(e.count); });
        // Fully qualified because plain Start would name this class's own method.
        events->AddListener<Events::Progression::Start>(this, [this] {
            currentLevelGemsCollected = 0;
            unsavedTryGems = 0;
        });
        events->AddListener<Win>(this, [this] { OnLevelEnd(); });
        events->AddListener<Fail>(this, [this] { OnLevelEnd(); });
        events->AddListener<Events::Core::End>(this, [this] { OnGameSceneEnd(); });
        events->AddListener<Events::DataStorage::CloudSaveLoaded>(this, [this] { Load(); });
    }
}

void GemManager::Init() { Load(); }

void GemManager::Load() {
    // With no file yet, an empty balance is written at once so that later loads find one.
    if (!GameSave::Exists(SAVE_FILE_NAME)) {
        gemCount = 0;
        Save();
        return;
    }
    gemCount = GameSave::LoadFields(SAVE_FILE_NAME, SaveData::Read).gemCount;
    unsavedTryGems = 0;  // the file's balance replaces whatever was picked up
}

void GemManager::Save() {
    GameSave save(GameSave::Type::WRITE, SAVE_FILE_VERSION);
    SaveData{gemCount}.Write(save);
    save.Save(SAVE_FILE_NAME);
    // Written gems belong to the balance for good: a later restart of the try leaves them there.
    unsavedTryGems = 0;
}

namespace {

// The balance saturates instead of wrapping round.
int ClampedSum(int a, int64_t b) {
    // Adds in 64 bits before clamping: INT_MAX plus 5 stays INT_MAX instead of overflowing.
    return static_cast<int>(std::clamp<int64_t>(int64_t{a} + b, INT_MIN, INT_MAX));
}

// INT_MIN has no positive counterpart in an int, so it maps to INT_MAX.
int Magnitude(int value) { return value == INT_MIN ? INT_MAX : (value < 0 ? -value : value); }

}  // namespace

void GemManager::OnAddGems(int count) {
    if (count <= 0) {
        engine::Log::Error("GemManager: refused to add " + std::to_string(count) + " gems; a grant is 1 or more");
        return;
    }
    // Kept because the clamped sum may add less than count.
    const int before = gemCount;
    gemCount = ClampedSum(gemCount, count);
    // The size of the grant decides: 1 counts as a pickup, 2 or more is saved at once. That save
    // also writes pending pickups, so after three single gems and a grant of 50 a restart takes
    // nothing back.
    if (count >= 2) {
        Save();
    } else {
        // A gem picked up in the level: written when the level ends.
        ++currentLevelGemsCollected;
        unsavedTryGems += gemCount - before;  // nothing to take back when the balance was full
    }
    RaiseGemCountChanged();
}

void GemManager::OnSpendGems(int count) {
    if (count < 0) {
        engine::Log::Error("GemManager: refused to spend " + std::to_string(count) + " gems; a charge is 0 or more");
        return;
    }
    // A charge above the balance is dropped whole, with no save and no event.
    if (gemCount < count) return;
    gemCount = ClampedSum(gemCount, -int64_t{count});
    Save();
    RaiseGemCountChanged();
}

void GemManager::OnLevelEnd() {
    Save();
    RaiseGemCountChanged();
}

void GemManager::OnGameSceneEnd() {
    // A new level is starting while this one is still being played (the in-level restart): the
    // try is abandoned and its gems go back into the rebuilt level, so they leave the balance.
    // gems.bin never held them; what a win or a fail wrote stays.
    const bool abandoned = MessageManager::instance && MessageManager::instance->AskBoolIfAnswered("IsPlaying", false);
    // After a win or a fail the counter is already 0, because OnLevelEnd has saved.
    if (!abandoned || unsavedTryGems == 0) return;
    // With 100 gems on file and 3 picked up since, the balance drops from 103 to 100. It matches
    // the file again, so no save is needed.
    gemCount = ClampedSum(gemCount, -int64_t{unsavedTryGems});
    currentLevelGemsCollected = std::max(currentLevelGemsCollected - unsavedTryGems, 0);
    unsavedTryGems = 0;
    RaiseGemCountChanged();
}

void GemManager::RaiseGemCountChanged() const {
    if (EventManager::instance) EventManager::instance->Call(Events::Progression::GemCountChanged(gemCount));
}

// Sends only the difference through the other two commands: from 30 gems, "setgems 50" grants 20.
// Negative targets count as 0.
void GemManager::SetGemsCommand(int count) {
    count = std::max(count, 0);
    if (count > gemCount)
        AddGemsCommand(count - gemCount);
    else if (count < gemCount)
        SpendGemsCommand(gemCount - count);
}

// The sign is dropped, so -5 grants 5. Zero stops here because OnAddGems would log it as an error.
void GemManager::AddGemsCommand(int count) {
    if (count == 0 || !EventManager::instance) return;
    const int amount = Magnitude(count);
    EventManager::instance->Call(Events::Progression::AddGems(amount));
    if (amount > 1)
        EventManager::instance->Call(
            Events::UI::AddGemParticlesWorld(ADD_GEMS_PARTICLE_ORIGIN, ADD_GEMS_PARTICLE_COUNT));
}

void GemManager::SpendGemsCommand(int count) {
    if (!EventManager::instance) return;
    // OnSpendGems refuses a charge it cannot cover, so the request is cut to the balance first:
    // asking for 1000 with 300 gems spends 300.
    count = std::min(count, gemCount);
    EventManager::instance->Call(Events::Progression::SpendGems(Magnitude(count)));
}

}  // namespace blockfall
