#pragma once
// What the framework's analytics needs from the game: the id of the level being played.
#include <string>

#include "engine/scene/Component.h"

namespace blockfall {

class AnalyticsExtensionsBase : public engine::Component {
public:
    static inline AnalyticsExtensionsBase* instance = nullptr;

    ~AnalyticsExtensionsBase() override;

    // The progression id of the current level ("Level0007").
    virtual std::string GetCurrentLevelId() const = 0;

protected:
    void Awake() override;
};

}  // namespace blockfall
