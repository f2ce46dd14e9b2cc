#include "src/ui/hud/TextShadow.h"

#include <algorithm>

#include "engine/scene/SceneObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"

namespace blockfall {

void TextShadow::LateUpdate() {
    engine::Text* shadow = GetComponent<engine::Text>();
    const engine::Text* text = source.Get();
    if (!shadow) return;
    if (!text || !text->GetSceneObject().IsActiveInHierarchy()) {
        shadow->color.a = 0.0f;
        return;
    }
    shadow->text = text->text;
    shadow->fontSize = text->fontSize;
    shadow->alignment = text->alignment;
    shadow->lineSpacing = text->lineSpacing;
    // Its own canvas groups are the text's parents' too; only the text's own alpha and groups below are copied.
    const float ownGroups = std::clamp(engine::CanvasGroup::AlphaAt(text->GetSceneObject()) /
                                           std::max(engine::CanvasGroup::AlphaAt(GetSceneObject()), 1e-3f),
                                       0.0f, 1.0f);
    shadow->color = engine::Color(engine::Vec3(color), color.a * text->color.a * ownGroups);
    GetTransform().SetLocalScale(text->GetTransform().GetLocalScale());
}

}  // namespace blockfall
