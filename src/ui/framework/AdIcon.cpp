/*
 * Shows either the image or the "Text" child on an ad button, chosen once at start from the target
 * store; a missing piece is skipped.
 */
#include "src/ui/framework/AdIcon.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/Image.h"
#include "src/core/App.h"

namespace blockfall {

void AdIcon::Start() {
    const bool googlePlay = App::GetTargetStore() == Store::GOOGLE_PLAY;
    if (engine::Image* image = GetComponent<engine::Image>()) image->SetEnabled(!googlePlay);
    if (engine::SceneObject* text = GetSceneObject().Find("Text")) text->SetActive(googlePlay);
}

}  // namespace blockfall
