/*
 * Gives the manager one default description for each challenge, the number its size check expects,
 * and does nothing when there is no manager.
 */
#include "src/features/challenges/Challenges.h"

#include <memory>
#include <vector>

#include "src/features/challenges/ChallengeData.h"
#include "src/features/challenges/ChallengesManager.h"

namespace blockfall {

void Challenges::Start() {
    if (!ChallengesManager::instance) return;
    std::vector<std::shared_ptr<const ChallengeData>> data;
    for (int i = 0; i < ChallengesManager::CHALLENGE_COUNT; ++i) data.push_back(std::make_shared<DefaultChallengeData>());
    ChallengesManager::instance->SetChallengesData(std::move(data));
}

}  // namespace blockfall
