/*
 * Builds the connectivity overlay's objects in a scene: a root with a canvas of its own, and under
 * that an "Elements" node holding the cover, the icon and the two texts. What can be seen hangs
 * under one CanvasGroup that starts transparent, so the overlay is in place but unnoticed. The
 * NoInternetOverlay component goes on the root last, once the tree below it is complete.
 */
#include "src/ui/layouts/NoInternetLayout.h"

#include "engine/scene/World.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "src/services/platform/NoInternetOverlay.h"
#include "src/ui/framework/UiColors.h"
#include "src/ui/framework/UiIcons.h"
#include "src/ui/framework/UiKit.h"

namespace blockfall {
namespace {

constexpr int NO_INTERNET_SORTING_ORDER = 900;  // over the game's canvas, under the scene transition's (1000)
const engine::Color COVER_COLOR{0.09f, 0.10f, 0.16f, 0.92f};

}  // namespace

void BuildNoInternetOverlay(engine::Scene& scene) {
    using Layout = UiKit::Layout;
    using Anchor = UiKit::Anchor;
    engine::World& world = scene.GetWorld();
    engine::SceneObject& root = world.CreateObjectIn(scene, "NoInternetOverlay");
    engine::SceneObject& canvas = UiKit::RootCanvas(world, "NoInternetCanvas", NO_INTERNET_SORTING_ORDER, &root);
    engine::SceneObject& elements = UiKit::Node(canvas, "Elements", Layout::Stretch());
    // One group governs the whole overlay: alpha fades cover and texts together, and
    // blocksRaycasts has to change with it, or an invisible cover would swallow the game's
    // touches.
    auto& group = *elements.AddComponent<engine::CanvasGroup>();
    group.alpha = 0.0f;
    group.blocksRaycasts = false;
    elements.AddComponent<engine::Image>()->color = COVER_COLOR;
    UiKit::IconLabel(elements, "Icon", UiIcons::WIFI, 120.0f, UiColors::TEXT_LIGHT,
                     Layout::At(Anchor::CENTER, {0.0f, 90.0f}, {200.0f, 160.0f}));
    UiKit::Label(elements, "Title", "No internet connection", 42.0f, UiColors::TEXT_LIGHT,
                 engine::TextAnchor::MIDDLE_CENTER, Layout::At(Anchor::CENTER, {0.0f, -40.0f}, {560.0f, 70.0f}))
        .wrap = false;
    UiKit::Label(elements, "Text", "Please check your connection.\nThe game goes on once it is back.", 28.0f,
                 UiColors::TEXT_LIGHT, engine::TextAnchor::MIDDLE_CENTER,
                 Layout::At(Anchor::CENTER, {0.0f, -140.0f}, {560.0f, 100.0f}));
    root.AddComponent<NoInternetOverlay>();
}

}  // namespace blockfall
