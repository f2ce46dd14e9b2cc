#pragma once
// Start-up: waits for the preferences, sets frame pacing, queues its own loading steps and starts
// the transition into the game scene.
#include <optional>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"

namespace blockfall {

class StartupManager : public engine::Component {
public:
    static constexpr int MIN_TARGET_FRAME_RATE = 60;
    static constexpr int TWEEN_CAPACITY = 400;
    static constexpr int SEQUENCE_CAPACITY = 150;
    static constexpr const char* TWEEN_STEP_NAME = "Tweens";

    static inline bool initialized = false;

    std::optional<std::string> shaderVariantCollection;  // warmed up during loading when set
    int displayRefreshRate = 60;                         // the screen's, set by the platform layer

protected:
    void Awake() override { initialized = false; }
    void Start() override;

private:
    engine::Routine StartupRoutine();
};

}  // namespace blockfall
