#pragma once
// A pooled piece of the road map: ten level buttons along a winding road over a strip of ground in
// its world's colour, blending into the next world's at its far end, with the world's decorations
// scattered beside the road.
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "src/core/KRandom.h"
#include "src/core/ReusableObject.h"

namespace engine {
class Material;
struct Mesh;
class Template;
class World;
}  // namespace engine

namespace blockfall {

class RoadMapLevelButton;

class RoadMapChunk : public ReusableObject {
public:
    static constexpr int LEVEL_COUNT = 10;                    // buttons per chunk
    static constexpr float CHUNK_DEPTH = 1.0f;                // map units along z
    static constexpr float BUTTON_SCALE = 0.1f;               // map units across a button
    static constexpr KRandom::Domain<float> BUTTON_SCALE_MULTIPLIER_RANGE{0.8f, 1.0f};
    static constexpr KRandom::Domain<int> DECORATION_COUNT_RANGE{7, 20};  // upper bound excluded
    static constexpr KRandom::Domain<float> DECORATION_SCALE_RANGE{0.05f, 0.1f};
    static constexpr float MIN_DECORATION_DISTANCE = 1.2f * 0.1f;  // 1.2 × the largest decoration scale
    static constexpr int MAX_DECORATION_TRY_COUNT = 20;
    static constexpr float BREATHE_SCALE_CHANGE = 0.075f;
    static constexpr float PATH_AMPLITUDE = 0.26f;  // map units the road swings to each side
    static constexpr int ROAD_MAP_LAYER = 20;
    static constexpr const char* ROAD_MAP_LAYER_NAME = "RoadMap";
    static constexpr const char* TEMPLATE_NAME = "RoadMapChunk";

    // The chunk template: "Buttons" (ten RoadMapLevelButtons), "Decorations", "DecorationGuides",
    // "Ground", "Gradient" and "Road", everything on the road-map layer.
    static const engine::Template& CreateTemplate(engine::World& world);
    // Names the road-map layer (process-wide, like every layer name).
    static void NameLayer();
    // Where the road passes at step t of a chunk (t = 0..9 at the buttons), in chunk space. The
    // first button stands 0.15 into its chunk, clear of the bottom bar when the map starts at level 1.
    static engine::Vec3 PathPoint(float t);

    // Lays the chunk out for chunk `index` seen before level `currentLevel`.
    void Init(int index, int currentLevel);
    int GetIndex() const { return index_; }
    const std::vector<RoadMapLevelButton*>& GetButtons() const { return buttons; }
    std::vector<engine::SceneObject*> GetDecorations() const;

    void OnRecycle() override;

private:
    void Collect();
    void StopAnimations();
    void PlaceDecorations(KRandom::Generator& random);
    bool Overlaps(engine::Vec3 point, float radius) const;
    void Breathe(engine::SceneObject& decoration, float scale, KRandom::Generator& random);

    int index_ = -1;
    std::vector<RoadMapLevelButton*> buttons;
    std::shared_ptr<engine::Material> groundMaterial;
    std::shared_ptr<engine::Mesh> gradientMesh;
    std::vector<engine::Handle<engine::SceneObject>> decorations;
    engine::Handle<engine::SceneObject> decorationsParent;
    std::vector<engine::Vec3> decorationGuides;  // chunk space
    bool collected = false;
};

}  // namespace blockfall
