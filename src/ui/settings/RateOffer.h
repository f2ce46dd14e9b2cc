#pragma once
// A five-star rating card, shown once by the offer manager: a star must be picked before the rate
// button works; a rating above three goes on to the store's review or rating page. The close button
// appears after a moment. Either answer tells the offer manager, so the card is not shown again.
#include "engine/core/Object.h"
#include "engine/scene/Routine.h"
#include "src/ui/framework/UiElement.h"

namespace engine {
class CanvasGroup;
class SceneObject;
}  // namespace engine

namespace blockfall {

class RateOffer : public UiElement {
public:
    static constexpr int STAR_COUNT = 5;
    static constexpr int MIN_STORE_RATING = 4;           // ratings from here on open the store page
    static constexpr float CLOSE_BUTTON_DELAY = 3.0f;    // seconds of real time

    void OnShow() override;
    // Star `index` (0 to 4) picked: a rating of index + 1.
    void OnStarClicked(int index);
    void OnRateClicked();
    void OnCloseClicked();
    bool HandleBackButton() override;

    int GetSelectedRating() const { return selectedRating; }

protected:
    void Awake() override;

private:
    void SetStars(int litCount);
    void Close();
    engine::Routine ShowCloseButtonLater();

    int selectedRating = 0;
    engine::Handle<engine::SceneObject> box;
    engine::Handle<engine::SceneObject> starsParent;
    engine::Handle<engine::SceneObject> rateButton;
    engine::Handle<engine::SceneObject> rateButtonLight;
    engine::Handle<engine::CanvasGroup> closeButton;
};

}  // namespace blockfall
