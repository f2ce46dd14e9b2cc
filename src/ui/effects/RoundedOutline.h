#pragma once
// Rounds an outline image drawn around a RoundedImage so its corners follow the target's: the
// outline's roundness is the target's scaled by the two images' sizes.
#include "engine/core/Object.h"
#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"
#include "engine/ui/RectTransform.h"

namespace blockfall {

class RoundedImage;

class RoundedOutline : public engine::Component {
public:
    engine::Handle<RoundedImage> target;

    void UpdateSprite();
    // max(min(width, height), 0.001) of a rectangle.
    static float GetMinDimensions(const engine::RectTransform& rectangle);

protected:
    void Start() override;
    // Again each time it is shown: a screen hidden before its first layout settled keeps the
    // placeholder rectangle's multiplier otherwise.
    void OnEnable() override;

private:
    engine::Routine UpdateAfterLayout();

    bool targetMissingLogged = false;
};

}  // namespace blockfall
