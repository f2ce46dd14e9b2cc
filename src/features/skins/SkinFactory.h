#pragma once
// Dresses the hole: at every level start and whenever a worn skin changes, the hole's "Skin" child
// gets a fresh instance of the worn "hole" skin's template (the default look without a catalogue).
#include "engine/scene/Component.h"

namespace engine {
class Template;
}

namespace blockfall {

class SkinFactory : public engine::Component {
public:
    static constexpr const char* SKIN_CHILD = "Skin";
    static constexpr const char* SKIN_TYPE = "hole";

    // Replaces whatever is under "Skin" with the worn skin's look.
    void Dress();

protected:
    void Start() override;

private:
    const engine::Template* defaultLook = nullptr;
};

}  // namespace blockfall
