#include "src/features/challenges/Challenge.h"

#include "src/core/EventManager.h"

namespace blockfall {

Challenge::Challenge(std::function<void()> firstFinish) : onFirstFinish(std::move(firstFinish)) {
    if (EventManager* events = EventManager::instance)
        events->AddListener<Events::Progression::Fail>(this, [this] { OnFail(); });
}

Challenge::~Challenge() {
    if (EventManager* events = EventManager::instance) events->RemoveListeners(this);
}

void Challenge::SetProgress(int value) {
    progress = value;
    if (value < GetTargetProgress()) return;
    // Only reaching the target ends the attempt: starting one sets the progress to 0 and must
    // leave it running, or the challenge's level would never be played.
    progress = GetTargetProgress();
    if (!finished) {
        finished = true;
        if (onFirstFinish) onFirstFinish();
    }
    tryOver = true;
}

void Challenge::OnFail() {
    if (active) tryOver = true;
}

ChallengeWinLevel::ChallengeWinLevel(std::function<void()> firstFinish) : Challenge(std::move(firstFinish)) {
    if (EventManager* events = EventManager::instance)
        events->AddListener<Events::Progression::Win>(this, [this] { OnWin(); });
}

void ChallengeWinLevel::OnWin() {
    if (active) SetProgress(GetTargetProgress());
}

}  // namespace blockfall
