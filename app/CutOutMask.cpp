/*
 * Builds one top-level canvas with up to two opaque black bands as its children, one along each
 * edge, sized in screen pixels.
 */
#include "app/CutOutMask.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace blockfall {

void CutOutMask::Build(engine::World& world, int topPixels, int bottomPixels) {
    engine::SceneObject& root = world.CreateObject(OBJECT_NAME);
    // Game builds the mask before it loads the first scene, so without this the load would remove
    // it.
    world.DontDestroyOnLoad(root);
    engine::Canvas& canvas = *root.AddComponent<engine::Canvas>();
    canvas.sortingOrder = SORTING_ORDER;
    canvas.scaleWithScreenSize = false;  // a canvas unit is a screen pixel
    const auto band = [&](const char* name, float anchorY, float height) {
        if (height <= 0.0f) return;
        engine::SceneObject& object = world.CreateObject(name, &root);
        auto& rect = *object.AddComponent<engine::RectTransform>();
        // Both anchors and the pivot share one edge, so a band spans the full width and grows
        // inwards: 80 pixels at anchorY 1 cover the top 80.
        rect.anchorMin = engine::Vec2(0.0f, anchorY);
        rect.anchorMax = engine::Vec2(1.0f, anchorY);
        rect.pivot = engine::Vec2(0.5f, anchorY);
        rect.anchoredPosition = engine::Vec2(0.0f);
        rect.sizeDelta = engine::Vec2(0.0f, height);
        engine::Image& image = *object.AddComponent<engine::Image>();
        image.color = engine::Color(0.0f, 0.0f, 0.0f, 1.0f);
        image.raycastTarget = false;
    };
    band("Top", 1.0f, static_cast<float>(topPixels));
    band("Bottom", 0.0f, static_cast<float>(bottomPixels));
}

}  // namespace blockfall
