/*
 * Turns the state of the ad network into scene objects once a frame. Update first ticks the
 * network with unscaled time, then opens a screen for the ad being shown, then matches the banner
 * strips to the visible views. The network, screen, canvas and strips are held by weak pointers or
 * handles, so each is looked up again before use. Once the network is gone, the presenter removes
 * what it drew and then itself.
 */
#include "sdk/ads/AdsSdkPresenter.h"

#include <algorithm>

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "sdk/ads/BannerView.h"
#include "sdk/ads/FullScreenAd.h"
#include "sdk/ads/TestAdNetwork.h"
#include "sdk/ads/TestAdScreen.h"

namespace sdk::ads {
namespace {

using engine::Color;
using engine::Vec2;

// The standard banner is 320 × 50 points; on the 576-unit-wide reference canvas that is 1.6 units a point.
constexpr Vec2 BANNER_SIZE{512.0f, 80.0f};  // canvas units
const Color BANNER_COLOR{0.93f, 0.94f, 0.96f, 1.0f};
const Color BANNER_EDGE_COLOR{0.55f, 0.58f, 0.65f, 1.0f};
const Color BANNER_TEXT_COLOR{0.2f, 0.22f, 0.28f, 1.0f};

// Builds three nested objects: the strip in the edge colour, a smaller face on top of it, and the
// label naming the ad unit. The strip is anchored and pivoted at the bottom centre, so its
// anchoredPosition.y is the height of its lower edge.
engine::SceneObject& MakeStrip(engine::SceneObject& parent, const BannerView& view) {
    engine::World& world = parent.GetWorld();
    engine::SceneObject& strip = world.CreateObject("Banner", &parent);
    auto* rect = strip.AddComponent<engine::RectTransform>();
    rect->Set(Vec2(0.5f, 0.0f), Vec2(0.0f), BANNER_SIZE);
    rect->pivot = Vec2(0.5f, 0.0f);
    strip.AddComponent<engine::Image>()->color = BANNER_EDGE_COLOR;
    engine::SceneObject& face = world.CreateObject("Face", &strip);
    auto* faceRect = face.AddComponent<engine::RectTransform>();
    faceRect->Stretch();
    // Counts from the stretched size: the face is 508 × 76 inside the 512 × 80 strip, which leaves
    // the edge colour showing as a border.
    faceRect->sizeDelta = Vec2(-4.0f);
    face.AddComponent<engine::Image>()->color = BANNER_COLOR;
    engine::SceneObject& label = world.CreateObject("Text", &face);
    label.AddComponent<engine::RectTransform>()->Stretch();
    auto* text = label.AddComponent<engine::Text>("Test Banner  " + view.GetAdUnitId());
    text->fontSize = 24.0f;
    text->color = BANNER_TEXT_COLOR;
    text->raycastTarget = false;
    return strip;
}

}  // namespace

void AdsSdkPresenter::Update() {
    std::shared_ptr<TestAdNetwork> net = network.lock();
    if (!net) {
        RemoveEverything();
        GetWorld().Destroy(&GetSceneObject());
        return;
    }
    net->Tick(GetWorld().GetTime().unscaledDeltaTime);
    UpdateFullScreenAd(*net);
    UpdateBanners(*net);
}

void AdsSdkPresenter::UpdateFullScreenAd(TestAdNetwork& net) {
    std::shared_ptr<FullScreenAd> showing = net.GetShowing();
    TestAdScreen* open = screen.Get();
    // Compares the ad as well as the screen, so a new ad gets its own screen even if the previous
    // one is still open, and an ad already on screen is not opened again each frame.
    if (showing && (!open || open->GetAd() != showing.get()))
        screen = &TestAdScreen::Open(GetWorld(), showing, network);
}

engine::SceneObject& AdsSdkPresenter::BannerCanvas() {
    // Created only when the first banner needs it, and again if the handle has gone empty.
    if (engine::SceneObject* existing = bannerCanvas.Get()) return *existing;
    engine::SceneObject& root = GetWorld().CreateObject(BANNER_OBJECT_NAME);
    GetWorld().DontDestroyOnLoad(root);
    root.AddComponent<engine::Canvas>()->sortingOrder = BANNER_SORTING_ORDER;
    bannerCanvas = &root;
    return root;
}

void AdsSdkPresenter::UpdateBanners(TestAdNetwork& net) {
    // Both lists are kept between frames for their capacity: a frame of play allocates nothing here.
    net.GetLiveBannerViews(visible);
    std::erase_if(visible, [](const std::shared_ptr<BannerView>& view) { return !view->IsVisible(); });
    // Strips of views no longer visible go; every visible view gets one, stacked from the bottom,
    // so a view the game forgot to destroy stays in sight.
    std::erase_if(strips, [&](auto& strip) {
        // An expired view locks to null, so its strip is removed just as for a hidden or destroyed
        // one.
        std::shared_ptr<BannerView> view = strip.first.lock();
        const bool keep = view && std::find(visible.begin(), visible.end(), view) != visible.end();
        if (!keep)
            if (engine::SceneObject* object = strip.second.Get()) GetWorld().Destroy(object);
        return !keep;
    });
    for (const std::shared_ptr<BannerView>& view : visible) {
        const bool drawn = std::any_of(strips.begin(), strips.end(),
                                       [&](const auto& strip) { return strip.first.lock() == view; });
        if (!drawn) strips.emplace_back(view, &MakeStrip(BannerCanvas(), *view));
    }
    // A banner at the bottom keeps above the screen's cut-outs there, as the native views do.
    float safeBottom = 0.0f;
    // Without a canvas no strip was ever made, and the inset stays 0.
    if (engine::SceneObject* canvasObject = bannerCanvas.Get()) {
        const engine::UiSystem& ui = GetWorld().GetExtension<engine::UiSystem>();
        const float scale = canvasObject->GetComponent<engine::Canvas>()->ComputeScaleFactor(ui.GetScreenSize());
        // Dividing by the scale factor turns the screen inset into canvas units: an inset of 60 at
        // scale 1.5 gives 40. The lower bound keeps a scale of zero from dividing by zero.
        safeBottom = ui.GetSafeArea().min.y / std::max(scale, 1e-6f);
    }
    // With an inset of 40 the strips sit at 40, 120 and 200. Positions are set anew each frame, so
    // when a strip goes, those above it move down, and a changed safe area takes effect at once.
    for (size_t i = 0; i < strips.size(); ++i)
        if (engine::SceneObject* object = strips[i].second.Get())
            object->GetComponent<engine::RectTransform>()->anchoredPosition =
                Vec2(0.0f, safeBottom + BANNER_SIZE.y * static_cast<float>(i));
    visible.clear();  // holds no view past the frame
}

void AdsSdkPresenter::RemoveEverything() {
    for (auto& strip : strips)
        if (engine::SceneObject* object = strip.second.Get()) GetWorld().Destroy(object);
    strips.clear();
    if (engine::SceneObject* canvas = bannerCanvas.Get()) GetWorld().Destroy(canvas);
    if (TestAdScreen* open = screen.Get()) GetWorld().Destroy(&open->GetSceneObject());
}

}  // namespace sdk::ads
