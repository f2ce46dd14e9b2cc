#pragma once
// How the desktop local-notifications stand-in behaves: what the player answers when asked for
// permission (there is no prompt on the desktop, so the setting answers), whether scheduling is
// refused, and whether due notifications are shown on the desktop. Read from
// assets/config/NotificationsSdk.json; the command line may override any field with "key=value".
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace sdk::notifications {

struct NotificationsSdkSettings {
    static constexpr const char* FILE_NAME = "NotificationsSdk.json";  // under assets/config

    bool grantAuthorization = true;  // the answer to the one permission request
    bool refuseSchedule = false;     // every Schedule fails, as on a phone that blocks the app
    bool desktop = true;             // due notifications go to the desktop's notification service
    std::string appName = "Blockfall";
    // For trying the desktop path: the game schedules a custom notification this many seconds after
    // its first level start.
    std::optional<float> testNotificationSeconds;

    // Reads the fields present over the defaults; nullopt with `error` naming the file and field.
    static std::optional<NotificationsSdkSettings> Load(const std::filesystem::path& file, std::string& error);
    // Applies "key=value" (a JSON value, or a bare word for text); false with `error`.
    bool Apply(std::string_view assignment, std::string& error);
    bool Set(const std::string& key, const nlohmann::json& value, std::string& error);
};

}  // namespace sdk::notifications
