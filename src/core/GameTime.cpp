/*
 * Advances the game's static clocks on each Update by capped deltas, read from the engine time of
 * the world in which Awake last ran.
 */
#include "src/core/GameTime.h"

#include <algorithm>

#include "engine/scene/World.h"

namespace blockfall {

GameTime::~GameTime() {
    // Clears the clock only if it is this world's, so a clock set since by another world survives.
    if (clock == &GetWorld().GetTime()) clock = nullptr;
}

void GameTime::Awake() {
    clock = &GetWorld().GetTime();
    realTime = time = unscaledTime = 0.0f;
}

// Gives 0 until Awake sets the clock; a stall of 0.5 s counts as about 0.067 s.
float GameTime::DeltaTime() { return clock ? std::min(clock->deltaTime, MAX_DELTA_TIME) : 0.0f; }

float GameTime::UnscaledDeltaTime() { return clock ? std::min(clock->unscaledDeltaTime, MAX_DELTA_TIME) : 0.0f; }

void GameTime::Update() {
    realTime += UnscaledDeltaTime();
    unscaledTime += UnscaledDeltaTime();
    time += DeltaTime();
}

}  // namespace blockfall
