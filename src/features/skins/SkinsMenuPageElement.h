#pragma once
// One skin on a page of the skins menu: the skin's live 3D model in "Skin" (turned by the pack's
// menu rotation, animated), a check mark while it is worn, a "NEW" mark while it is owned and never
// worn, a lock and a dark silhouette while it is locked. A tap wears an owned skin; a tap on the worn
// skin closes the menu.
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"
#include "src/features/skins/SkinsConfig.h"

namespace engine {
class SceneObject;
}

namespace blockfall {

class UnlockableSkin;

class SkinsMenuPageElement : public engine::Component {
public:
    static constexpr float BALL_ROTATION_SPEED_UNLOCKED = 60.0f;  // degrees per second of unscaled time
    static constexpr float BALL_ROTATION_SPEED_LOCKED = 60.0f;
    static constexpr float SELECTION_GLOW_ALPHA_CHANGE_SPEED = 4.0f;  // per second of unscaled time
    static constexpr float SWAY_ANGLE = 15.0f;                        // degrees each way
    static constexpr float SWAY_DURATION = 3.0f;                      // seconds of one swing
    static constexpr float LOCKED_ALPHA = 0.5f;
    static constexpr float LOCKED_TINT = 0.22f;  // brightness of a locked skin's silhouette

    std::string type;  // pack id
    std::string id;    // skin id
    SkinsConfig::SkinAnimation skinAnimation = SkinsConfig::SkinAnimation::ROTATE;

    // Puts the skin's model under "Skin" at `scale` (model units to canvas units) and `rotation`.
    void SetSkin(const UnlockableSkin* skin, float scale, engine::Vec3 rotation);
    // Whether the element shows its skin as locked (a bought skin stays hidden until its reveal).
    bool ShowsLocked() const;
    void OnClick();
    engine::SceneObject* Model() const { return model.Get(); }

protected:
    void Start() override;
    void Update() override;

private:
    void Refresh(bool force);
    void SetTint(float brightness);

    engine::Handle<engine::SceneObject> turn;   // turns about the skin's own axis
    engine::Handle<engine::SceneObject> model;  // the skin's instance
    float turnAngle = 0.0f;
    float swayTime = 0.0f;
    int shownState = -1;  // 0 locked, 1 owned, 2 worn: what the marks show
    float tint = -1.0f;
};

}  // namespace blockfall
