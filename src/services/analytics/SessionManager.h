#pragma once
// Counts play sessions (session.bin): the first game-scene start after launch starts one, and so
// does coming back after at least 90 seconds in the background. Each start raises
// Events.Core.SessionStart. Time away is measured on the system's monotonic clock, which keeps
// counting while the application is suspended (the game clocks do not).
#include <nlohmann/json.hpp>

#include "engine/scene/Component.h"

namespace engine {
class AppLifecycle;
}

namespace blockfall {

class GameSave;

class SessionManager : public engine::Component {
public:
    static constexpr double NEW_SESSION_PAUSE_THRESHOLD = 90.0;  // seconds in the background
    static constexpr int SAVE_FILE_VERSION = 0;
    static constexpr const char* SAVE_FILE_NAME = "session.bin";

    // session.bin after its version.
    struct SaveData {
        int sessionNum = 0;

        static SaveData Read(GameSave& save);
        void Write(GameSave& save) const;
        nlohmann::ordered_json ToJson() const;
    };

    static inline SessionManager* instance = nullptr;

    ~SessionManager() override;

    // The loading step: loads session.bin.
    void Init();
    void Load();
    void Save() const;

    // Sessions since installation.
    int GetSessionNum() const { return sessionNum; }
    bool IsPaused() const { return paused; }
    // The application was paused (true) or resumed (false); the app's lifecycle calls it.
    void OnApplicationPause(bool pause);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void OnInit();
    void NewSessionStarted();
    void OnSessionStart() const;

    bool paused = false;
    double pauseTime = 0.0;  // monotonic seconds when the pause began
    bool firstSessionSent = false;
    int sessionNum = 0;
    engine::AppLifecycle* lifecycle = nullptr;
    int lifecycleListener = 0;
};

}  // namespace blockfall
