/*
 * Runs two independent offers, a rating card and a social offer, each kept as a flag that it is
 * still wanted and the level of its next try. Loading fills these four fields, again when a cloud
 * save arrives, and each answer or showing that changes them is saved at once. The Init event may
 * start a delayed routine that asks the UI for the card, and a level start cancels it. The social
 * offer has no routine here: callers ask whether it is due, then report that it was shown or
 * accepted.
 */
#include "src/progression/OfferManager.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "src/core/EventManager.h"
#include "src/core/ResourceManager.h"
#include "src/core/Singleton.h"
#include "src/persistence/GameSave.h"
#include "src/progression/LevelManager.h"
#include "src/progression/Progression.h"
#include "src/services/ads/AdManager.h"
#include "src/ui/framework/UiManagerBase.h"

namespace blockfall {

// The reads must keep the order of Write. A version 0 file yields only the rating pair, version 1
// adds the reserved pair and version 2 the social pair, so the fallback below serves versions 0
// and 1.
OfferManager::SaveData OfferManager::SaveData::Read(GameSave& save) {
    SaveData data;
    data.shouldTryToShowRateOffer = save.ReadBool(false);
    data.nextRateOfferTryLevel = save.ReadInt(0);
    if (save.GetVersion() >= 1) {
        // Read and dropped, so that the next reads land on the social offer's values.
        save.ReadBool(false);  // reserved
        save.ReadInt(0);
    }
    if (save.GetVersion() >= 2) {
        data.shouldTryToShowInstagramOffer = save.ReadBool(false);
        data.nextInstagramOfferTryLevel = save.ReadInt(0);
    } else {
        data.shouldTryToShowInstagramOffer = true;
        data.nextInstagramOfferTryLevel = FIRST_INSTAGRAM_OFFER_LEVEL;
    }
    return data;
}

void OfferManager::SaveData::Write(GameSave& save) const {
    save.WriteBool(shouldTryToShowRateOffer);
    save.WriteInt(nextRateOfferTryLevel);
    save.WriteBool(false);  // reserved
    save.WriteInt(0);
    save.WriteBool(shouldTryToShowInstagramOffer);
    save.WriteInt(nextInstagramOfferTryLevel);
}

nlohmann::ordered_json OfferManager::SaveData::ToJson() const {
    return {{"shouldTryToShowRateOffer", shouldTryToShowRateOffer},
            {"nextRateOfferTryLevel", nextRateOfferTryLevel},
            {"shouldTryToShowInstagramOffer", shouldTryToShowInstagramOffer},
            {"nextInstagramOfferTryLevel", nextInstagramOfferTryLevel}};
}

OfferManager::~OfferManager() { Singleton::ClearInstance(this); }

void OfferManager::Awake() {
    Singleton::SetInstance(this);
    // Looks the ad manager up at each call, so it may appear after this component; without one no
    // ad counts as due.
    interstitialDue = [] { return AdManager::instance && AdManager::instance->ShouldShowInterstitialAd(); };
}

void OfferManager::Start() {
    engine::Handle<OfferManager> self(this);
    if (ResourceManager::instance)
        ResourceManager::instance->AddToLoadingQueue([self] {
            if (OfferManager* manager = self.Get()) manager->Init();
        }, "OfferManager");
    else
        Init();
    if (EventManager* events = EventManager::instance) {
        events->AddListener<Events::Core::Init>(this, [this] { OnInit(); });
        events->AddListener<Events::DataStorage::CloudSaveLoaded>(this, [this] { Load(); });
        // A level started before the card came up: the card waits for the next level start.
        events->AddListener<Events::Progression::Start>(this, [this] { StopAllRoutines(); });
    }
}

void OfferManager::Init() { Load(); }

void OfferManager::Load() {
    SaveData data;
    const bool firstRun = !GameSave::Exists(SAVE_FILE_NAME);
    if (firstRun) {
        // The other fields keep SaveData's defaults. Saving below fixes this level in the file, so
        // a later change of the configured level does not reach an existing save.
        data.nextRateOfferTryLevel = GetRateOfferLevel();
    } else {
        data = GameSave::LoadFields(SAVE_FILE_NAME, SaveData::Read);
    }
    shouldTryToShowRateOffer = data.shouldTryToShowRateOffer;
    nextRateOfferTryLevel = data.nextRateOfferTryLevel;
    shouldTryToShowInstagramOffer = data.shouldTryToShowInstagramOffer;
    nextInstagramOfferTryLevel = data.nextInstagramOfferTryLevel;
    if (firstRun) Save();
}

void OfferManager::Save() const {
    GameSave save(GameSave::Type::WRITE, SAVE_FILE_VERSION);
    // Positional: the values must follow SaveData's field order, and swapping the two flags or the
    // two levels would still compile.
    SaveData{shouldTryToShowRateOffer, nextRateOfferTryLevel, shouldTryToShowInstagramOffer,
             nextInstagramOfferTryLevel}
        .Write(save);
    save.Save(SAVE_FILE_NAME);
}

int OfferManager::GetCommonLevelNumber() {
    return LevelManager::instance ? LevelManager::instance->GetCommonLevelNumber() : 0;
}

int OfferManager::GetRateOfferLevel() {
    return Progression::instance ? Progression::instance->GetConfig().rateOfferLevel : ProgressionConfig{}.rateOfferLevel;
}

bool OfferManager::ShouldShowRateOffer(int level) const {
    return shouldTryToShowRateOffer && level >= nextRateOfferTryLevel && !(interstitialDue && interstitialDue());
}

void OfferManager::OnInit() {
    // Drops a wait left from an earlier Init event, so at most one card is pending.
    StopAllRoutines();
    if (ShouldShowRateOffer(GetCommonLevelNumber())) StartRoutine(ShowRateOfferRoutine());
}

// The rating card is the asking; the offer is spent only once the player has answered it, so a
// card that never came up (no UI, the level started first) is shown at a later level start.
engine::Routine OfferManager::ShowRateOfferRoutine() {
    co_await engine::WaitRealSeconds{RATE_OFFER_DELAY};
    if (!shouldTryToShowRateOffer) co_return;  // answered meanwhile
    UiManagerBase* ui = UiManagerBase::main;
    if (!ui || !ui->HasMethod(SHOW_RATE_OFFER_METHOD)) {
        engine::Log::Warning("No rating card to show; the rating is asked for later", GetName());
        co_return;
    }
    ui->Invoke(SHOW_RATE_OFFER_METHOD);
}

void OfferManager::OnRateOfferAccepted() { SpendRateOffer(); }

void OfferManager::OnRateOfferDeclined() { SpendRateOffer(); }

void OfferManager::SpendRateOffer() {
    // A repeated answer changes nothing and writes no file.
    if (!shouldTryToShowRateOffer) return;
    shouldTryToShowRateOffer = false;
    Save();
}

bool OfferManager::ShouldShowInstagramOffer() const {
    return shouldTryToShowInstagramOffer && GetCommonLevelNumber() >= nextInstagramOfferTryLevel;
}

// Moves the schedule on from where the next try stands. Shown at level 8 with the try at 6, it
// goes to 21, and later showings take it to 71, then 121. A first showing at level 16 or above
// ends the offer, as does any other stored try up to 20.
void OfferManager::OnShowInstagramOffer() {
    if (!shouldTryToShowInstagramOffer) return;
    if (nextInstagramOfferTryLevel == FIRST_INSTAGRAM_OFFER_LEVEL) {
        if (GetCommonLevelNumber() > LATE_FIRST_INSTAGRAM_OFFER_LEVEL)
            shouldTryToShowInstagramOffer = false;
        else
            nextInstagramOfferTryLevel = SECOND_INSTAGRAM_OFFER_LEVEL;
    } else if (nextInstagramOfferTryLevel <= LAST_ONE_TIME_INSTAGRAM_OFFER_LEVEL) {
        shouldTryToShowInstagramOffer = false;
    } else {
        nextInstagramOfferTryLevel += INSTAGRAM_OFFER_LEVEL_STEP;
    }
    Save();
}

void OfferManager::OnInstagramOfferAccepted() {
    shouldTryToShowInstagramOffer = false;
    Save();
}

}  // namespace blockfall
