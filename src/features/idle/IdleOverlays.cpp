/*
 * Creates markers from templates as children of the overlay's own scene object and finds them
 * again by unit id. The child list is the only record of them, so lookups and counts walk it,
 * skipping children already destroyed and those without the indicator component.
 */
#include "src/features/idle/IdleOverlays.h"

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "src/features/idle/BuildIndicator.h"
#include "src/features/idle/PrizeIndicator.h"

namespace blockfall {

PrizeIndicator* PrizeIndicatorsOverlay::Add(const std::string& unitId) {
    // Returning the existing marker keeps one per building, and SetUp is not run on it again.
    if (PrizeIndicator* existing = Find(unitId)) return existing;
    if (!prizeIndicatorTemplate) return nullptr;
    engine::SceneObject& marker = GetWorld().Instantiate(*prizeIndicatorTemplate, &GetSceneObject());
    PrizeIndicator* indicator = marker.GetComponent<PrizeIndicator>();
    if (indicator) indicator->SetUp(unitId);
    return indicator;
}

PrizeIndicator* PrizeIndicatorsOverlay::Find(const std::string& unitId) const {
    for (const auto& child : GetSceneObject().Children())
        if (!child->IsDestroyed())
            if (auto* indicator = child->GetComponent<PrizeIndicator>(); indicator && indicator->unitId == unitId)
                return indicator;
    return nullptr;
}

void PrizeIndicatorsOverlay::Clear() {
    // Destroying while walking the list relies on Destroy leaving the list itself unchanged for
    // now; the IsDestroyed checks elsewhere skip such children.
    for (const auto& child : GetSceneObject().Children()) GetWorld().Destroy(child.get());
}

// Unlike the prize overlay, this does not look for an existing marker, so one unit can have
// several.
void BuildIndicatorsOverlay::Add(const std::string& unitId) {
    if (!buildIndicatorTemplate) return;
    engine::SceneObject& marker = GetWorld().Instantiate(*buildIndicatorTemplate, &GetSceneObject());
    if (auto* indicator = marker.GetComponent<BuildIndicator>()) indicator->SetUp(unitId);
}

void BuildIndicatorsOverlay::Stop(const std::string& unitId) {
    // No early exit, since repeated Add calls may have left more than one hammer for the unit.
    for (const auto& child : GetSceneObject().Children())
        if (!child->IsDestroyed())
            if (auto* indicator = child->GetComponent<BuildIndicator>(); indicator && indicator->unitId == unitId)
                indicator->Stop();
}

int BuildIndicatorsOverlay::RunningCount() const {
    int count = 0;
    // Stopped hammers can still be children, so the flag decides, not the number of children.
    for (const auto& child : GetSceneObject().Children())
        if (!child->IsDestroyed())
            if (auto* indicator = child->GetComponent<BuildIndicator>(); indicator && !indicator->stopped) ++count;
    return count;
}

void BuildIndicatorsOverlay::Clear() {
    for (const auto& child : GetSceneObject().Children()) GetWorld().Destroy(child.get());
}

}  // namespace blockfall
