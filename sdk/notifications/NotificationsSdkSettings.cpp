/*
 * Fills the notification settings from JSON values, one key at a time. Set checks a value against
 * its key's rules and leaves the field untouched when it refuses; Apply parses a command-line
 * style assignment and passes the result to Set. Load hands a whole file to the shared config
 * loader.
 */
#include "sdk/notifications/NotificationsSdkSettings.h"

#include "engine/files/ConfigFile.h"

namespace sdk::notifications {
namespace {
constexpr float MAX_TEST_NOTIFICATION_SECONDS = 1e9f;
}  // namespace

bool NotificationsSdkSettings::Set(const std::string& key, const nlohmann::json& value, std::string& error) {
    // Accepts JSON booleans alone: the number 1 or the text "true" is refused.
    auto flag = [&](bool& out) {
        if (!value.is_boolean()) {
            error = "field \"" + key + "\": must be true or false";
            return false;
        }
        out = value.get<bool>();
        return true;
    };
    if (key == "grantAuthorization") return flag(grantAuthorization);
    if (key == "refuseSchedule") return flag(refuseSchedule);
    if (key == "desktop") return flag(desktop);
    if (key == "testNotificationSeconds") {
        // null clears the delay, which differs from 0: zero is a valid delay.
        if (value.is_null()) {
            testNotificationSeconds.reset();
            return true;
        }
        if (!engine::ConfigFile::IsInRange(value, 0.0f, MAX_TEST_NOTIFICATION_SECONDS)) {
            error = "field \"testNotificationSeconds\": must be seconds >= 0, or null for none";
            return false;
        }
        testNotificationSeconds = value.get<float>();
        return true;
    }
    if (key == "appName") {
        // The type is tested first because get would throw on a value that isn't text.
        if (!value.is_string() || value.get<std::string>().empty()) {
            error = "field \"appName\": must be non-empty text";
            return false;
        }
        appName = value.get<std::string>();
        return true;
    }
    error = "unknown field \"" + key + "\"";
    return false;
}

bool NotificationsSdkSettings::Apply(std::string_view assignment, std::string& error) {
    std::string key;
    nlohmann::json value;
    // Set runs only after a successful parse, so a malformed assignment changes no setting.
    return engine::ConfigFile::ParseAssignment(assignment, key, value, error) && Set(key, value, error);
}

std::optional<NotificationsSdkSettings> NotificationsSdkSettings::Load(const std::filesystem::path& file, std::string& error) {
    return engine::ConfigFile::LoadSettings<NotificationsSdkSettings>(file, error);
}

}  // namespace sdk::notifications
