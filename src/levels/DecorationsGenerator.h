#pragma once
// The scenery around the playground: a few decorations of the current road-map world, placed in
// front of and behind the playground at every level build and given back at the end of the level.
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace engine {
class SceneObject;
}

namespace blockfall {

class DecorationsGenerator : public engine::Component {
public:
    static constexpr int DECORATION_COUNT = 5;
    static constexpr float MIN_DECORATION_MARGIN = 5.0f;           // world units beyond the playground
    static constexpr float VIEW_HEIGHT_DECORATION_MARGIN = 5.0f;   // world units inside the view's far edge
    static constexpr float DECORATION_SIZE = 4.0f;                 // uniform scale of an average decoration
    static constexpr float MIN_DECORATIONS_DISTANCE = 6.6f;        // world units between two decorations
    static constexpr float DECORATION_ANGLE_RANGE = 60.0f;         // degrees, on each side
    // Position draws one decoration may use; when they run out the level gets fewer decorations.
    static constexpr int MAX_POSITION_DRAWS = 100;
    static constexpr float DECORATION_MAX_HEIGHT = 1.5f * DECORATION_SIZE;  // world units of the tallest

    static inline DecorationsGenerator* instance = nullptr;

    ~DecorationsGenerator() override;

    // Gives back any decorations still placed, then places up to DECORATION_COUNT new ones around a
    // playground of this radius (none when the current world has no decoration).
    void CreateDecorations(float playgroundRadius);
    // Returns every placed decoration to the road map's pool (at Events.Core.End).
    void OnGameSceneEnd();
    // The decorations placed for the current level, in placing order.
    std::vector<engine::SceneObject*> GetDecorations() const;

protected:
    void Awake() override;
    void Start() override;

private:
    // One more decoration at a free position, or nullptr when MAX_POSITION_DRAWS found none.
    engine::SceneObject* CreateNewDecoration(float playgroundRadius);
    engine::Vec3 DrawPosition(float playgroundRadius) const;
    // Its top, seen from the main camera, would stand in the band of the HUD's counters and title at
    // the top of the screen (the play area's countersBand).
    bool ReachesIntoHud(engine::Vec3 position) const;
    bool IsOccupied(engine::Vec3 position) const;

    std::vector<engine::Handle<engine::SceneObject>> decorations;
};

}  // namespace blockfall
