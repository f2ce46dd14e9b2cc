#pragma once
// The full-screen test ad: a dim background, a white card with "Test Ad", the kind of ad, a
// countdown and, once the countdown has run out, a close button. It closes by itself halfway
// through when the network is set to close ads early, and at the end of its countdown when no
// player can click (no window): the countdown is then counted in frames.
#include <memory>

#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace engine {
class World;
class Text;
class SceneObject;
}  // namespace engine

namespace sdk::ads {

class FullScreenAd;
class TestAdNetwork;

class TestAdScreen final : public engine::Component {
public:
    static constexpr int SORTING_ORDER = 32000;  // above everything, the transition overlay included
    static constexpr const char* OBJECT_NAME = "TestAd";

    // Builds the screen for `ad` as a persistent root object.
    static TestAdScreen& Open(engine::World& world, std::shared_ptr<FullScreenAd> ad,
                              std::weak_ptr<TestAdNetwork> network);

    TestAdScreen(std::shared_ptr<FullScreenAd> ad, std::weak_ptr<TestAdNetwork> network, bool waitsForPlayer);

    // Closes the ad (the close button); watched to the end once the countdown has run out.
    void Close();
    bool IsCountdownOver() const { return countdownOver; }
    bool IsCloseButtonShown() const;
    const FullScreenAd* GetAd() const { return ad.get(); }

protected:
    void Update() override;
    void OnDestroy() override;

private:
    void Build();
    void ShowRemaining();

    std::shared_ptr<FullScreenAd> ad;
    std::weak_ptr<TestAdNetwork> network;
    bool waitsForPlayer;  // a window is there to click in: the countdown is in seconds
    float duration = 0.0f;  // seconds, or frames without a window
    float elapsed = 0.0f;
    bool countdownOver = false;
    bool closed = false;
    engine::Handle<engine::Text> countdownText;
    engine::Handle<engine::Text> hintText;
    engine::Handle<engine::SceneObject> closeButton;
};

}  // namespace sdk::ads
