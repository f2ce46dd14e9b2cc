/*
 * Switches a tab between its active and dimmed look. Awake records the colour of the "Base" image,
 * and SetActive works out both looks from that record, so the look on screen is never used as a
 * source. A forced change writes the colour, text and height at once; otherwise three tweens carry
 * them there. A click goes to the pages manager with the tab's index and changes nothing here.
 */
#include "src/features/skins/SkinsMenuTabButton.h"

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "src/features/skins/SkinsMenuPagesManager.h"

namespace blockfall {

void SkinsMenuTabButton::Awake() {
    // Until this has run, initialColor is plain white, and SetActive would tint the tab from that.
    if (engine::SceneObject* base = GetSceneObject().Find("Base"))
        if (auto* image = base->GetComponent<engine::Image>()) initialColor = image->color;
}

void SkinsMenuTabButton::SetActive(bool value, bool force) {
    // `active` starts as false, so without `known` a first SetActive(false) would be skipped and
    // the tab would keep its full colour.
    if (known && value == active && !force) return;
    known = true;
    active = value;
    engine::SceneObject* base = GetSceneObject().Find("Base");
    if (!base) return;
    engine::World& world = GetWorld();
    // Dimming keeps 30% of each channel and sets alpha to 1: a red of 0.8 becomes 0.24.
    const engine::Color inactive(initialColor.r * 0.3f, initialColor.g * 0.3f, initialColor.b * 0.3f, 1.0f);
    const engine::Color imageTarget = active ? initialColor : inactive;
    const engine::Color textTarget = active ? engine::Color(1.0f) : INACTIVE_TEXT_COLOR;
    engine::Handle<engine::Image> image(base->GetComponent<engine::Image>());
    engine::SceneObject* textObject = base->Find("Text");
    engine::Handle<engine::Text> text(textObject ? textObject->GetComponent<engine::Text>() : nullptr);
    engine::Handle<engine::RectTransform> rect(base->GetComponent<engine::RectTransform>());
    // Stops a fade still under way; it would go on writing its old target over the values set
    // below.
    world.Tweens().Kill(colorTween);
    world.Tweens().Kill(textTween);
    world.Tweens().Kill(heightTween);
    if (force) {
        if (image) image->color = imageTarget;
        if (text) text->color = textTarget;
        if (rect) rect->sizeDelta.y = active ? ACTIVE_HEIGHT : 0.0f;
        return;
    }
    colorTween = world.Tweens()
                     .To([image] { return image ? image->color : engine::Color(1.0f); },
                         [image](engine::Color c) {
                             if (image) image->color = c;
                         },
                         imageTarget, COLOR_DURATION)
                     .SetEase(engine::Ease::Linear)
                     .SetUpdate(true)
                     .SetAlive([image] { return image.IsValid(); });
    textTween = world.Tweens()
                    .To([text] { return text ? text->color : engine::Color(1.0f); },
                        [text](engine::Color c) {
                            if (text) text->color = c;
                        },
                        textTarget, COLOR_DURATION)
                    .SetEase(engine::Ease::Linear)
                    .SetUpdate(true)
                    .SetAlive([text] { return text.IsValid(); });
    // Starts from the height at this moment, so a tab switched back halfway, say at 6 units,
    // shrinks from 6 without a jump.
    heightTween = world.Tweens()
                      .To([rect] { return rect ? rect->sizeDelta.y : 0.0f; },
                          [rect](float y) {
                              if (rect) rect->sizeDelta.y = y;
                          },
                          active ? ACTIVE_HEIGHT : 0.0f, HEIGHT_DURATION)
                      .SetEase(engine::Ease::OutQuad)
                      .SetUpdate(true)
                      .SetAlive([rect] { return rect.IsValid(); });
}

void SkinsMenuTabButton::OnClick() {
    if (SkinsMenuPagesManager::instance) SkinsMenuPagesManager::instance->OnTabClicked(index);
}

}  // namespace blockfall
