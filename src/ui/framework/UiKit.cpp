/*
 * Builds UI object trees from a few layered pieces. A Layout holds plain rectangle values; Node
 * turns it into a child object with a RectTransform on the UI layer, and panels, buttons, labels
 * and switches are nodes with components added. Creation order matters, since later children are
 * drawn over earlier ones: shadows come first, then bodies, then icons and texts. The builders
 * return references to objects and components that belong to the scene, and keep no state of their
 * own.
 */
#include "src/ui/framework/UiKit.h"

#include <algorithm>

#include "engine/scene/Layers.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "src/ui/effects/RoundedImage.h"
#include "src/ui/framework/AnimatedUiElement.h"
#include "src/ui/framework/ToggleButton.h"

namespace blockfall {
namespace {

using engine::Vec2;

constexpr const char* UI_LAYER = "UI";
constexpr float FALLBACK_LABEL_SIZE = 40.0f;   // canvas units, when a button's height is not known
constexpr float ICON_SIZE_RATIO = 1.15f;       // an icon beside a label is a little larger than the text
constexpr float SWITCH_ROUNDNESS = 4.0f;       // corners of half the height: a pill
constexpr float SWITCH_KNOB_SIZE = 36.0f;
constexpr float SWITCH_FONT_SIZE = 18.0f;
// Corner radius per unit of smaller side and of roundness: the rounded sprite's 25-pixel border
// drawn at the RoundedImage's multiplier of 200 / (side x roundness).
constexpr float CORNER_SHARE = 0.125f;

// When the layer name is unknown the lookup gives a negative index, and the object stays on the
// layer it has.
void PutOnUiLayer(engine::SceneObject& object) {
    const int layer = engine::Layers::NameToLayer(UI_LAYER);
    if (layer >= 0) object.SetLayer(layer);
}

// The roundness counts only for a rounded image: the RoundedImage beside it then adjusts how the
// sliced sprite's corners are drawn. An image that is not rounded stays a plain coloured
// rectangle.
engine::Image& AddImage(engine::SceneObject& object, engine::Color color, bool rounded, float roundness) {
    engine::Image& image = *object.AddComponent<engine::Image>();
    image.color = color;
    if (rounded) {
        image.sprite = engine::Sprite::RoundedRectangle();
        image.type = engine::Image::Type::SLICED;
        object.AddComponent<RoundedImage>()->roundness = roundness;
    }
    return image;
}

// A soft shadow under the rectangle of `parent`, drawn before its other children.
void AddShadow(engine::SceneObject& parent) {
    const float s = UiKit::SHADOW_SPREAD;
    const float d = UiKit::SHADOW_DROP;
    // Negative insets push the edges outward: with a spread of 16 and a drop of 7 the shadow
    // reaches 16 units past the left and right, 23 below and 9 above. It is thus 32 larger each
    // way and centred 7 lower.
    engine::SceneObject& shadow = UiKit::Node(parent, "Shadow", UiKit::Layout::Stretch(-s, -s - d, -s, -s + d));
    engine::Image& image = *shadow.AddComponent<engine::Image>();
    image.sprite = engine::Sprite::SoftShadow();
    image.type = engine::Image::Type::SLICED;
    image.color = UiColors::SHADOW;
    // The shadow reaches past its shape, so as a raycast target it would catch touches beside the
    // button or panel.
    image.raycastTarget = false;
}

}  // namespace

// ---- layouts ------------------------------------------------------------------------------------

UiKit::Layout UiKit::Layout::At(Vec2 anchor, Vec2 position, Vec2 size) {
    return {anchor, anchor, anchor, position, size};
}

UiKit::Layout UiKit::Layout::Centered(Vec2 size, Vec2 position) {
    return At(Anchor::CENTER, position, size);
}

// The pivot is in the middle, so unequal insets shift the centre by half their difference while
// the size shrinks by their sum. Stretch(10, 20, 30, 40) gives position (-10, -10) and size (-40,
// -60); in a 576 x 1280 parent that is 536 x 1220, with the left edge at 10 and the bottom edge at
// 20.
UiKit::Layout UiKit::Layout::Stretch(float left, float bottom, float right, float top) {
    return {Vec2(0.0f), Vec2(1.0f), Vec2(0.5f), Vec2((left - right) * 0.5f, (bottom - top) * 0.5f),
            Vec2(-(left + right), -(bottom + top))};
}

UiKit::Layout UiKit::Layout::TopBand(float height, float offset) {
    // The anchors meet vertically, so the height is absolute, while a width of 0 beyond the
    // anchors' span means the full width. With the pivot on the top edge, the offset is the gap
    // above the band and is negated because y points up.
    return {Vec2(0.0f, 1.0f), Vec2(1.0f, 1.0f), Vec2(0.5f, 1.0f), Vec2(0.0f, -offset), Vec2(0.0f, height)};
}

UiKit::Layout UiKit::Layout::BottomBand(float height, float offset) {
    return {Vec2(0.0f, 0.0f), Vec2(1.0f, 0.0f), Vec2(0.5f, 0.0f), Vec2(0.0f, offset), Vec2(0.0f, height)};
}

UiKit::Layout UiKit::Layout::Span(Vec2 anchorMin, Vec2 anchorMax, Vec2 position, Vec2 sizeDelta) {
    return {anchorMin, anchorMax, Vec2(0.5f), position, sizeDelta};
}

// ---- nodes ----------------------------------------------------------------------------------------

engine::SceneObject& UiKit::RootCanvas(engine::World& world, std::string name, int sortingOrder,
                                       engine::SceneObject* parent) {
    engine::SceneObject& object = world.CreateObject(std::move(name), parent);
    PutOnUiLayer(object);
    engine::Canvas& canvas = *object.AddComponent<engine::Canvas>();
    canvas.sortingOrder = sortingOrder;
    canvas.scaleWithScreenSize = true;
    canvas.referenceResolution = Vec2(engine::Canvas::REFERENCE_WIDTH, engine::Canvas::REFERENCE_HEIGHT);
    // Matching on height keeps the canvas 1280 units tall while its width follows the screen's
    // shape: 1080 x 1920 pixels give a scale of 1.5 and 720 units across. Content placed by
    // absolute x positions must allow for that.
    canvas.matchWidthOrHeight = 1.0f;
    return object;
}

engine::SceneObject& UiKit::Node(engine::SceneObject& parent, std::string name, const Layout& layout) {
    engine::SceneObject& object = parent.GetWorld().CreateObject(std::move(name), &parent);
    PutOnUiLayer(object);
    engine::RectTransform& rect = *object.AddComponent<engine::RectTransform>();
    rect.anchorMin = layout.anchorMin;
    rect.anchorMax = layout.anchorMax;
    rect.pivot = layout.pivot;
    rect.anchoredPosition = layout.position;
    rect.sizeDelta = layout.size;
    return object;
}

engine::SceneObject& UiKit::Node(engine::SceneObject& parent, std::string name, Vec2 anchorMin, Vec2 anchorMax,
                                 Vec2 position, Vec2 size) {
    // This form fixes the pivot at the centre; use a Layout where the rectangle should hang from
    // an edge.
    return Node(parent, std::move(name), Layout{anchorMin, anchorMax, Vec2(0.5f), position, size});
}

// ---- panels ---------------------------------------------------------------------------------------

UiKit::Box UiKit::Panel(engine::SceneObject& parent, std::string name, const Layout& layout, engine::Color color,
                        bool rounded, bool shadow, float roundness) {
    // A negative roundness asks for the standard corner radius. A 480 x 560 panel gets 28 / (0.125
    // x 480), about 0.47. This needs anchors that meet on both axes, because otherwise the size is
    // only an addition to the parent's span and says nothing of the real side; the test for
    // positive sides also keeps the division away from zero.
    if (roundness < 0.0f) {
        // A RoundedImage draws corners of 0.125 x its smaller side x roundness canvas units.
        const bool sized = layout.anchorMin == layout.anchorMax && layout.size.x > 0.0f && layout.size.y > 0.0f;
        roundness = sized ? PANEL_CORNER_RADIUS / (CORNER_SHARE * std::min(layout.size.x, layout.size.y))
                          : STRETCHED_PANEL_ROUNDNESS;
    }
    engine::SceneObject& object = Node(parent, std::move(name), layout);
    if (!shadow) return {object, AddImage(object, color, rounded, roundness)};
    // Children are drawn over their parent's own image, so a shadow under an image on this object
    // would cover it. The image therefore goes on a second child, made after the shadow.
    AddShadow(object);
    engine::SceneObject& body = Node(object, "Body", Layout::Stretch());
    return {object, AddImage(body, color, rounded, roundness)};
}

UiKit::Box UiKit::Dim(engine::SceneObject& parent, std::string name, engine::Color color) {
    return Panel(parent, std::move(name), Layout::Stretch(), color, false, false);
}

// ---- buttons ----------------------------------------------------------------------------------------

UiKit::ButtonParts UiKit::Button(engine::SceneObject& parent, std::string name, std::string label,
                                 engine::Color color, const Layout& layout, std::optional<uint32_t> icon,
                                 float fontSize) {
    engine::SceneObject& object = Node(parent, std::move(name), layout);
    engine::Button& button = *object.AddComponent<engine::Button>();
    AnimatedUiElement& animation = *object.AddComponent<AnimatedUiElement>(true);
    AddShadow(object);
    // The lip fills the whole button and the face, made after it, stops 9 units short of the
    // bottom, which leaves the darker edge showing.
    engine::SceneObject& lip = Node(object, "Lip", Layout::Stretch());
    AddImage(lip, UiColors::Darker(color), true, BUTTON_ROUNDNESS);
    engine::SceneObject& face = Node(object, "Base", Layout::Stretch(0.0f, BUTTON_LIP, 0.0f, 0.0f));
    engine::Image& base = AddImage(face, color, true, BUTTON_ROUNDNESS);

    // The face height is known only when the vertical anchors meet. A button 110 high has a face
    // of 101 and a label size of 40.4; a vertically stretched one, or one no taller than its lip,
    // falls back to 40 unless a font size is given.
    const float faceHeight = layout.anchorMin.y == layout.anchorMax.y ? layout.size.y - BUTTON_LIP : 0.0f;
    const float textSize =
        fontSize > 0.0f ? fontSize : (faceHeight > 0.0f ? faceHeight * LABEL_SIZE_RATIO : FALLBACK_LABEL_SIZE);
    const bool iconOnly = label.empty() && icon;
    Layout textLayout = Layout::Stretch();
    if (icon) {
        const float iconSize = textSize * ICON_SIZE_RATIO;
        if (iconOnly) {
            IconLabel(face, "Icon", *icon, iconSize * 1.3f, UiColors::TEXT_LIGHT);
        } else {
            // With a label size of 40.4 the icon is about 46.5 and its box 65, flush with the
            // face's left edge because the centred pivot sits half a box in. The label is inset by
            // about 52 on the left and 19.5 on the right, so its centre moves some 16 units away
            // from the icon.
            const float iconBox = iconSize * 1.4f;
            IconLabel(face, "Icon", *icon, iconSize, UiColors::TEXT_LIGHT,
                      Layout::At(Anchor::LEFT, Vec2(iconBox * 0.5f, 0.0f), Vec2(iconBox)).WithPivot(Anchor::CENTER));
            textLayout = Layout::Stretch(iconBox * 0.8f, 0.0f, iconBox * 0.3f, 0.0f);
        }
    }
    // Made even for an icon-only button, with empty text, because ButtonParts holds a reference to
    // it.
    engine::Text& text = Label(face, "Text", std::move(label), textSize, UiColors::TEXT_LIGHT,
                               engine::TextAnchor::MIDDLE_CENTER, textLayout);
    text.wrap = false;
    return {object, button, text, base, animation};
}

// ---- texts ------------------------------------------------------------------------------------------

engine::Text& UiKit::Label(engine::SceneObject& parent, std::string name, std::string text, float fontSize,
                           engine::Color color, engine::TextAnchor alignment, const Layout& layout) {
    engine::SceneObject& object = Node(parent, std::move(name), layout);
    engine::Text& label = *object.AddComponent<engine::Text>(std::move(text));
    label.fontSize = fontSize;
    label.color = color;
    label.alignment = alignment;
    label.raycastTarget = false;  // a label never hides the button or panel under it from a touch
    return label;
}

engine::Image& UiKit::Disc(engine::SceneObject& parent, std::string name, const Layout& layout, engine::Color color) {
    engine::SceneObject& node = Node(parent, std::move(name), layout);
    engine::Image& image = *node.AddComponent<engine::Image>();
    image.sprite = engine::Sprite::Circle();
    image.color = color;
    image.raycastTarget = false;
    return image;
}

engine::Icon& UiKit::IconLabel(engine::SceneObject& parent, std::string name, uint32_t codePoint, float fontSize,
                               engine::Color color, const Layout& layout) {
    engine::SceneObject& object = Node(parent, std::move(name), layout);
    engine::Icon& icon = *object.AddComponent<engine::Icon>(codePoint);
    icon.fontSize = fontSize;
    icon.color = color;
    icon.raycastTarget = false;
    return icon;
}

// ---- switches ---------------------------------------------------------------------------------------

ToggleButton& UiKit::Switch(engine::SceneObject& parent, std::string name, const Layout& layout,
                            engine::Color onColor) {
    engine::SceneObject& object = Node(parent, std::move(name), layout);
    object.AddComponent<engine::Button>();
    object.AddComponent<AnimatedUiElement>(true);
    // ToggleButton finds these children by name, so the names must match its lookups. Both
    // backgrounds are active until it first applies a state; "On" is made second and covers "Off"
    // until then.
    AddImage(Node(object, "Off", Layout::Stretch()), UiColors::GREY, true, SWITCH_ROUNDNESS);
    AddImage(Node(object, "On", Layout::Stretch()), onColor, true, SWITCH_ROUNDNESS);
    // The knob and the text start where ToggleButton puts them for the on state, so its
    // KNOB_OFFSET and ON_TEXT_X must change along with these numbers. It moves anchors and x but
    // not the pivot, and the centred pivot makes both ends mirror each other: a knob 36 wide,
    // centred 20 from the side, leaves a gap of 2.
    engine::SceneObject& knob = Node(object, "Toggle", Layout::At(Anchor::RIGHT, Vec2(-20.0f, 0.0f), Vec2(SWITCH_KNOB_SIZE)).WithPivot(Anchor::CENTER));
    engine::Image& knobImage = *knob.AddComponent<engine::Image>();
    knobImage.sprite = engine::Sprite::Circle();
    knobImage.color = UiColors::WHITE;
    Label(object, "Text", "ON", SWITCH_FONT_SIZE, UiColors::TEXT_LIGHT, engine::TextAnchor::MIDDLE_CENTER,
          Layout::At(Anchor::LEFT, Vec2(32.0f, 0.0f), Vec2(64.0f, 40.0f)).WithPivot(Anchor::CENTER))
        .wrap = false;
    // Added last, so the Button and the named children already exist when it looks for them; its
    // search for the Button is made only once.
    return *object.AddComponent<ToggleButton>();
}

}  // namespace blockfall
