#pragma once
// The two overlays that float markers over the 3D island: timed prizes over the buildings, and
// hammers over the units being built.
#include <string>

#include "src/ui/framework/UiElement.h"

namespace engine {
class Template;
}

namespace blockfall {

class PrizeIndicator;

class PrizeIndicatorsOverlay : public UiElement {
public:
    const engine::Template* prizeIndicatorTemplate = nullptr;

    // A prize marker over the building `unitId` (one per building).
    PrizeIndicator* Add(const std::string& unitId);
    PrizeIndicator* Find(const std::string& unitId) const;
    void Clear();
};

class BuildIndicatorsOverlay : public UiElement {
public:
    const engine::Template* buildIndicatorTemplate = nullptr;

    void Add(const std::string& unitId);
    // Stops every hammer of the unit.
    void Stop(const std::string& unitId);
    int RunningCount() const;
    void Clear();
};

}  // namespace blockfall
