#pragma once
// What the haptics stand-in pretends the phone is: its platform version, whether it has a vibrator
// and whether that vibrator has amplitude control; and whether a connected game controller rumbles
// along. Read from assets/config/HapticsSettings.json; tests change them through Haptics::SetSettings.
#include <filesystem>
#include <optional>
#include <string>

namespace sdk {

struct HapticsSettings {
    static constexpr const char* FILE_NAME = "HapticsSettings.json";

    int platformVersion = 33;     // the phone's API level; amplitudes need more than 25
    bool hasVibrator = true;
    bool amplitudeControl = true;  // the vibrator can play strengths other than its default
    bool rumbleController = true;  // a connected SDL game controller plays the patterns

    // Reads the fields present over the defaults; nullopt with `error` naming the file and the field.
    static std::optional<HapticsSettings> Load(const std::filesystem::path& file, std::string& error);
};

}  // namespace sdk
