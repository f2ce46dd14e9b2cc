#pragma once
// Turns every camera's view grey and back, on the action shortcut C ("Toggle grayscale").
#include "engine/scene/Component.h"

namespace blockfall {

class GrayscaleEffectManager : public engine::Component {
public:
    static constexpr const char* SHORTCUT_DESCRIPTION = "Toggle grayscale";

    // Adds a grayscale effect to every camera, or removes them all.
    void Toggle();
    bool IsGrayscale() const { return grayscale; }

protected:
    void Start() override;
    void OnDestroy() override;

private:
    bool grayscale = false;
};

}  // namespace blockfall
