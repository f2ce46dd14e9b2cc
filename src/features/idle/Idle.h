#pragma once
// The island as the player sees it: shows and hides it (its own part of the game scene, drawn by
// its own camera over the level), chooses the area the island's screens work on, counts the
// player's open jobs for the start menu's badge, and plans the reminder of a ready prize.
//
// Queries answered: "ShowIdle" (void), "IdleNotificationCount" (int), "IsIdleVisible" (bool).
#include <optional>
#include <vector>

#include "engine/core/Object.h"
#include "engine/scene/Component.h"
#include "src/core/SystemClock.h"
#include "src/features/idle/AreaController.h"
#include "src/services/platform/PlayingSoundEffect.h"

namespace engine {
class Camera;
class SceneObject;
}  // namespace engine

namespace blockfall {

class AreaController;

class Idle : public engine::Component {
public:
    static constexpr const char* NOTIFICATION_ID = "idle";
    static constexpr const char* NOTIFICATION_TITLE = "Your island's earnings are ready to collect!";
    static constexpr const char* NOTIFICATION_TEXT = "Don't miss them!";
    static constexpr const char* ISLAND_OBJECT = "Island";  // the child shown while the island is open
    static constexpr const char* CAMERA_OBJECT = "Camera";  // the island's camera, under ISLAND_OBJECT
    static constexpr const char* UI_CAMERA_PATH = "UI/UICamera";
    static constexpr float CAMERA_DEPTH = 2.0f;
    static constexpr float UI_CAMERA_DEPTH = 2.1f;
    static constexpr int MIN_LEVEL = 3;  // the island opens from this common level on

    static inline Idle* instance = nullptr;

    std::vector<engine::Handle<AreaController>> areas;  // the island's areas (scene data)

    ~Idle() override;

    // Opens the island on the current area; with no area to show, reports it and stays closed.
    void Show();
    void Hide();
    bool IsVisible() const;
    AreaController* GetCurrentArea() const { return currentArea.Get(); }
    engine::Camera* GetIdleCamera() const;
    // Buildings on offer the balance pays for, plus prizes ready, over the open areas.
    int GetAvailableJobsCount() const;
    // Plans the "idle" reminder for a prize due at `due`.
    void ScheduleNotification(SystemClock::UtcTime due);
    // The last reminder planned, in the player's local time (the notification rules work in it).
    const std::optional<SystemClock::LocalTime>& GetScheduledNotificationTime() const { return scheduledNotification; }

    // The controller of an area by id, and the one holding a unit; null when none.
    AreaController* GetArea(const std::string& areaId) const;
    AreaController* GetAreaOfUnit(const std::string& unitId) const;
    // The areas whose units are on offer: the first of IdleManager::GetAreas() and every unlocked one.
    std::vector<AreaController*> GetOpenAreas() const;
    // A unit was built: an area whose buildings are all built opens the next one.
    void OnUnitBuilt(AreaController& area);

    // The island camera's orthographic size for a screen of width / height `aspect`.
    static float CameraSize(float aspect);
    // A UTC time as the device's local wall clock shows it, on `clock`'s current zone offset.
    static SystemClock::LocalTime ToLocalTime(SystemClock::UtcTime time, const SystemClock& clock);
    // Whether the player has reached the island's level.
    static bool IsUnlockedForPlayer();

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    engine::SceneObject* Island() const;
    AreaController* ChooseCurrentArea() const;
    void Close(bool raiseClosed);

    engine::Handle<AreaController> currentArea;
    PlayingSoundEffect mainSound;
    std::optional<SystemClock::LocalTime> scheduledNotification;
};

}  // namespace blockfall
