#pragma once
// The thin platform layer of the notification manager: each operation is one call of the
// local-notifications package (the desktop stand-in in sdk/notifications). The package lives from
// Init to Shutdown; before Init every operation does nothing and answers "not authorised".
#include <memory>
#include <string>
#include <vector>

#include "sdk/notifications/LocalNotifications.h"
#include "src/services/notifications/NotificationManager.h"

namespace blockfall {

class NotificationManager::Internal {
public:
    static constexpr const char* CHANNEL_ID = "default";
    static constexpr const char* CHANNEL_NAME = "Default Channel";
    static constexpr const char* CHANNEL_DESCRIPTION = "Generic notifications";
    static constexpr int CHANNEL_IMPORTANCE = 4;  // high
    static constexpr const char* SMALL_ICON = "icon_small";
    static constexpr const char* LARGE_ICON = "icon_large";

    // Applies to the next Init (the program sets them from its command line).
    static void SetSdkOverrides(std::vector<std::string> assignments);
    static void SetRespondedId(int id);  // --from-notification
    // Uses these settings at the next Init instead of the shipped file and overrides (tests).
    static void UseSettings(std::optional<sdk::notifications::NotificationsSdkSettings> settings);

    // Opens the package, registers the channel and subscribes to deliveries while the game runs.
    static void Init();
    static void Shutdown();
    static bool IsAuthorized();
    static int GetRespondedId();
    // Sends a notification with a fresh id (unique among the pending ones); -1 on failure.
    static int Schedule(DateTime dateTime, const std::string& title, const std::string& text,
                        NotificationConfig::Color color);
    static void CancelScheduled(int id);
    static void CancelAllReceived();
    static void CancelAllScheduled();
    static void CancelAll();
    // Delivers what came due (once per frame).
    static void Update();
    // The package, while open (tests and tools look into it).
    static sdk::notifications::LocalNotifications* GetPackage();
    // The stand-in's request for a test notification, in seconds from the first level start.
    static std::optional<float> GetTestNotificationSeconds();
};

}  // namespace blockfall
