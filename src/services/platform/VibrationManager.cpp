/*
 * Plays the game's haptic patterns when the vibration preference allows it. Awake creates the
 * haptics object, which the other methods use without a null check, so it has to run first. Start
 * then gets Init run, through the loading queue or directly, to learn whether amplitudes are
 * supported. Apart from Win, the patterns are single pulses that differ only in amplitude and go
 * through Pulse.
 */
#include "src/services/platform/VibrationManager.h"

#include "engine/core/Log.h"
#include "engine/files/Files.h"
#include "src/core/ResourceManager.h"
#include "src/core/Singleton.h"
#include "src/persistence/Preferences.h"

namespace blockfall {
namespace {

// With no Preferences object, vibration counts as on.
bool IsVibrationOn() { return !Preferences::instance || Preferences::instance->vibration; }

}  // namespace

VibrationManager::~VibrationManager() { Singleton::ClearInstance(this); }

void VibrationManager::Awake() {
    Singleton::SetInstance(this);
    // The flag is static and could still hold the answer found by an earlier instance.
    androidAmplitudeSupported = false;  // until Init has asked the vibrator
    std::string error;
    const std::filesystem::path file = engine::Paths::Current().assets / "config" / sdk::HapticsSettings::FILE_NAME;
    std::optional<sdk::HapticsSettings> settings = sdk::HapticsSettings::Load(file, error);
    if (!settings) engine::Log::Error("VibrationManager: " + error + "; using the default vibrator", "VibrationManager");
    // Failed settings fall back to default ones, so haptics is set either way.
    haptics = std::make_unique<sdk::Haptics>(settings.value_or(sdk::HapticsSettings{}));
}

void VibrationManager::Start() {
    engine::Handle<VibrationManager> self(this);
    if (ResourceManager::instance)
        ResourceManager::instance->AddToLoadingQueue([self] {
            if (VibrationManager* manager = self.Get()) manager->Init();
        }, "VibrationManager");
    else
        Init();
}

void VibrationManager::Init() {
    androidAmplitudeSupported =
        haptics->GetPlatformVersion() >= AMPLITUDE_MIN_PLATFORM_VERSION && haptics->HasAmplitudeControl();
}

void VibrationManager::Update() { haptics->Update(); }

void VibrationManager::Win() {
    // The segments alternate between pause and pulse: no wait, 40 ms on, 410 ms off and so on,
    // 1465 ms in all.
    if (IsVibrationOn()) haptics->VibratePattern(WIN_TIMINGS, WIN_AMPLITUDES);
}

void VibrationManager::Fail() { Medium(); }

void VibrationManager::Medium() { Pulse(MEDIUM_AMPLITUDE); }

void VibrationManager::Selection() {
    // Until Init has run the flag is false, so a selection stays silent.
    if (androidAmplitudeSupported) Pulse(SELECTION_AMPLITUDE);
}

void VibrationManager::Light() { Pulse(LIGHT_AMPLITUDE); }

void VibrationManager::Heavy() { Pulse(HEAVY_AMPLITUDE); }

void VibrationManager::Pulse(int amplitude) {
    if (IsVibrationOn()) haptics->Vibrate(PULSE_MILLISECONDS, amplitude);
}

}  // namespace blockfall
