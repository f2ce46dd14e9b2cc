#pragma once
// One area of the island: its units (buildings bought with gems, decorations unlocked by an ad),
// the "+" markers over the buildings on offer, and the build sequence that raises a unit piece by
// piece.
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"

namespace engine {
class SceneObject;
class Template;
}  // namespace engine

namespace blockfall {

class AreaController : public engine::Component {
public:
    // How a build is paid for: gems for a building, nothing for a decoration unlocked by an ad.
    enum class Payment { GEMS, AD };

    class UnitController {
    public:
        enum class UnitType { BUYABLE = 0, AD_BASED = 1 };

        std::string unitId;
        std::string unitName;                               // shown in the buy box
        engine::Handle<engine::SceneObject> unitTransform;  // its children are the pieces, built in order
        const engine::Template* unitModel = nullptr;        // the unit's picture in the buy box and the panel
        UnitType unitType = UnitType::BUYABLE;
        int price = 0;                             // gems charged for a building
        int prize = 0;                             // gems a building pays per prize period
        std::vector<std::string> requiredUnitsId;  // units of the same area built before this one is offered
        float indicatorHeight = 6.0f;  // world units above the first piece's centre where its indicators float
        int level = 0;                 // 0 while not built (runtime only)

        bool IsActive() const { return level > 0; }
        // Shows or hides the unit in the area; showing marks it built.
        void SetActive(bool active);
        bool MustAddToBottomPanel() const { return unitType == UnitType::AD_BASED; }
        bool MustGivePrize() const { return unitType == UnitType::BUYABLE; }
        // A building the gem balance pays for (required units are not looked at).
        bool IsBuyable() const;
        // The centre of the bounds of that piece, in the world; the unit's position without it.
        engine::Vec3 GetCenterPosition(int childIndex) const;
        // Where its prize and build indicators float.
        engine::Vec3 GetIndicatorPosition() const;
    };

    static constexpr float ACTIVATE_TIME = 0.05f;   // seconds of real time before a build starts
    static constexpr float PIECE_WAIT = 1.0f;       // seconds of hammering before and after a piece grows
    static constexpr float PIECE_GROW_TIME = 0.5f;  // seconds of the out-back growth of one piece
    static constexpr float CONFETTI_DELAY = 0.5f;   // seconds after the last piece
    static constexpr const char* INDICATORS_OBJECT = "Indicators";

    std::string areaId;
    std::vector<UnitController> units;
    const engine::Template* plusIndicatorTemplate = nullptr;

    const std::string& GetId() const { return areaId; }
    UnitController* GetUnitById(const std::string& id);
    const UnitController* GetUnitById(const std::string& id) const;
    // Builds the unit: charges its price for gems (nothing when the balance is short of it), or
    // for an ad nothing at all; stores it and raises it piece by piece.
    void SetUnitActiveById(const std::string& id, Payment payment = Payment::GEMS);
    std::vector<std::string> GetBottomPanelUnitsIds() const;  // the decorations, in order
    std::vector<std::string> GetUnitsWithPrizeIds() const;    // the stored buildings, in order
    // Buildings not owned yet that the balance pays for.
    int GetBuyableUnitsCount() const;
    // A building that is not built and whose required units all are.
    bool MustShowPlusIndicator(const UnitController& unit) const;
    // Every building is built: the next area may open.
    bool AreAllBuildingsBuilt() const;
    bool IsBuilding() const { return buildsRunning > 0; }

    // The island opens: units show as stored, the markers go up ("offered" only when `open`).
    void SetUp(bool open);
    // The area's buildings come on offer (or go off it) while the island is open.
    void SetOpen(bool value) {
        open = value;
        RefreshPlusIndicators();
    }
    // The island closes: the markers go.
    void TearDown();
    // Shows, hides, creates and colours the markers.
    void RefreshPlusIndicators();

private:
    engine::Routine BuildSequence(std::string unitId);
    engine::SceneObject* Indicators() const;

    std::vector<engine::Handle<engine::SceneObject>> plusIndicators;  // one slot per unit
    bool open = false;
    int buildsRunning = 0;
};

}  // namespace blockfall
