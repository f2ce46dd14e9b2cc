#include "sdk/notifications/NotificationsSdkSettings.h"

#include "engine/files/ConfigFile.h"

namespace sdk::notifications {

bool NotificationsSdkSettings::Set(const std::string& key, const nlohmann::json& value, std::string& error) {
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
        if (value.is_null()) {
            testNotificationSeconds.reset();
            return true;
        }
        if (!value.is_number() || value.get<double>() < 0.0 || value.get<double>() > 1e9) {
            error = "field \"testNotificationSeconds\": must be seconds >= 0, or null for none";
            return false;
        }
        testNotificationSeconds = value.get<float>();
        return true;
    }
    if (key == "appName") {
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
    const size_t equals = assignment.find('=');
    if (equals == std::string_view::npos || equals == 0) {
        error = "expected key=value, not '" + std::string(assignment) + "'";
        return false;
    }
    const std::string key(assignment.substr(0, equals));
    const std::string text(assignment.substr(equals + 1));
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded()) value = text;
    return Set(key, value, error);
}

std::optional<NotificationsSdkSettings> NotificationsSdkSettings::Load(const std::filesystem::path& file,
                                                                       std::string& error) {
    const std::optional<nlohmann::json> loaded = engine::ConfigFile::LoadObject(file, error);
    if (!loaded) return std::nullopt;
    NotificationsSdkSettings settings;
    for (const auto& [key, value] : loaded->items()) {
        std::string fieldError;
        if (!settings.Set(key, value, fieldError)) {
            error = file.string() + ": " + fieldError;
            return std::nullopt;
        }
    }
    return settings;
}

}  // namespace sdk::notifications
