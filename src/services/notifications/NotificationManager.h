#pragma once
// Keeps the player's local notifications planned (notifications.bin): re-plans the standard ones
// (reminders and hot spots) when something relevant changed, lets features schedule and cancel
// their own ("custom") notifications by a unique id, records session starts for the player's hot
// spots, and reports authorisation, delivery and taps to analytics. The platform is reached only
// through NotificationManager::Internal.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/Component.h"
#include "src/features/notifications/NotificationPreferenceListener.h"
#include "src/services/notifications/NotificationConfig.h"

namespace blockfall {

class GameSave;

class NotificationManager : public engine::Component, public NotificationPreferenceListener {
public:
    static constexpr int SAVE_FILE_VERSION = 1;
    static constexpr const char* SAVE_FILE_NAME = "notifications.bin";
    static constexpr const char* LOADING_STEP_NAME = "NotificationManager";
    static constexpr const char* TEST_NOTIFICATION_ID = "test";  // the stand-in's testNotificationSeconds

    using DateTime = NotificationConfig::DateTime;
    using Feel = NotificationConfig::Feel;

    enum class Type { STANDARD = 0, CUSTOM = 1 };
    static std::string_view TypeName(Type type);  // "STANDARD", "CUSTOM"

    struct Notification {
        Type type = Type::STANDARD;
        int id = 0;           // the platform's id
        DateTime dateTime{};  // local fire time
        std::string contextId;  // the rule's context id, or a custom notification's unique id
        std::string contentId;  // the standard content's index, or the custom unique id
    };

    // The saved state.
    struct NotificationSave {
        bool authorizationRequested = true;
        bool authorizationFirstTimeAnalyticsSent = false;
        bool authorized = false;
        std::vector<Notification> notifications;  // custom ones first, standard ones appended
        std::vector<DateTime> sessionStarts;      // local times, oldest first
        int contentIndex = 0;
        int contentSeed = 0;
    };

    // notifications.bin after its version, date-times in their 64-bit binary form. Version 0 lacks
    // the two authorisation-report flags, which then read as true.
    struct SaveData {
        struct Entry {
            int type = 0;
            int id = 0;
            int64_t dateTime = 0;
            std::string contextId;
            std::string contentId;
        };
        bool authorizationRequested = true;
        bool authorizationFirstTimeAnalyticsSent = true;
        bool authorized = false;
        std::vector<Entry> notifications;
        std::vector<int64_t> sessionStarts;
        int contentIndex = 0;
        int contentSeed = 0;

        // Counts are believed only as far as the data goes: a damaged count stops at its end.
        static SaveData Read(GameSave& save);
        void Write(GameSave& save) const;
        nlohmann::ordered_json ToJson() const;
    };

    // A date-time's 64-bit binary form: 100 ns ticks since 0001-01-01 in the low 62 bits, the kind
    // in the top two (0 unspecified, 1 UTC, 2 local). Local times are written as their UTC ticks
    // with the local kind, through the clock's time zone, and read back as local times.
    static constexpr uint64_t KIND_UTC = 0x4000000000000000ull;
    static constexpr uint64_t KIND_LOCAL = 0x8000000000000000ull;
    static int64_t ToBinary(DateTime local);
    static DateTime FromBinary(int64_t binary);

    class Internal;

    static inline NotificationManager* instance = nullptr;

    NotificationManager();
    // Uses this configuration instead of assets/config/NotificationConfig.json (tests).
    explicit NotificationManager(NotificationConfig config);
    ~NotificationManager() override;

    // The loading step: loads the file, binds the platform, reports deliveries, re-plans.
    void Init();
    void Load();
    void Save() const;

    // Plans or re-plans the custom notification `uniqueId` (nothing without authorisation).
    void Schedule(const std::string& uniqueId, DateTime dateTime, const std::string& title, const std::string& text,
                  Feel feel);
    // Withdraws it.
    void Cancel(const std::string& uniqueId);
    // The player toggled the notifications preference: cancels everything or re-plans at once.
    void OnPreferenceChanged() override;
    // The platform delivered notification `id` while the game runs.
    void OnReceived(int id);

    const std::vector<DateTime>& GetSessionStarts() const { return save.sessionStarts; }
    int GetContentSeed() const { return save.contentSeed; }
    const NotificationSave& GetSave() const { return save; }
    const NotificationConfig& GetConfig() const { return config; }
    bool IsAuthorized() const { return save.authorized; }
    bool IsCustomUpdatedJustNow() const { return customUpdatedJustNow; }
    int GetLastLimitIndex() const { return lastLimitIndex; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void OnInit();
    void OnSessionStart();
    void UpdateAuthorization();
    void InitAuthorization();
    void ReScheduleStandards();
    // Reports every notification whose time has passed and removes it; answers the standard count.
    int ReportReceived(DateTime now);
    void AdvanceContentIndex(int count);
    void CancelReceived();
    void CancelPending(Type type, const std::string& contextId);
    void CancelPending(Type type);
    int GetCurrentLimitIndex() const;
    NotificationConfig::RuleInputs RuleInputs() const;

    NotificationConfig config;
    NotificationSave save;
    bool loaded = false;
    bool customUpdatedJustNow = false;
    bool authorizedJustNow = false;
    int lastLimitIndex = 0;
    bool testNotificationScheduled = false;
};

}  // namespace blockfall
