#pragma once
// A full-screen layer of the start menu (when the configuration asks for one): tapping anywhere
// starts the level.
#include "engine/scene/Component.h"

namespace blockfall {

class StartOverlay : public engine::Component {
public:
    ~StartOverlay() override;

    // Raises Events.Progression.Start.
    void OnTapped();

protected:
    void Awake() override;

private:
    int clickId = 0;
};

}  // namespace blockfall
