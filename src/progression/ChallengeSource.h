#pragma once
// What the level progression and the score need from the challenges: which challenge is being
// played and how to start one. The challenges manager implements it and registers itself; while
// nothing is registered no challenge is ever active.

namespace blockfall {

class ChallengeSource {
public:
    static inline ChallengeSource* instance = nullptr;

    virtual ~ChallengeSource() {
        if (instance == this) instance = nullptr;
    }

    // List index of the active challenge, or −1 when none is active.
    virtual int GetActiveChallengeIndex() const = 0;
    // Starts the challenge at list index `index`.
    virtual void StartChallenge(int index) = 0;
    // How many challenges there are (0 while none are known).
    virtual int GetChallengeCount() const { return 0; }

    static bool IsChallengeActive() { return instance && instance->GetActiveChallengeIndex() >= 0; }
    static int Count() { return instance ? instance->GetChallengeCount() : 0; }
};

}  // namespace blockfall
