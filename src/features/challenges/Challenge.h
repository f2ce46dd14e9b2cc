#pragma once
// One challenge of the list: how far the current attempt has come, whether it was ever finished,
// whether its attempt is running, and whether its unlock ad was watched. A challenge hears the
// level's verdicts only while it is the active one.
#include <functional>

namespace blockfall {

class Challenge {
public:
    // `onFirstFinish` runs when the challenge is finished for the first time (the manager saves).
    explicit Challenge(std::function<void()> onFirstFinish);
    virtual ~Challenge();
    Challenge(const Challenge&) = delete;
    Challenge& operator=(const Challenge&) = delete;

    // The progress that finishes the challenge.
    virtual int GetTargetProgress() const = 0;

    // Sets the progress; reaching the target finishes the challenge and ends the attempt.
    void SetProgress(int value);

    int progress = 0;
    bool finished = false;                        // stored
    bool active = false;                          // its level is the one being played
    bool tryOver = true;                          // the current attempt has ended
    bool specialUnlockConditionComplete = false;  // its unlock ad was watched (stored)

protected:
    void OnFail();

private:
    std::function<void()> onFirstFinish;
};

// Won by winning its level once.
class ChallengeWinLevel final : public Challenge {
public:
    explicit ChallengeWinLevel(std::function<void()> onFirstFinish);
    int GetTargetProgress() const override { return 1; }

private:
    void OnWin();
};

}  // namespace blockfall
