#pragma once
// The game's haptic patterns (win, fail, medium, selection, light, heavy), played through the
// phone's vibrator while the vibration preference is on.
#include <array>
#include <memory>

#include "engine/scene/Component.h"
#include "sdk/haptics/Haptics.h"

namespace blockfall {

class VibrationManager : public engine::Component {
public:
    static constexpr int AMPLITUDE_MIN_PLATFORM_VERSION = 26;  // first API level with amplitude control
    static constexpr int PULSE_MILLISECONDS = 30;              // every one-shot pattern's length
    static constexpr int SELECTION_AMPLITUDE = 25;
    static constexpr int LIGHT_AMPLITUDE = 63;
    static constexpr int MEDIUM_AMPLITUDE = 127;
    static constexpr int HEAVY_AMPLITUDE = 255;
    // Five 40 ms full-strength pulses (milliseconds, and amplitudes 0-255 for each segment).
    static constexpr std::array<int, 10> WIN_TIMINGS{0, 40, 410, 40, 635, 40, 110, 40, 110, 40};
    static constexpr std::array<int, 10> WIN_AMPLITUDES{0, 255, 0, 255, 0, 255, 0, 255, 0, 255};

    static inline VibrationManager* instance = nullptr;
    // Set by Init: the platform is new enough and the vibrator can play amplitudes.
    static inline bool androidAmplitudeSupported = false;

    ~VibrationManager() override;

    // The loading step: reads whether amplitudes are supported.
    void Init();

    void Win();
    void Fail();       // as Medium
    void Medium();
    void Selection();  // only where amplitudes are supported: at the default strength it would be far too strong
    void Light();
    void Heavy();

    // The vibrator stand-in (its settings come from assets/config/HapticsSettings.json).
    sdk::Haptics& GetHaptics() { return *haptics; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void Pulse(int amplitude);

    std::unique_ptr<sdk::Haptics> haptics;
};

}  // namespace blockfall
