#pragma once
// What the challenges menu says about a challenge.
#include <string>

namespace blockfall {

class ChallengeData {
public:
    virtual ~ChallengeData() = default;
    virtual std::string GetDescription() const = 0;
};

class DefaultChallengeData final : public ChallengeData {
public:
    std::string GetDescription() const override { return "Don't eat the red blocks"; }
};

}  // namespace blockfall
