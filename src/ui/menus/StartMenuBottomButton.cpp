/*
 * Colours the button when it starts: the app's signature colour goes on the image of the child
 * "Base" and a lightened copy on that of "Outline", and a child or image that is missing is passed
 * over.
 */
#include "src/ui/menus/StartMenuBottomButton.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/Image.h"
#include "src/core/App.h"

namespace blockfall {

void StartMenuBottomButton::Start() {
    const engine::Color signature = App::GetSignatureColor();
    if (engine::SceneObject* base = GetSceneObject().Find("Base"))
        if (auto* image = base->GetComponent<engine::Image>()) image->color = signature;
    if (engine::SceneObject* outline = GetSceneObject().Find("Outline"))
        if (auto* image = outline->GetComponent<engine::Image>())
            image->color = signature + engine::Color(OUTLINE_LIGHTEN, OUTLINE_LIGHTEN, OUTLINE_LIGHTEN, 1.0f);
}

}  // namespace blockfall
