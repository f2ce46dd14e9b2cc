/*
 * Writes one colour to the image and text components of its own object, skipping whichever is
 * absent; children are not touched.
 */
#include "src/ui/framework/ColoredUiElement.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace blockfall {

void ColoredUiElement::SetColor(engine::Color color) {
    if (engine::Image* image = GetComponent<engine::Image>()) image->color = color;
    if (engine::Text* text = GetComponent<engine::Text>()) text->color = color;
}

}  // namespace blockfall
