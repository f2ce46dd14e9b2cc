#pragma once
// The developer overlays of a running game, on one persistent object "DebugOverlays": the grayscale
// switch (C), the recording cursor (M), the live read-outs, the debug lines' and labels' parent,
// and the frames-per-second counter, hidden until the console command "debug.fps".
#include "engine/scene/Component.h"

namespace blockfall {

class FpsMeter;

class DebugOverlays : public engine::Component {
public:
    static constexpr const char* OBJECT_NAME = "DebugOverlays";
    static constexpr float FPS_FONT_SIZE = 36.0f;  // canvas units

    FpsMeter* GetFpsMeter() const;

protected:
    void Awake() override;
    void Start() override;

private:
    engine::SceneObject* fpsObject = nullptr;
};

}  // namespace blockfall
