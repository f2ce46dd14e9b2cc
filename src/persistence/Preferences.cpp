/*
 * Keeps five settings in fields and mirrors them in a key-value store. Awake registers the
 * instance and runs Load, which writes the defaults first if the store has no language key. Each
 * setter updates its field and calls Save, which writes all five values and flushes. The store and
 * its path are static and opened on first use, so UseStoreFile must run before Awake for Load to
 * read the other file.
 */
#include "src/persistence/Preferences.h"

#include "engine/files/Files.h"
#include "src/core/Singleton.h"
#include "src/services/analytics/Analytics.h"

namespace blockfall {
namespace {
constexpr const char* KEY_LANGUAGE = "language";
constexpr const char* KEY_SOUND = "sound";
constexpr const char* KEY_MUSIC = "music";
constexpr const char* KEY_NOTIFICATIONS = "notifications";
constexpr const char* KEY_VIBRATION = "vibration";
constexpr const char* DEFAULT_LANGUAGE = "English";
}  // namespace

Preferences::~Preferences() { Singleton::ClearInstance(this); }

void Preferences::Awake() {
    Singleton::SetInstance(this);
    Load();
}

// A path set by UseStoreFile wins; otherwise the config folder's path is filled in once and kept.
engine::KeyValueStore& Preferences::GetStore() {
    if (!store) {
        if (storeFile.empty()) storeFile = engine::Paths::Current().config / engine::KeyValueStore::FILE_NAME;
        store = std::make_unique<engine::KeyValueStore>(storeFile);
    }
    return *store;
}

// Dropping the open store makes the next GetStore open the new file. References handed out earlier
// dangle from here on, and fields already loaded keep their values.
void Preferences::UseStoreFile(const std::filesystem::path& file) {
    storeFile = file;
    store.reset();
}

void Preferences::SaveString(const std::string& key, const std::string& value) { GetStore().SetString(key, value); }
void Preferences::SaveBool(const std::string& key, bool value) { GetStore().SetInt(key, value ? 1 : 0); }
void Preferences::SaveInt(const std::string& key, int value) { GetStore().SetInt(key, value); }
std::string Preferences::LoadString(const std::string& key) { return GetStore().GetString(key).value_or(""); }
// A missing key, or any number other than 1, reads as false.
bool Preferences::LoadBool(const std::string& key) { return GetStore().GetInt(key) == 1; }
int Preferences::LoadInt(const std::string& key) { return GetStore().GetInt(key).value_or(0); }
// The language key stands for all five: if it is there, Load writes no defaults for the others.
bool Preferences::PreferencesExist() { return GetStore().HasKey(KEY_LANGUAGE); }
void Preferences::Flush() { GetStore().Save(); }

void Preferences::WriteDefaults() {
    SaveString(KEY_LANGUAGE, DEFAULT_LANGUAGE);
    SaveBool(KEY_SOUND, true);
    SaveBool(KEY_MUSIC, true);
    SaveBool(KEY_NOTIFICATIONS, true);
    SaveBool(KEY_VIBRATION, true);
}

void Preferences::ResetData() { WriteDefaults(); }

void Preferences::Load() {
    if (!PreferencesExist()) {
        WriteDefaults();
        Flush();
    }
    language = LoadString(KEY_LANGUAGE);
    sound = LoadBool(KEY_SOUND);
    music = LoadBool(KEY_MUSIC);
    notifications = LoadBool(KEY_NOTIFICATIONS);
    vibration = LoadBool(KEY_VIBRATION);
}

void Preferences::Save() {
    SaveString(KEY_LANGUAGE, language);
    SaveBool(KEY_SOUND, sound);
    SaveBool(KEY_MUSIC, music);
    SaveBool(KEY_NOTIFICATIONS, notifications);
    SaveBool(KEY_VIBRATION, vibration);
    Flush();
}

void Preferences::SetLanguage(const std::string& value) {
    // Compared before the assignment, while the old value is still there. The save below happens
    // either way.
    if (value != language) Analytics::OnPreferenceChange("Language", std::string_view(value));
    language = value;
    Save();
}

// The switches report every call, changed or not.
void Preferences::SetSound(bool on) {
    Analytics::OnPreferenceChange("Sound", on);
    sound = on;
    Save();
}

void Preferences::SetMusic(bool on) {
    Analytics::OnPreferenceChange("Music", on);
    music = on;
    Save();
}

void Preferences::SetNotifications(bool on) {
    Analytics::OnPreferenceChange("Notifications", on);
    notifications = on;
    Save();
}

void Preferences::SetVibration(bool on) {
    Analytics::OnPreferenceChange("Vibration", on);
    vibration = on;
    Save();
}

}  // namespace blockfall
