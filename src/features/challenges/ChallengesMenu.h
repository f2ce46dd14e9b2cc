#pragma once
// The challenges menu: a list of the fifteen challenges, coloured from blue over green and yellow
// to red (grey while locked), each with its number, lock, unlock-ad mark or check mark; a tap on
// an open challenge shows its box with the start button, on one that waits for its unlock ad the
// video box.
//
// Objects: "ScrollRect/ListParent/Challenges/<one child per challenge>" with "Button" (its face
// "Button/Base" and lip "Button/Lip" take the colour), "Lock", "NumberLayout/Number",
// "NumberLayout/Video" and "CheckMark"; "ChallengeBox" and "VideoBox", each with
// "Box/TopBar/Title", "Box/Buttons/Start" and "Box/CloseButton"; the challenge box also has
// "Box/Description".
#include <string>

#include "engine/core/Math.h"
#include "engine/scene/Routine.h"
#include "src/ui/framework/UiElement.h"

namespace engine {
class SceneObject;
}

namespace blockfall {

class ChallengesMenu : public UiElement {
public:
    static constexpr float APPEAR_INTERVAL = 0.03f;           // seconds of real time between elements
    static constexpr float FAST_APPEAR_INTERVAL = 0.015f;     // while the challenge box is up
    static constexpr float FINISHED_BRIGHTNESS = 0.75f;
    static constexpr const char* UNLOCK_ZONE = "unlock-challenge";
    static constexpr const char* BOX = "ChallengeBox";
    static constexpr const char* VIDEO_BOX = "VideoBox";

    static inline ChallengesMenu* instance = nullptr;

    ~ChallengesMenu() override;

    // The colour of element `index` of `count`: blue towards green, green towards yellow, yellow
    // towards red; darker when finished, grey when locked.
    static engine::Color ElementColor(int index, int count, bool finished, bool locked);

    void OnShow() override;
    bool HandleBackButton() override;

    // A tap on element `index`: the challenge box, the video box, or nothing while locked.
    void OnChallengeClicked(int index);
    // Shows the box of challenge `index` with its title, description and start button.
    void ShowChallenge(int index);
    void ShowVideoBox(int index);
    void HideBoxes();
    void OnStartPressed();
    void OnVideoStartPressed();
    void OnBackPressed();
    bool IsChallengeBoxShown() const;
    bool IsVideoBoxShown() const;
    int GetShownIndex() const { return shownIndex; }
    // Colours the elements and sets their marks from the challenges' state.
    void Refresh(bool popMarks);

protected:
    void Awake() override;

private:
    engine::SceneObject* List() const;
    engine::SceneObject* Box(const char* name) const;
    void ShowBox(const char* name, int index);
    void OnVideoWatched(int index);
    engine::Routine AppearOneByOne();

    int shownIndex = -1;
};

}  // namespace blockfall
