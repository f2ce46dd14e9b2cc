#include "src/ui/menus/SkipLevelButton.h"

#include "engine/scene/World.h"
#include "src/core/EventManager.h"
#include "src/core/MessageManager.h"
#include "src/services/ads/AdManager.h"

namespace blockfall {

SkipLevelButton::~SkipLevelButton() = default;

void SkipLevelButton::Start() {
    // A level that ends or restarts while the ad is pending must not stay frozen, and the late
    // answer must not skip the next level.
    if (EventManager::instance) EventManager::instance->AddListener<Events::Core::Init>(this, [this] { CancelPending(); });
}

void SkipLevelButton::OnPressed() {
    if (!MessageManager::instance || !MessageManager::instance->AskBoolIfAnswered("IsPlaying", false)) return;
    if (pendingRequest != 0) return;  // one ad at a time: a second tap waits for the first answer
    const int request = ++lastRequest;
    pendingRequest = request;
    GetWorld().GetTime().timeScale = AD_TIME_SCALE;
    engine::Handle<SkipLevelButton> self(this);
    auto onSuccess = [self, request] {
        if (SkipLevelButton* button = self.Get()) button->Answer(request, true);
    };
    auto onFailure = [self, request] {
        if (SkipLevelButton* button = self.Get()) button->Answer(request, false);
    };
    if (requestRewardedAd)
        requestRewardedAd(SKIP_LEVEL_ZONE, onSuccess, onFailure);
    else if (AdManager::instance)
        AdManager::instance->ShowRewardedAd(SKIP_LEVEL_ZONE, onSuccess, onFailure);
    else
        onFailure();
}

void SkipLevelButton::Answer(int request, bool watched) {
    if (request != pendingRequest) return;  // cancelled by a level start, or answered already
    pendingRequest = 0;
    GetWorld().GetTime().timeScale = 1.0f;
    if (watched && EventManager::instance) EventManager::instance->Call<Events::Progression::SkipLevel>();
}

void SkipLevelButton::CancelPending() {
    if (pendingRequest == 0) return;
    pendingRequest = 0;
    GetWorld().GetTime().timeScale = 1.0f;
}

}  // namespace blockfall
