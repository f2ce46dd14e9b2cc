/*
 * Checks and logs each requested vibration, then plays it on a game controller as a list of timed
 * segments. Vibrate and VibratePattern both reduce to StartRumble, which starts the first segment,
 * and Update moves to the next once the current one's end time has passed. Without regular Update
 * calls a pattern therefore stops after its first segment. The controller is looked for only when
 * a vibration starts, and stays open for later ones.
 */
#include "sdk/haptics/Haptics.h"

#include <SDL.h>

#include <algorithm>

#include "engine/core/Log.h"

namespace sdk {
namespace {

constexpr const char* LOG_CONTEXT = "Haptics";
constexpr Uint16 DEFAULT_RUMBLE = 0xC000;  // controller motor strength for the vibrator's default amplitude

std::string List(std::span<const int> values) {
    std::string text = "[";
    for (size_t i = 0; i < values.size(); ++i) text += (i ? ", " : "") + std::to_string(values[i]);
    return text + "]";
}

}  // namespace

Haptics::Haptics(HapticsSettings initial) : settings(initial) {}

// The controller is closed before its subsystem shuts down, and the subsystem is released only if
// this object started it.
Haptics::~Haptics() {
    if (controller) SDL_GameControllerClose(controller);
    if (controllerSubsystemStarted) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void Haptics::Vibrate(int milliseconds, int amplitude) {
    // Zero milliseconds is accepted, but amplitude 0 is not: silence is only meaningful inside a
    // pattern. The check comes before the vibrator check, so bad arguments are logged even on a
    // phone without one.
    if (milliseconds < 0 || (amplitude != DEFAULT_AMPLITUDE && (amplitude < 1 || amplitude > MAX_AMPLITUDE))) {
        engine::Log::Error("Haptics: refused a vibration of " + std::to_string(milliseconds) + " ms at amplitude " +
                               std::to_string(amplitude) + " (amplitudes are 1..255 or the default)",
                           LOG_CONTEXT);
        return;
    }
    if (!settings.hasVibrator) return;
    // Without amplitude control the vibrator plays its own strength whatever was asked.
    const int played = HasAmplitudeControl() ? amplitude : DEFAULT_AMPLITUDE;
    engine::Log::Info("Haptics: vibrate " + std::to_string(milliseconds) + " ms at " +
                          (played == DEFAULT_AMPLITUDE ? std::string("the default amplitude")
                                                       : "amplitude " + std::to_string(played)),
                      LOG_CONTEXT);
    StartRumble({{milliseconds, played}});
}

void Haptics::VibratePattern(std::span<const int> timings, std::span<const int> amplitudes) {
    const bool badTiming = std::any_of(timings.begin(), timings.end(), [](int t) { return t < 0; });
    const bool badAmplitude = std::any_of(amplitudes.begin(), amplitudes.end(), [](int a) { return a < 0 || a > MAX_AMPLITUDE; });
    if (timings.size() != amplitudes.size() || timings.empty() || badTiming || badAmplitude) {
        engine::Log::Error("Haptics: refused a pattern of timings " + List(timings) + " and amplitudes " + List(amplitudes) +
                               " (equal non-empty lists, timings >= 0, amplitudes 0..255)",
                           LOG_CONTEXT);
        return;
    }
    if (!settings.hasVibrator) return;
    std::vector<Segment> segments;
    // Without amplitude control each non-zero amplitude becomes the default and zero stays silent:
    // 0, 128, 255 turns into 0, -1, -1.
    for (size_t i = 0; i < timings.size(); ++i)
        segments.push_back({timings[i], HasAmplitudeControl() || amplitudes[i] == 0 ? amplitudes[i] : DEFAULT_AMPLITUDE});
    engine::Log::Info("Haptics: pattern timings " + List(timings) + " ms, amplitudes " + List(amplitudes) +
                          (HasAmplitudeControl() ? "" : " (no amplitude control: on or off only)"),
                      LOG_CONTEXT);
    StartRumble(std::move(segments));
}

// A new vibration replaces the one in progress. Callers pass at least one segment, which front()
// depends on.
void Haptics::StartRumble(std::vector<Segment> segments) {
    // Cleared before the controller is looked for, so if there is none Update finds an empty list
    // and does nothing.
    rumble.clear();
    rumbleIndex = 0;
    if (!settings.rumbleController || !FindController()) return;
    rumble = std::move(segments);
    RumbleSegment(rumble.front());
}

void Haptics::Update() {
    if (rumbleIndex >= rumble.size() || std::chrono::steady_clock::now() < segmentEnd) return;
    // Advances at most one segment per call, and the next one is timed from now rather than from
    // the planned end. Segments of 10 ms with a call every 16 ms therefore take about 16 ms each.
    if (++rumbleIndex < rumble.size())
        RumbleSegment(rumble[rumbleIndex]);
    else
        rumble.clear();
}

void Haptics::RumbleSegment(const Segment& segment) {
    segmentEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(segment.milliseconds);
    if (!controller) return;
    // Scales 1..255 to the motors' 16-bit range: 255 gives 65535 and 128 gives 32896. The default
    // amplitude is -1 and has to be picked out before the arithmetic.
    const Uint16 strength = segment.amplitude == DEFAULT_AMPLITUDE
                                ? DEFAULT_RUMBLE
                                : static_cast<Uint16>(segment.amplitude * 0xFFFF / MAX_AMPLITUDE);
    // A zero-length or silent segment stops the motors; SDL ends each rumble after its duration itself.
    SDL_GameControllerRumble(controller, strength, strength, static_cast<Uint32>(std::max(segment.milliseconds, 1)));
}

// Returns an attached controller or null. One that was unplugged is closed first, so the search
// below can take another in its place.
SDL_GameController* Haptics::FindController() {
    if (controller && SDL_GameControllerGetAttached(controller)) return controller;
    if (controller) {
        SDL_GameControllerClose(controller);
        controller = nullptr;
    }
    if (!controllerSubsystemStarted) {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
            engine::Log::Warning(std::string("Haptics: game controllers unavailable: ") + SDL_GetError(), LOG_CONTEXT);
            // Turns rumbling off after a failed start, so later vibrations do not retry and log
            // the same warning until new settings enable it again.
            settings.rumbleController = false;
            return nullptr;
        }
        controllerSubsystemStarted = true;
    }
    SDL_JoystickUpdate();  // notices controllers plugged in since the last look
    // Stops at the first controller that opens; one that fails to open leaves the pointer null and
    // the search goes on.
    for (int index = 0; index < SDL_NumJoysticks() && !controller; ++index)
        if (SDL_IsGameController(index)) controller = SDL_GameControllerOpen(index);
    return controller;
}

}  // namespace sdk
