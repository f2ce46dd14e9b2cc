#pragma once
// The ads SDK's foot in the frame loop: advances the SDK's clock every frame, opens the test ad
// screen for the ad on screen, and draws one banner strip per visible banner view.
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace engine {
class SceneObject;
}

namespace sdk::ads {

class TestAdNetwork;
class TestAdScreen;
class BannerView;

class AdsSdkPresenter final : public engine::Component {
public:
    static constexpr int BANNER_SORTING_ORDER = 31000;  // over every screen, under a full-screen ad
    static constexpr const char* BANNER_OBJECT_NAME = "TestBanners";

    explicit AdsSdkPresenter(std::weak_ptr<TestAdNetwork> network) : network(std::move(network)) {}

    int GetBannerStripCount() const { return static_cast<int>(strips.size()); }

protected:
    void Update() override;

private:
    void UpdateFullScreenAd(TestAdNetwork& net);
    void UpdateBanners(TestAdNetwork& net);
    engine::SceneObject& BannerCanvas();
    void RemoveEverything();

    std::weak_ptr<TestAdNetwork> network;
    engine::Handle<TestAdScreen> screen;
    engine::Handle<engine::SceneObject> bannerCanvas;
    std::vector<std::pair<std::weak_ptr<BannerView>, engine::Handle<engine::SceneObject>>> strips;
    std::vector<std::shared_ptr<BannerView>> visible;  // this frame's visible views
};

}  // namespace sdk::ads
