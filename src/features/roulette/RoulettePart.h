#pragma once
// One segment of the wheel: its prize shown as gems ("Gem" with "Icon" and "Count") or as a skin
// ("Skin" with the model under "Item"), and "UsedOverlay" greying it once won in the period.
#include <string>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace blockfall {

class UnlockableSkin;

class RoulettePart : public engine::Component {
public:
    static constexpr engine::Color USED_COLOR{0.2f, 0.2f, 0.2f, 0.7f};
    static constexpr float FLASH_IN_SECONDS = 0.05f;   // white transparent to white
    static constexpr float FLASH_HOLD_SECONDS = 0.1f;  // then to USED_COLOR over FLASH_OUT_SECONDS
    static constexpr float FLASH_OUT_SECONDS = 0.5f;

    int index = 0;

    // Shows `count` gems.
    void ShowGems(int count);
    // Shows the skin of pack `packId` (its model fitted to the segment, turned by the pack's rotation).
    void ShowSkin(const std::string& packId, const UnlockableSkin& skin);
    void SetUsed(bool used);
    // Plays the win flash on the used overlay.
    void Flash();
    // The screen point of the gem icon (where won gems fly from).
    engine::Vec2 GemIconScreenPosition() const;
    engine::Vec2 SkinScreenPosition() const;

protected:
    void Update() override;

private:
    void ClearSkin();
    float flashTime = -1.0f;  // seconds since the flash began; < 0: none
};

}  // namespace blockfall
