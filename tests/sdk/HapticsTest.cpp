// The vibrator stand-in refuses what a phone's vibrator would refuse, and its settings file.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/Log.h"
#include "sdk/haptics/Haptics.h"
#include "tests/TestSupport.h"

namespace {

// The tests call sdk::Haptics directly and judge it by the captured log: a refused call leaves an
// error entry, an accepted vibration an info entry. NoController supplies default settings with
// the rumble controller switched off. The settings-file test writes small JSON files to a
// temporary folder and loads them.
sdk::HapticsSettings NoController() {
    sdk::HapticsSettings settings;
    settings.rumbleController = false;
    return settings;
}

TEST(HapticsTest, OutOfRangeVibrationsAndPatternsAreRefused) {
    sdk::Haptics haptics(NoController());
    engine::LogCapture log;
    haptics.Vibrate(30, 0);
    haptics.Vibrate(30, 256);
    haptics.Vibrate(-1, 100);
    const std::vector<int> timings{0, 40}, amplitudes{0, 300}, shorter{255};
    // 300 is above the largest amplitude, 255; the next call has one amplitude for two timings,
    // and the last pattern is empty.
    haptics.VibratePattern(timings, amplitudes);
    haptics.VibratePattern(timings, shorter);
    haptics.VibratePattern({}, {});
    // Three single vibrations and three patterns, with one error for each.
    EXPECT_EQ(log.Messages(engine::LogLevel::Error).size(), 6u);
    EXPECT_TRUE(log.Messages(engine::LogLevel::Info).empty());

    haptics.Vibrate(30, sdk::Haptics::DEFAULT_AMPLITUDE);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Haptics: vibrate 30 ms at the default amplitude"));
    sdk::HapticsSettings silent = NoController();
    silent.hasVibrator = false;
    haptics.SetSettings(silent);
    // Drops the entries made so far, so the log can be expected to be completely empty after the
    // next call.
    log.Clear();
    haptics.Vibrate(30, 100);
    EXPECT_TRUE(log.Entries().empty()) << "a phone without a vibrator stays still";
}

TEST(HapticsTest, SettingsFileOverridesTheDefaultsAndNamesABadField) {
    testsupport::TempDir dir;
    const auto file = dir.Path() / sdk::HapticsSettings::FILE_NAME;
    // The temporary stream closes at the end of this statement, so the text is on disk before Load
    // reads it.
    std::ofstream(file) << R"({"platformVersion": 24, "amplitudeControl": false})";
    std::string error;
    std::optional<sdk::HapticsSettings> settings = sdk::HapticsSettings::Load(file, error);
    ASSERT_TRUE(settings) << error;
    EXPECT_EQ(settings->platformVersion, 24);
    EXPECT_FALSE(settings->amplitudeControl);
    // The file does not mention this field, so it keeps its default.
    EXPECT_TRUE(settings->hasVibrator);

    std::ofstream(file) << R"({"amplitudeControl": "yes"})";
    EXPECT_FALSE(sdk::HapticsSettings::Load(file, error));
    EXPECT_NE(error.find("field \"amplitudeControl\""), std::string::npos) << error;
}

}  // namespace
