#pragma once
// The phone's vibrator as the game sees it: one-shot vibrations and patterns of timings and
// amplitudes (0-255), played once. This desktop stand-in logs every vibration with its timings and
// amplitudes and, when a game controller is connected, rumbles it through the same pattern.
#include <chrono>
#include <span>
#include <string>
#include <vector>

#include "sdk/haptics/HapticsSettings.h"

struct _SDL_GameController;

namespace sdk {

class Haptics {
public:
    static constexpr int DEFAULT_AMPLITUDE = -1;  // the vibrator's own strength
    static constexpr int MAX_AMPLITUDE = 255;

    explicit Haptics(HapticsSettings settings = {});
    ~Haptics();
    Haptics(const Haptics&) = delete;
    Haptics& operator=(const Haptics&) = delete;

    const HapticsSettings& GetSettings() const { return settings; }
    void SetSettings(const HapticsSettings& value) { settings = value; }
    void SetAmplitudeControl(bool value) { settings.amplitudeControl = value; }

    int GetPlatformVersion() const { return settings.platformVersion; }
    bool HasVibrator() const { return settings.hasVibrator; }
    bool HasAmplitudeControl() const { return settings.hasVibrator && settings.amplitudeControl; }

    // Vibrates for `milliseconds` at 1..255 or DEFAULT_AMPLITUDE; other values are logged and refused.
    void Vibrate(int milliseconds, int amplitude = DEFAULT_AMPLITUDE);
    // Alternating segments: timings[i] ms at amplitudes[i], no repeat. Lists of different lengths,
    // negative timings or amplitudes outside 0..255 are logged and refused.
    void VibratePattern(std::span<const int> timings, std::span<const int> amplitudes);
    // Steps a controller rumble through the current pattern; call once a frame.
    void Update();

private:
    struct Segment {
        int milliseconds;
        int amplitude;
    };
    void StartRumble(std::vector<Segment> segments);
    void RumbleSegment(const Segment& segment);
    _SDL_GameController* FindController();

    HapticsSettings settings;
    std::vector<Segment> rumble;  // the pattern a controller is playing
    size_t rumbleIndex = 0;
    std::chrono::steady_clock::time_point segmentEnd;
    _SDL_GameController* controller = nullptr;
    bool controllerSubsystemStarted = false;
};

}  // namespace sdk
