#pragma once
// What the game's screens need from the challenges beyond the active one: the start menu's badge,
// ending the attempt after a win, whether that win was the challenge's first, and opening a
// challenge's box in the challenges menu. The challenges feature implements it and registers
// itself; while nothing is registered there is no badge, every challenge counts as unfinished,
// every win as a first finish, and the calls do nothing.

namespace blockfall {

class ChallengeMenuSource {
public:
    static inline ChallengeMenuSource* instance = nullptr;

    virtual ~ChallengeMenuSource() {
        if (instance == this) instance = nullptr;
    }

    // The challenges button wants its notification (no challenge started yet, level high enough).
    virtual bool ShouldShowNotification() const = 0;
    // Marks the active challenge's attempt as over.
    virtual void SetTryOver() = 0;
    // Whether the challenge at list index `index` has been won once.
    virtual bool IsChallengeFinished(int index) const = 0;
    // Opens the box of the challenge at list index `index` in the challenges menu.
    virtual void ShowChallenge(int index) = 0;
    // True when the active challenge was finished now for the first time (a replay of a finished
    // challenge earns nothing and goes straight back).
    virtual bool WasCurrentChallengeFinishedForFirstTime() const = 0;

    static bool NotificationWanted() { return instance && instance->ShouldShowNotification(); }
    static void EndAttempt() {
        if (instance) instance->SetTryOver();
    }
    static bool Finished(int index) { return instance && instance->IsChallengeFinished(index); }
    static bool FinishedForFirstTime() { return !instance || instance->WasCurrentChallengeFinishedForFirstTime(); }
    static void OpenChallenge(int index) {
        if (instance) instance->ShowChallenge(index);
    }
};

}  // namespace blockfall
