#pragma once
// Unlock challenges: every unlock of a skin is the completion of its challenge. A feature that
// grants a skin (the buy flow, the chest room, the roulette) sets the challenge's progress to its
// target; the challenge then unlocks the skin once. Locking the skin again clears `finished`
// (ResetFinished), so that a later completion really unlocks it again.
#include <string>

namespace blockfall {

class SkinChallenge {
public:
    virtual ~SkinChallenge() = default;

    // Stores p; at or past the target, clamps to it and, the first time, finishes.
    void SetProgress(int p);
    int GetProgress() const { return progress; }
    bool IsFinished() const { return finished; }
    // The skin was locked again: the next completion unlocks it again.
    void ResetFinished() { finished = false; }

    virtual int GetTargetProgress() const = 0;

protected:
    virtual void OnFinished() = 0;

private:
    int progress = 0;
    bool finished = false;  // not stored: replaying the stored progress finishes it again
};

// A challenge that unlocks one skin of one pack.
class SampleSkinChallenge : public SkinChallenge {
public:
    SampleSkinChallenge(std::string skinType, std::string skinId)
        : skinType(std::move(skinType)), skinId(std::move(skinId)) {}

    const std::string skinType;
    const std::string skinId;

protected:
    void OnFinished() override;  // SkinsManager::UnlockSkin(skinType, skinId)
};

// Bought with gems: done in one step.
class SampleSkinChallengeBuy final : public SampleSkinChallenge {
public:
    using SampleSkinChallenge::SampleSkinChallenge;
    int GetTargetProgress() const override { return 1; }
};

}  // namespace blockfall
