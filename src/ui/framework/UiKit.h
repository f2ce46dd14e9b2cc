#pragma once
// Builds screens in code: rectangles, elements, rounded panels with soft shadows, colourful
// buttons with a lip, labels and icons, switches, all in one look (UiColors, UiIcons).
//
//   SceneObject& canvas = UiKit::RootCanvas(world, "Canvas", 0, &managerObject);
//   auto& menu = UiKit::Element<StartMenu>(canvas, "StartMenu");
//   UiKit::Box box = UiKit::Panel(menu.GetSceneObject(), "Box", UiKit::Layout::At(UiKit::Anchor::CENTER, {0, 0}, {480, 560}));
//   UiKit::ButtonParts play = UiKit::Button(box.object, "PlayButton", "PLAY", UiColors::GREEN,
//                                           UiKit::Layout::At(UiKit::Anchor::BOTTOM, {0, 40}, {320, 110}));
//   play.button.onClick.Add([] { ... });
//
// Sizes and positions are canvas units of the 576 x 1280 reference screen.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/Math.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "src/ui/framework/UiColors.h"
#include "src/ui/framework/UiIcons.h"

namespace engine {
class Button;
class Image;
class World;
}  // namespace engine

namespace blockfall {

class AnimatedUiElement;
class ToggleButton;

class UiKit {
public:
    // Points of a parent's rectangle (x, y as fractions of its width and height).
    struct Anchor {
        static constexpr engine::Vec2 CENTER{0.5f, 0.5f};
        static constexpr engine::Vec2 TOP{0.5f, 1.0f};
        static constexpr engine::Vec2 BOTTOM{0.5f, 0.0f};
        static constexpr engine::Vec2 LEFT{0.0f, 0.5f};
        static constexpr engine::Vec2 RIGHT{1.0f, 0.5f};
        static constexpr engine::Vec2 TOP_LEFT{0.0f, 1.0f};
        static constexpr engine::Vec2 TOP_RIGHT{1.0f, 1.0f};
        static constexpr engine::Vec2 BOTTOM_LEFT{0.0f, 0.0f};
        static constexpr engine::Vec2 BOTTOM_RIGHT{1.0f, 0.0f};
    };

    // Where a node sits in its parent (the fields of a RectTransform).
    struct Layout {
        engine::Vec2 anchorMin{0.5f};
        engine::Vec2 anchorMax{0.5f};
        engine::Vec2 pivot{0.5f};
        engine::Vec2 position{0.0f};  // of the pivot from the anchors' reference point
        engine::Vec2 size{100.0f};    // beyond the anchors' span (the full size when they meet)

        // At one point of the parent, pivot there too: At(Anchor::TOP, {0, -40}, {400, 90}) hangs 40 below the top.
        static Layout At(engine::Vec2 anchor, engine::Vec2 position, engine::Vec2 size);
        // Centred in the parent, moved by `position`.
        static Layout Centered(engine::Vec2 size, engine::Vec2 position = engine::Vec2(0.0f));
        // Fills the parent, inset from each edge.
        static Layout Stretch(float left = 0.0f, float bottom = 0.0f, float right = 0.0f, float top = 0.0f);
        // Fills the parent, inset by the same amount from every edge.
        static Layout Inset(float margin) { return Stretch(margin, margin, margin, margin); }
        // A band across the parent's full width along its top (or bottom) edge, `offset` inward from it.
        static Layout TopBand(float height, float offset = 0.0f);
        static Layout BottomBand(float height, float offset = 0.0f);
        // Anchored to a part of the parent (fractions), with a size beyond it.
        static Layout Span(engine::Vec2 anchorMin, engine::Vec2 anchorMax, engine::Vec2 position = engine::Vec2(0.0f),
                           engine::Vec2 sizeDelta = engine::Vec2(0.0f));
        Layout WithPivot(engine::Vec2 value) const {
            Layout out = *this;
            out.pivot = value;
            return out;
        }
    };

    // An image-bearing node: the object to put content under and the image that colours it.
    struct Box {
        engine::SceneObject& object;
        engine::Image& image;
    };

    struct ButtonParts {
        engine::SceneObject& object;
        engine::Button& button;
        engine::Text& label;  // empty for an icon-only button
        engine::Image& base;  // the coloured face
        AnimatedUiElement& animation;
    };

    static constexpr float PANEL_CORNER_RADIUS = 28.0f;  // canvas units of a panel's corners at its built size
    static constexpr float AUTO_ROUNDNESS = -1.0f;       // roundness giving PANEL_CORNER_RADIUS at the layout's size
    static constexpr float STRETCHED_PANEL_ROUNDNESS = 0.5f;  // when the size is not known from the layout
    static constexpr float BUTTON_ROUNDNESS = 2.4f;  // corners of 0.3 of a button's height: nearly a pill
    static constexpr float BUTTON_LIP = 9.0f;        // canvas units of darker edge under a button's face
    static constexpr float SHADOW_SPREAD = 16.0f;    // canvas units the soft shadow reaches past its shape
    static constexpr float SHADOW_DROP = 7.0f;       // canvas units the shadow sits below its shape
    static constexpr float LABEL_SIZE_RATIO = 0.4f;  // a button label's font size per unit of face height

    // A root canvas with the 576 x 1280 scaler matched on height; under `parent` when given (a UI
    // manager's "Canvas").
    static engine::SceneObject& RootCanvas(engine::World& world, std::string name = "Canvas", int sortingOrder = 0,
                                           engine::SceneObject* parent = nullptr);
    // An empty rectangle on the UI layer.
    static engine::SceneObject& Node(engine::SceneObject& parent, std::string name, const Layout& layout);
    static engine::SceneObject& Node(engine::SceneObject& parent, std::string name, engine::Vec2 anchorMin,
                                     engine::Vec2 anchorMax, engine::Vec2 position, engine::Vec2 size);
    // A full-screen child with a canvas group and the element component T (a UiElement), made with `args`.
    template <class T, class... Args>
    static T& Element(engine::SceneObject& canvas, std::string name, Args&&... args) {
        engine::SceneObject& object = Node(canvas, std::move(name), Layout::Stretch());
        object.AddComponent<engine::CanvasGroup>();
        return *object.AddComponent<T>(std::forward<Args>(args)...);
    }
    // A coloured panel: rounded (a sliced rounded rectangle kept in proportion by a RoundedImage)
    // and with a soft shadow under it, unless asked otherwise. With a shadow the image is on the
    // child "Body", else on the object itself; content goes under `object` either way.
    static Box Panel(engine::SceneObject& parent, std::string name, const Layout& layout,
                     engine::Color color = UiColors::PANEL, bool rounded = true, bool shadow = true,
                     float roundness = AUTO_ROUNDNESS);
    // A full-screen dim backdrop that also takes the touches meant for what lies behind it.
    static Box Dim(engine::SceneObject& parent, std::string name = "Background", engine::Color color = UiColors::DIM);
    // A rounded button: shadow, darker lip, coloured face, white bold label and an optional icon;
    // clickable with press feedback and the "click" sound. Children: "Shadow", "Lip", "Base", "Icon", "Text".
    static ButtonParts Button(engine::SceneObject& parent, std::string name, std::string label, engine::Color color,
                              const Layout& layout, std::optional<uint32_t> icon = std::nullopt, float fontSize = 0.0f);
    // A text in the default rounded bold font.
    static engine::Text& Label(engine::SceneObject& parent, std::string name, std::string text, float fontSize,
                               engine::Color color = UiColors::TEXT_DARK,
                               engine::TextAnchor alignment = engine::TextAnchor::MIDDLE_CENTER,
                               const Layout& layout = Layout::Stretch());
    // One icon of the icon font (UiIcons).
    static engine::Icon& IconLabel(engine::SceneObject& parent, std::string name, uint32_t codePoint, float fontSize,
                                   engine::Color color = UiColors::TEXT_LIGHT, const Layout& layout = Layout::Stretch());
    // A round image (the built-in disc) that does not take touches.
    static engine::Image& Disc(engine::SceneObject& parent, std::string name, const Layout& layout, engine::Color color);
    // Calls `handler` on `target` at each click of `button`, while the target lives.
    template <class T>
    static void OnClick(engine::Button& button, T& target, void (T::*handler)()) {
        engine::Handle<T> handle(&target);
        button.onClick.Add([handle, handler] {
            if (T* object = handle.Get()) (object->*handler)();
        });
    }
    // An on/off switch for a ToggleButton: children "On", "Off", "Toggle" (the knob) and "Text",
    // SWITCH_SIZE suits it.
    static ToggleButton& Switch(engine::SceneObject& parent, std::string name, const Layout& layout,
                                engine::Color onColor = UiColors::GREEN);

    static constexpr engine::Vec2 SWITCH_SIZE{120.0f, 44.0f};  // canvas units
};

}  // namespace blockfall
