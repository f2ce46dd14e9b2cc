/*
 * Keeps no copy of the notice: writing and reading both look up the label at "Box/Text" afresh, so
 * a box without that label ignores the write and reads back as empty. The back key ends in Hide
 * too, which leaves the closing to the main UI manager.
 */
#include "src/ui/settings/MessageBox.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/Text.h"
#include "src/ui/framework/UiManagerBase.h"

namespace blockfall {
namespace {

engine::Text* MessageText(const engine::SceneObject& box) {
    engine::SceneObject* object = box.Find("Box/Text");
    return object ? object->GetComponent<engine::Text>() : nullptr;
}

}  // namespace

void MessageBox::ShowMessage(const std::string& text) {
    if (engine::Text* label = MessageText(GetSceneObject())) label->text = text;
}

std::string MessageBox::GetMessage() const {
    const engine::Text* label = MessageText(GetSceneObject());
    return label ? label->text : std::string();
}

void MessageBox::Hide() {
    if (UiManagerBase::main) UiManagerBase::main->Hide(this, false, true);
}

bool MessageBox::HandleBackButton() {
    Hide();
    return true;
}

}  // namespace blockfall
