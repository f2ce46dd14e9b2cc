/*
 * Opens and closes the island and answers questions about its areas. Whether it is open is not
 * stored apart: the Island child's own active flag is the state, and IsVisible reads it. Show
 * picks the current area, activates the child, sets up the areas and then raises
 * Events::Idle::Init; Close undoes this in reverse and may raise Events::Idle::Closed.
 * GetOpenAreas is the one rule for which areas count, shared by the choice of the current area,
 * the setup, the job count and the unlocking in OnUnitBuilt.
 */
#include "src/features/idle/Idle.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "src/core/EventManager.h"
#include "src/core/MessageManager.h"
#include "src/core/Singleton.h"
#include "src/features/idle/AreaController.h"
#include "src/features/idle/IdleManager.h"
#include "src/progression/LevelManager.h"
#include "src/services/crosspromo/TesselAdManager.h"
#include "src/services/notifications/NotificationManager.h"
#include "src/services/platform/AudioManager.h"
#include "src/services/platform/SfxManager.h"

namespace blockfall {

Idle::~Idle() {
    Singleton::ClearInstance(this);
}

void Idle::Awake() {
    Singleton::SetInstance(this);
    if (MessageManager* queries = MessageManager::instance) {
        // The queries hold a handle and not `this`, so one that arrives after this object is gone
        // does nothing or answers 0 or false.
        engine::Handle<Idle> self(this);
        queries->Listen("ShowIdle", [self] {
            if (Idle* idle = self.Get()) idle->Show();
        });
        queries->Listen("IdleNotificationCount", [self] { return self ? self->GetAvailableJobsCount() : 0; });
        queries->Listen("IsIdleVisible", [self] { return self && self->IsVisible(); });
    }
    if (engine::SceneObject* island = Island()) island->SetActive(false);
    if (TesselAdManager::instance) TesselAdManager::instance->ShowAd();
}

void Idle::Start() {
    if (EventManager* events = EventManager::instance) {
        // A level start never shows the island, whatever was up before it.
        events->AddListener<Events::Core::Init>(this, [this] {
            // This path doesn't raise Events::Idle::Closed, so whoever listens for it must cope
            // with a new Init that follows no Closed.
            if (IsVisible()) Close(false);
        });
        events->AddListener<Events::Idle::Init>(this, [this] {
            // The UI camera gets 2.1 against the island camera's 2.0, so the island's screens are
            // drawn over the island.
            if (engine::Camera* camera = GetIdleCamera()) camera->depth = CAMERA_DEPTH;
            if (engine::SceneObject* ui = GetSceneObject().Find(UI_CAMERA_PATH))
                if (auto* camera = ui->GetComponent<engine::Camera>()) camera->depth = UI_CAMERA_DEPTH;
        });
    }
}

void Idle::Update() {
    // The screen may turn or change size while the island is open.
    if (!IsVisible()) return;
    if (engine::Camera* camera = GetIdleCamera()) camera->orthographicSize = CameraSize(camera->GetAspect());
}

engine::SceneObject* Idle::Island() const {
    return GetSceneObject().Find(ISLAND_OBJECT);
}

bool Idle::IsVisible() const {
    const engine::SceneObject* island = Island();
    return island && island->IsActiveSelf();
}

engine::Camera* Idle::GetIdleCamera() const {
    engine::SceneObject* island = Island();
    engine::SceneObject* camera = island ? island->Find(CAMERA_OBJECT) : nullptr;
    return camera ? camera->GetComponent<engine::Camera>() : nullptr;
}

float Idle::CameraSize(float aspect) {
    // Written as a negation so that NaN is caught along with zero and negative values.
    if (!(aspect > 0.0f)) return 60.0f;
    // Taller screens get a larger view. At 9:16, 1 / aspect is 1.7777778 and the size is 60; at
    // 1:2 it is 0.2222 / 0.5556 * 20 + 60 = 68. At 3:4 the formula gives 44, which the lower limit
    // lifts to 50.
    return std::max((1.0f / aspect - 1.7777778f) / 0.5555556f * 20.0f + 60.0f, 50.0f);
}

bool Idle::IsUnlockedForPlayer() {
    return LevelManager::instance && LevelManager::instance->GetCommonLevelNumber() >= MIN_LEVEL;
}

AreaController* Idle::GetArea(const std::string& areaId) const {
    for (const auto& area : areas)
        if (area && area->GetId() == areaId) return area.Get();
    return nullptr;
}

AreaController* Idle::GetAreaOfUnit(const std::string& unitId) const {
    for (const auto& area : areas)
        if (area && area->GetUnitById(unitId)) return area.Get();
    return nullptr;
}

// Keeps the order of IdleManager::GetAreas(), on which ChooseCurrentArea relies when it takes the
// last entry. An area without a controller in the scene is left out.
std::vector<AreaController*> Idle::GetOpenAreas() const {
    std::vector<AreaController*> open;
    if (!IdleManager::instance) return open;
    const auto ordered = IdleManager::instance->GetAreas();
    for (size_t i = 0; i < ordered.size(); ++i) {
        // The first area counts as open even while marked locked, so a new player has somewhere to
        // build. With the flags locked, unlocked, locked the first two areas are open.
        if (ordered[i]->locked && i != 0) continue;
        if (AreaController* area = GetArea(ordered[i]->id)) open.push_back(area);
    }
    return open;
}

AreaController* Idle::ChooseCurrentArea() const {
    // The last open area: the one the player is building up now.
    const std::vector<AreaController*> open = GetOpenAreas();
    return open.empty() ? nullptr : open.back();
}

void Idle::Show() {
    if (IsVisible()) return;
    AreaController* area = ChooseCurrentArea();
    if (!area) {
        engine::Log::Error("The island has no area to show: none is configured or none has a controller", "Idle");
        return;
    }
    currentArea = engine::Handle<AreaController>(area);
    engine::SceneObject* island = Island();
    if (!island) return;
    if (engine::Camera* camera = GetIdleCamera()) camera->orthographicSize = CameraSize(camera->GetAspect());
    // Has to come before Events::Idle::Init is raised: the island's animations add their listeners
    // in Awake, which runs at the first activation, and would otherwise miss the first opening.
    island->SetActive(true);
    // Every area sets up before anyone hears the island is open, so the screens see it as stored.
    const std::vector<AreaController*> open = GetOpenAreas();
    // Areas that aren't open are set up too, with false, so each controller learns its state at
    // every opening.
    for (const auto& each : areas)
        if (each) each->SetUp(std::find(open.begin(), open.end(), each.Get()) != open.end());
    if (EventManager::instance) EventManager::instance->Call<Events::Idle::Init>();
    if (TesselAdManager::instance) TesselAdManager::instance->HideAd();
    if (AudioManager::instance)
        if (SfxManager* sfx = AudioManager::instance->Sfx()) {
            mainSound = sfx->Play(IdleManager::SFX_GROUP, "main");
            mainSound.SetLoop(true);
        }
}

void Idle::Hide() {
    if (IsVisible()) Close(true);
}

void Idle::Close(bool raiseClosed) {
    if (AudioManager::instance)
        if (SfxManager* sfx = AudioManager::instance->Sfx()) sfx->Stop(mainSound);
    // Forgets the stopped sound, so that a later Close doesn't pass the old one to Stop again.
    mainSound = {};
    for (const auto& area : areas)
        if (area) area->TearDown();
    // Raised while the island is still active, so listeners can put their objects back before it
    // is switched off.
    if (raiseClosed && EventManager::instance) EventManager::instance->Call<Events::Idle::Closed>();
    if (engine::SceneObject* island = Island()) island->SetActive(false);
    if (TesselAdManager::instance) TesselAdManager::instance->ShowAd();
}

void Idle::OnUnitBuilt(AreaController& area) {
    // Runs after each built unit, but goes on only once the area has no building left to build.
    if (!IdleManager::instance || !area.AreAllBuildingsBuilt()) return;
    // The area is finished: it and the next one in the configuration open for good.
    const auto& configs = IdleManager::instance->GetAreaConfigs();
    for (size_t i = 0; i < configs.size(); ++i) {
        if (configs[i].id != area.GetId()) continue;
        IdleManager::instance->UnlockArea(configs[i].id);
        // With areas A, B and C, finishing A unlocks A and B, while finishing C unlocks only C, as
        // nothing follows it.
        if (i + 1 < configs.size()) IdleManager::instance->UnlockArea(configs[i + 1].id);
    }
    // Read after the unlocking, so the newly opened area is in the list. On a closed island the
    // controllers are left alone, since Show passes them their state at the next opening.
    const std::vector<AreaController*> open = GetOpenAreas();
    if (!IsVisible()) return;
    for (AreaController* each : open) each->SetOpen(true);
}

// Two affordable units plus three units with prizes, one of them ready, make 3 jobs. The count
// works from the areas and timers, so it doesn't need the island to be open.
int Idle::GetAvailableJobsCount() const {
    if (!IdleManager::instance) return 0;
    int count = 0;
    for (AreaController* area : GetOpenAreas()) {
        count += area->GetBuyableUnitsCount();
        for (const std::string& unitId : area->GetUnitsWithPrizeIds())
            if (IdleManager::IsPrizeReady(IdleManager::instance->GetUnitTimer(area->GetId(), unitId))) ++count;
    }
    return count;
}

// The two clock readings are taken moments apart, so their difference is rounded. If local time
// reads 14:00:00.000 and UTC 12:00:00.003, the result is still 120 minutes, and 16:30 UTC becomes
// 18:30.
SystemClock::LocalTime Idle::ToLocalTime(SystemClock::UtcTime time, const SystemClock& clock) {
    // The device's offset now: local now minus UTC now, to the minute.
    const auto offset = std::chrono::round<std::chrono::minutes>(clock.LocalNow().time_since_epoch() -
                                                                 clock.UtcNow().time_since_epoch());
    return SystemClock::LocalTime(time.time_since_epoch() + offset);
}

// The local time is stored even without a NotificationManager, so GetScheduledNotificationTime
// reports the plan in either case.
void Idle::ScheduleNotification(SystemClock::UtcTime due) {
    // The notification rules plan in local time.
    scheduledNotification = ToLocalTime(due, SystemClock::Current());
    if (NotificationManager* notifications = NotificationManager::instance)
        notifications->Schedule(NOTIFICATION_ID, *scheduledNotification, NOTIFICATION_TITLE, NOTIFICATION_TEXT,
                                NotificationManager::Feel::PRIZE);
}

}  // namespace blockfall
