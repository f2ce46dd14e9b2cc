#pragma once
// The key counter of the HUD ("Keys" under "Inventory"): three slots "Key1" to "Key3", each lit
// ("Active") or dark ("Inactive") by the chest room's key count.
#include <array>

#include "engine/core/Object.h"
#include "src/ui/framework/UiElement.h"

namespace engine {
class SceneObject;
}

namespace blockfall {

class KeyGroup : public UiElement {
public:
    static constexpr int SLOT_COUNT = 3;

    // Finds the slots and subscribes (once); shows the current key count.
    void Init();
    void Show();
    void Hide();
    bool IsShowing() const;
    // The key count the slots show.
    int GetKeyCount() const { return keyCount; }

protected:
    void Awake() override;

private:
    void SetKeyCount(int count, bool announce);

    bool listenersInitialized = false;
    std::array<engine::Handle<engine::SceneObject>, SLOT_COUNT> keys{};
    int keyCount = 0;
};

}  // namespace blockfall
