// The player's settings in the key-value store.
#include <gtest/gtest.h>

#include "engine/files/KeyValueStore.h"
#include "engine/scene/World.h"
#include "src/persistence/Preferences.h"
#include "tests/TestSupport.h"

using namespace blockfall;

namespace {

// Tests the settings component against a real store file in a temporary folder. SetUp points the
// component's static store at that file before any test creates the component, because creation is
// when the settings are loaded or the defaults written. Tests then compare three places that can
// differ: the fields of the live component, the static store behind it, and the file as a separate
// store reads it.
class PreferencesTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    // Built from dir, so it has to stay declared after it: members are initialised in declaration
    // order.
    std::filesystem::path file = dir.Path() / "config" / engine::KeyValueStore::FILE_NAME;
    engine::World world;

    void SetUp() override {
        Preferences::UseStoreFile(file);
        world.RegisterScene("Test", nullptr);
        world.LoadScene("Test");
    }
    // The store path is static and outlives the fixture, so it is cleared before the temporary
    // folder goes away.
    void TearDown() override { Preferences::UseStoreFile({}); }
    // What is on disk, read by a store of its own.
    engine::KeyValueStore OnDisk() const { return engine::KeyValueStore(file); }
    Preferences* Create() { return world.CreateObject("Preferences").AddComponent<Preferences>(); }
};

TEST_F(PreferencesTest, TheFirstStartWritesTheDefaults) {
    Preferences* preferences = Create();
    EXPECT_EQ(preferences->GetLanguage(), "English");
    EXPECT_TRUE(preferences->IsSoundOn() && preferences->IsMusicOn() && preferences->AreNotificationsOn() &&
                preferences->IsVibrationOn());
    const engine::KeyValueStore disk = OnDisk();
    EXPECT_EQ(disk.GetString("language"), "English");
    for (const char* key : {"sound", "music", "notifications", "vibration"}) EXPECT_EQ(disk.GetInt(key), 1) << key;
}

TEST_F(PreferencesTest, OnlyAStoredOneReadsAsOn) {
    {
        engine::KeyValueStore store(file);
        store.SetString("language", "Deutsch");
        store.SetInt("sound", 2);
        store.SetInt("notifications", 1);
        store.SetString("vibration", "1");
        // Saved and closed before the component is created, so that it starts from an existing
        // store with "music" missing.
        ASSERT_TRUE(store.Save());
    }
    Preferences* preferences = Create();
    EXPECT_EQ(preferences->GetLanguage(), "Deutsch");
    EXPECT_FALSE(preferences->IsSoundOn()) << "2 is not 1";
    EXPECT_FALSE(preferences->IsMusicOn()) << "missing while the store exists";
    EXPECT_TRUE(preferences->AreNotificationsOn());
    EXPECT_FALSE(preferences->IsVibrationOn()) << "a text is not the integer 1";
}

TEST_F(PreferencesTest, EverySetterWritesAllFiveKeys) {
    Preferences* preferences = Create();
    // With the file gone, its return after a setter that changes no value proves that the setter
    // wrote.
    std::filesystem::remove(file);
    preferences->SetSound(true);  // unchanged, and still written
    EXPECT_TRUE(std::filesystem::exists(file));
    preferences->SetMusic(false);
    preferences->SetLanguage("Français");
    const engine::KeyValueStore disk = OnDisk();
    EXPECT_EQ(disk.GetString("language"), "Français");
    EXPECT_EQ(disk.GetInt("sound"), 1);
    EXPECT_EQ(disk.GetInt("music"), 0);
    EXPECT_EQ(disk.GetInt("vibration"), 1);

    Preferences::ResetData();
    EXPECT_FALSE(preferences->IsMusicOn()) << "resetting the store leaves the loaded fields";
    EXPECT_EQ(OnDisk().GetInt("music"), 0) << "and does not flush";
    // The three places now disagree: the field is still off, the file still holds 0, and the store
    // itself already answers 1.
    EXPECT_EQ(Preferences::LoadInt("music"), 1);
}

}  // namespace
