/*
 * Numbers play sessions and announces each new one. The first core Init event and every long
 * enough pause lead to NewSessionStarted, which raises the count, saves it and then raises
 * SessionStart; the component listens to that event itself and sends the analytics from there. The
 * stored count must be loaded before the first Init event, or counting would begin at 0 and the
 * save would overwrite the file.
 */
#include "src/services/analytics/SessionManager.h"

#include <limits>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/platform/AppLifecycle.h"
#include "engine/scene/World.h"
#include "src/core/EventManager.h"
#include "src/core/ResourceManager.h"
#include "src/core/Singleton.h"
#include "src/core/SystemClock.h"
#include "src/persistence/GameSave.h"
#include "src/services/analytics/SessionAnalytics.h"

namespace blockfall {

SessionManager::SaveData SessionManager::SaveData::Read(GameSave& save) { return {save.ReadInt(0)}; }

void SessionManager::SaveData::Write(GameSave& save) const { save.WriteInt(sessionNum); }

nlohmann::ordered_json SessionManager::SaveData::ToJson() const { return {{"sessionNum", sessionNum}}; }

SessionManager::~SessionManager() { Singleton::ClearInstance(this); }

void SessionManager::Awake() { Singleton::SetInstance(this); }

void SessionManager::Start() {
    // Both the queued loading step and the lifecycle callback go through this handle, so neither
    // touches the component once it is gone.
    engine::Handle<SessionManager> self(this);
    if (ResourceManager::instance)
        ResourceManager::instance->AddToLoadingQueue([self] {
            if (SessionManager* manager = self.Get()) manager->Init();
        }, "SessionManager");
    else
        Init();
    if (EventManager* events = EventManager::instance) {
        events->AddListener<Events::Core::Init>(this, [this] { OnInit(); });
        events->AddListener<Events::Core::SessionStart>(this, [this] { OnSessionStart(); });
        events->AddListener<Events::Progression::Start>(this, [this] { SessionAnalytics::OnSessionLevel(sessionNum); });
        // A cloud save replaces the count in memory without starting a session.
        events->AddListener<Events::DataStorage::CloudSaveLoaded>(this, [this] { Load(); });
    }
    lifecycle = &GetWorld().GetExtension<engine::AppLifecycle>();
    lifecycleListener = lifecycle->AddListener([self](bool pause) {
        if (SessionManager* manager = self.Get()) manager->OnApplicationPause(pause);
    });
}

void SessionManager::OnDestroy() {
    // The pointer is null when Start never ran, and then there is no listener to remove.
    if (lifecycle) lifecycle->RemoveListener(lifecycleListener);
    lifecycle = nullptr;
}

void SessionManager::Init() { Load(); }

void SessionManager::Load() {
    if (!GameSave::Exists(SAVE_FILE_NAME)) {
        sessionNum = 0;
        Save();
        return;
    }
    sessionNum = GameSave::LoadFields(SAVE_FILE_NAME, SaveData::Read).sessionNum;
    // The correction is made in memory only; the file keeps the bad value until the next Save.
    if (sessionNum < 0) {
        engine::Log::Error(std::string(SAVE_FILE_NAME) + " holds session count " + std::to_string(sessionNum) +
                               ", out of range; counting from 0",
                           "SessionManager");
        sessionNum = 0;
    }
}

void SessionManager::Save() const {
    GameSave save(GameSave::Type::WRITE, SAVE_FILE_VERSION);
    SaveData{sessionNum}.Write(save);
    save.Save(SAVE_FILE_NAME);
}

void SessionManager::OnInit() {
    // Later Init events in the same launch are not new sessions.
    if (firstSessionSent) return;
    firstSessionSent = true;
    NewSessionStarted();
}

void SessionManager::NewSessionStarted() {
    if (sessionNum < std::numeric_limits<int>::max()) ++sessionNum;  // a stored maximum stays there
    // Saved before the event goes out, so listeners run when the new number has already been
    // handed to the save file.
    Save();
    if (EventManager::instance) EventManager::instance->Call<Events::Core::SessionStart>();
}

void SessionManager::OnApplicationPause(bool pause) {
    // Pauses before the first session are not recorded. If that session begins before the resume
    // arrives, paused is still false and the resume is ignored too.
    if (!firstSessionSent) return;
    if (pause) {
        if (paused) return;  // the start of the time away counts, not a repeated notice
        paused = true;
        pauseTime = SystemClock::Current().MonotonicSeconds();
        return;
    }
    // A resume without a recorded pause has no start time to measure from.
    if (!paused) return;
    paused = false;
    // The limit itself counts: 89.9 seconds away continues the session, 90.0 starts a new one. The
    // paused flag is already cleared, so SessionStart listeners see the game as running.
    if (SystemClock::Current().MonotonicSeconds() - pauseTime >= NEW_SESSION_PAUSE_THRESHOLD) NewSessionStarted();
}

void SessionManager::OnSessionStart() const {
    SessionAnalytics::OnSessionTime(SystemClock::LocalHour(SystemClock::Current().LocalNow()));
    SessionAnalytics::OnSessionStart(sessionNum);
}

}  // namespace blockfall
