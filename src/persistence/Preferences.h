#pragma once
// The player's settings (language, sound, music, notifications, vibration), kept in the settings
// store apart from the save files and written back whenever one changes.
#include <memory>
#include <string>

#include "engine/files/KeyValueStore.h"
#include "engine/scene/Component.h"

namespace blockfall {

class Preferences : public engine::Component {
public:
    static inline Preferences* instance = nullptr;

    std::string language = "English";
    bool sound = true;
    bool music = true;
    bool notifications = true;
    bool vibration = true;

    ~Preferences() override;

    const std::string& GetLanguage() const { return language; }
    bool IsSoundOn() const { return sound; }
    bool IsMusicOn() const { return music; }
    bool AreNotificationsOn() const { return notifications; }
    bool IsVibrationOn() const { return vibration; }
    void SetLanguage(const std::string& value);
    void SetSound(bool on);
    void SetMusic(bool on);
    void SetNotifications(bool on);
    void SetVibration(bool on);

    // The settings store itself (opened under the config folder on first use).
    static engine::KeyValueStore& GetStore();
    // Points the store at another file (tests, --data-dir); the next use opens it.
    static void UseStoreFile(const std::filesystem::path& file);
    static void SaveString(const std::string& key, const std::string& value);
    static void SaveBool(const std::string& key, bool value);
    static void SaveInt(const std::string& key, int value);
    static std::string LoadString(const std::string& key);
    static bool LoadBool(const std::string& key);
    static int LoadInt(const std::string& key);
    static bool PreferencesExist();
    static void Flush();
    // Writes the five defaults into the store, without touching loaded fields and without flushing.
    static void ResetData();

protected:
    void Awake() override;

private:
    void Load();
    void Save();
    static void WriteDefaults();

    static inline std::unique_ptr<engine::KeyValueStore> store;
    static inline std::filesystem::path storeFile;
};

}  // namespace blockfall
