// Haptics in the running game: the patterns reach the vibrator stand-in with their timings and
// amplitudes, only while the vibration preference is on, and Selection() only where the vibrator
// can play amplitudes.
#include <gtest/gtest.h>

#include "app/Game.h"
#include "engine/core/Log.h"
#include "src/core/ResourceManager.h"
#include "src/persistence/Preferences.h"
#include "src/services/platform/VibrationManager.h"
#include "tests/TestSupport.h"

using namespace blockfall;

namespace {

// Runs the whole game headless and checks what is asked of the vibrator, as read back from the
// log. StartOn builds the game, sets the kind of phone and then runs the loading. A test opens its
// log capture after that, plays patterns through VibrationManager::instance and compares the lines
// HapticsLines keeps.
class VibrationManagerTest : public ::testing::Test {
protected:
    testsupport::TempDir data;
    std::unique_ptr<Game> game;

    // Starts the game on a phone of this kind; the stand-in is set before the loading step asks it.
    void StartOn(int platformVersion, bool amplitudeControl) {
        CommandLine options;
        options.headless = true;
        options.dataDir = data.String();
        game = std::make_unique<Game>(options);
        ASSERT_TRUE(game->IsReady()) << game->Error();
        ASSERT_NE(VibrationManager::instance, nullptr);
        // Changes two fields and writes the whole struct back, so the other settings keep their
        // values.
        sdk::HapticsSettings settings = VibrationManager::instance->GetHaptics().GetSettings();
        settings.platformVersion = platformVersion;
        settings.amplitudeControl = amplitudeControl;
        VibrationManager::instance->GetHaptics().SetSettings(settings);
        ASSERT_TRUE(game->RunUntil([] { return ResourceManager::instance && ResourceManager::instance->IsLoadingDone(); }, 600));
    }
    // Keeps the order of logging and drops other info messages, so the running game can't upset
    // the comparisons.
    static std::vector<std::string> HapticsLines(const engine::LogCapture& log) {
        std::vector<std::string> lines;
        for (const std::string& line : log.Messages(engine::LogLevel::Info))
            if (line.starts_with("Haptics:")) lines.push_back(line);
        return lines;
    }
};

TEST_F(VibrationManagerTest, EveryPatternReachesTheVibratorWithItsTimingsAndAmplitudes) {
    StartOn(33, true);
    EXPECT_TRUE(VibrationManager::androidAmplitudeSupported);
    engine::LogCapture log;
    VibrationManager& vibration = *VibrationManager::instance;
    vibration.Win();
    vibration.Fail();
    vibration.Medium();
    vibration.Selection();
    vibration.Light();
    vibration.Heavy();
    game->RunFrames(60);  // a controller, were one connected, rumbles through the pattern meanwhile
    // Lines come in call order: the two equal ones at 127 are Fail and Medium, then Selection at
    // 25, Light at 63 and Heavy at 255. Win's timings alternate wait and pulse: the waits of 0,
    // 410, 635, 110 and 110 ms have amplitude 0, the five pulses of 40 ms have 255.
    EXPECT_EQ(HapticsLines(log),
              (std::vector<std::string>{
                  "Haptics: pattern timings [0, 40, 410, 40, 635, 40, 110, 40, 110, 40] ms, amplitudes "
                  "[0, 255, 0, 255, 0, 255, 0, 255, 0, 255]",
                  "Haptics: vibrate 30 ms at amplitude 127", "Haptics: vibrate 30 ms at amplitude 127",
                  "Haptics: vibrate 30 ms at amplitude 25", "Haptics: vibrate 30 ms at amplitude 63",
                  "Haptics: vibrate 30 ms at amplitude 255"}));

    Preferences::instance->SetVibration(false);
    log.Clear();
    vibration.Win();
    vibration.Medium();
    vibration.Selection();
    vibration.Heavy();
    EXPECT_TRUE(HapticsLines(log).empty()) << "nothing plays with vibration off";
}

TEST_F(VibrationManagerTest, SelectionDoesNothingWithoutAmplitudeControl) {
    struct Phone {
        int platformVersion;
        bool amplitudeControl;
    };
    // Amplitudes need both the hardware and Android API level 26, so each phone lacks one of the
    // two.
    for (const Phone& phone : {Phone{33, false}, Phone{25, true}}) {
        SCOPED_TRACE(phone.platformVersion);
        StartOn(phone.platformVersion, phone.amplitudeControl);
        EXPECT_FALSE(VibrationManager::androidAmplitudeSupported);
        engine::LogCapture log;
        VibrationManager::instance->Selection();
        EXPECT_TRUE(HapticsLines(log).empty());
        VibrationManager::instance->Medium();
        // The capture also covers the Selection() call above, so a total of one line means only
        // Medium() played.
        EXPECT_EQ(HapticsLines(log).size(), 1u) << "other patterns still play";
        // Destroys this game before the next start, because the assignment in StartOn builds the
        // new Game first and two would exist at once.
        game.reset();
    }
    StartOn(33, false);
    engine::LogCapture log;
    VibrationManager::instance->Medium();
    VibrationManager::instance->Win();
    const std::vector<std::string> lines = HapticsLines(log);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Haptics: vibrate 30 ms at the default amplitude");
    EXPECT_TRUE(lines[1].ends_with("(no amplitude control: on or off only)")) << lines[1];
}

}  // namespace
