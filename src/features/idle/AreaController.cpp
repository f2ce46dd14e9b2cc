/*
 * Shows an area's units as stored, keeps "+" markers over the buildings on offer and plays the
 * build of a unit. SetUp has to run before markers can appear, because it creates the object they
 * hang under. SetUnitActiveById settles payment, starts the build routine, stores the unit and
 * refreshes the markers. The offer, prize and completion checks take a unit as built if either its
 * runtime level or IdleManager's record says so, which lets them answer before SetUp has run.
 */
#include "src/features/idle/AreaController.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "src/core/EventManager.h"
#include "src/features/idle/Idle.h"
#include "src/features/idle/IdleManager.h"
#include "src/features/idle/IdlePool.h"
#include "src/features/idle/IdleUiManager.h"
#include "src/features/idle/PlusIndicatorController.h"
#include "src/progression/GemManager.h"
#include "src/services/platform/AudioManager.h"
#include "src/services/platform/SfxManager.h"

namespace blockfall {
namespace {

int GemBalance() {
    return GemManager::instance ? GemManager::instance->GetGemCount() : 0;
}

bool Stored(const std::string& areaId, const std::string& unitId) {
    return IdleManager::instance && IdleManager::instance->HasUnit(areaId, unitId);
}

constexpr engine::Vec3 MARKER_RAISE{0.0f, 0.1f, 0.0f};

}  // namespace

// ---- one unit ---------------------------------------------------------------------------------------

void AreaController::UnitController::SetActive(bool active) {
    if (engine::SceneObject* unit = unitTransform.Get()) unit->SetActive(active);
    // Showing lifts the level to at least 1 and keeps a higher one; hiding leaves the level as it
    // was.
    if (active) level = std::max(level, 1);
}

bool AreaController::UnitController::IsBuyable() const {
    return unitType == UnitType::BUYABLE && price <= GemBalance();
}

// Falls back in steps: the world origin without a unit object, the unit's position without that
// child, the piece's own position without a mesh.
engine::Vec3 AreaController::UnitController::GetCenterPosition(int childIndex) const {
    const engine::SceneObject* unit = unitTransform.Get();
    if (!unit) return engine::Vec3(0.0f);
    const engine::SceneObject* piece = unit->GetChild(childIndex);
    if (!piece) return unit->GetTransform().GetPosition();
    const auto* renderer = piece->GetComponent<engine::MeshRenderer>();
    if (!renderer || !renderer->GetMesh()) return piece->GetTransform().GetPosition();
    const engine::Bounds bounds = renderer->GetMesh()->LocalBounds();
    // Measured at full size: a piece still growing has its centre where it ends up.
    const engine::Transform& t = piece->GetTransform();
    // The mesh centre takes the unit's scale instead of the piece's, then the piece's rotation and
    // position. With a unit scale of 2, a local centre of (0, 1.5, 0) on an unrotated piece lies 3
    // above the piece's position.
    return t.GetPosition() + t.GetRotation() * (bounds.center * unit->GetTransform().GetLossyScale());
}

engine::Vec3 AreaController::UnitController::GetIndicatorPosition() const {
    const engine::SceneObject* unit = unitTransform.Get();
    const float scale = unit ? unit->GetTransform().GetLossyScale().y : 1.0f;
    // The height follows the unit's scale: 6 at a scale of 0.5 floats 3 world units above the
    // first piece's centre.
    return GetCenterPosition(0) + engine::Vec3(0.0f, indicatorHeight * scale, 0.0f);
}

// ---- the area ---------------------------------------------------------------------------------------

AreaController::UnitController* AreaController::GetUnitById(const std::string& id) {
    auto it = std::find_if(units.begin(), units.end(), [&](const UnitController& unit) { return unit.unitId == id; });
    return it == units.end() ? nullptr : &*it;
}

const AreaController::UnitController* AreaController::GetUnitById(const std::string& id) const {
    return const_cast<AreaController*>(this)->GetUnitById(id);
}

std::vector<std::string> AreaController::GetBottomPanelUnitsIds() const {
    std::vector<std::string> ids;
    for (const UnitController& unit : units)
        if (unit.MustAddToBottomPanel()) ids.push_back(unit.unitId);
    return ids;
}

std::vector<std::string> AreaController::GetUnitsWithPrizeIds() const {
    // What the file holds decides, so the badge counts prizes before the island was ever opened.
    std::vector<std::string> ids;
    for (const UnitController& unit : units)
        if (unit.MustGivePrize() && (unit.IsActive() || Stored(areaId, unit.unitId))) ids.push_back(unit.unitId);
    return ids;
}

// Each price is compared with the whole balance, so the count is not what can be bought together:
// with 100 gems, two offered buildings at 80 both count.
int AreaController::GetBuyableUnitsCount() const {
    int count = 0;
    for (const UnitController& unit : units)
        if (!Stored(areaId, unit.unitId) && unit.IsBuyable() && MustShowPlusIndicator(unit)) ++count;
    return count;
}

bool AreaController::MustShowPlusIndicator(const UnitController& unit) const {
    if (unit.unitType != UnitController::UnitType::BUYABLE) return false;
    if (unit.IsActive() || Stored(areaId, unit.unitId)) return false;
    // An empty list puts the building on offer at once, while a required id that the area does not
    // know keeps it off.
    for (const std::string& required : unit.requiredUnitsId) {
        const UnitController* other = GetUnitById(required);
        if (!other || !(other->IsActive() || Stored(areaId, required))) return false;
    }
    return true;
}

// Decorations are passed over, so an area without any buildings counts as complete.
bool AreaController::AreAllBuildingsBuilt() const {
    return std::all_of(units.begin(), units.end(), [this](const UnitController& unit) {
        return !unit.MustGivePrize() || unit.IsActive() || Stored(areaId, unit.unitId);
    });
}

engine::SceneObject* AreaController::Indicators() const {
    return GetSceneObject().Find(INDICATORS_OBJECT);
}

void AreaController::SetUp(bool isOpen) {
    open = isOpen;
    if (!Indicators()) GetWorld().CreateObject(INDICATORS_OBJECT, &GetSceneObject());
    for (UnitController& unit : units) {
        const bool built = Stored(areaId, unit.unitId);
        // SetActive does not lower the level, so it is zeroed first; otherwise a unit that is no
        // longer stored would still count as built.
        unit.level = 0;
        unit.SetActive(built);
        // A build cut short by TearDown can leave pieces at zero scale, so they are put back to
        // full size here.
        if (engine::SceneObject* object = unit.unitTransform.Get())
            for (const auto& piece : object->Children()) piece->GetTransform().SetLocalScale(engine::Vec3(1.0f));
    }
    plusIndicators.assign(units.size(), {});
    RefreshPlusIndicators();
}

void AreaController::TearDown() {
    StopAllRoutines();
    // A stopped routine does not reach its own decrement, so the count is cleared by hand;
    // otherwise IsBuilding would stay true.
    buildsRunning = 0;
    if (engine::SceneObject* indicators = Indicators()) GetWorld().Destroy(indicators);
    plusIndicators.clear();
}

void AreaController::RefreshPlusIndicators() {
    engine::SceneObject* indicators = Indicators();
    if (!indicators) return;
    plusIndicators.resize(units.size());
    // Slot i belongs to unit i, so the order of the units must not change while markers exist.
    for (size_t i = 0; i < units.size(); ++i) {
        const UnitController& unit = units[i];
        const bool wanted = open && MustShowPlusIndicator(unit);
        engine::SceneObject* marker = plusIndicators[i].Get();
        // A marker is created the first time it is wanted and afterwards only shown or hidden.
        if (!marker && wanted && plusIndicatorTemplate && unit.unitTransform) {
            marker = &GetWorld().Instantiate(*plusIndicatorTemplate, indicators);
            marker->GetTransform().SetPosition(unit.unitTransform->GetTransform().GetPosition() + MARKER_RAISE);
            if (auto* plus = marker->GetComponent<PlusIndicatorController>()) plus->unitId = unit.unitId;
            plusIndicators[i] = engine::Handle<engine::SceneObject>(marker);
        }
        if (!marker) continue;
        marker->SetActive(wanted);
        // The balance affects only the colour: a building on offer that costs too much still has
        // its marker. The colour is as fresh as the last refresh.
        if (auto* plus = marker->GetComponent<PlusIndicatorController>()) plus->SetColor(unit.IsBuyable());
    }
}

void AreaController::SetUnitActiveById(const std::string& id, Payment payment) {
    UnitController* unit = GetUnitById(id);
    if (!unit) {
        engine::Log::Error("The area \"" + areaId + "\" has no unit \"" + id + "\"", "AreaController");
        return;
    }
    if (payment == Payment::GEMS) {
        // Checked before anything changes, so a short balance leaves the unit unbuilt and
        // unstored. A balance equal to the price is enough.
        if (GemBalance() < unit->price) return;
        if (EventManager::instance) EventManager::instance->Call(Events::Progression::SpendGems(unit->price));
    }
    // An ad unlock is free: the decoration is stored as built and no gems change hands.
    StartRoutine(BuildSequence(id));
    // Stored now and not at the end of the build, so a build that is cut short still shows as
    // built at the next SetUp. It also comes before the refresh, which can then offer buildings
    // that require this unit.
    if (IdleManager::instance) IdleManager::instance->SetUnit(areaId, id);
    RefreshPlusIndicators();
    if (Idle::instance) Idle::instance->OnUnitBuilt(*this);
}

// The id is taken by value because the routine outlives the call that started it. After the waits
// the unit is looked up again by id. Each piece takes 2 s, so three pieces reach the confetti
// after 0.05 + 6 + 0.5 = 6.55 s.
engine::Routine AreaController::BuildSequence(std::string unitId) {
    ++buildsRunning;
    UnitController* unit = GetUnitById(unitId);
    if (!unit) co_return;
    unit->SetActive(true);
    engine::SceneObject* object = unit->unitTransform.Get();
    std::vector<engine::Handle<engine::SceneObject>> pieces;
    if (object)
        for (const auto& piece : object->Children()) {
            // All pieces are shrunk before the first wait, so the unit does not appear finished.
            // Handles are kept because a piece may be destroyed during the waits.
            piece->GetTransform().SetLocalScale(engine::Vec3(0.0f));
            pieces.emplace_back(piece.get());
        }
    co_await engine::WaitRealSeconds{ACTIVATE_TIME};
    std::vector<engine::Vec3> centres;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (IdleUiManager::instance) IdleUiManager::instance->AddBuildIndicatorToOverlay(unitId);
        co_await engine::WaitRealSeconds{PIECE_WAIT};
        if (engine::SceneObject* piece = pieces[i].Get()) {
            engine::Handle<engine::SceneObject> handle(piece);
            // The growth takes 0.5 s and the wait after it 1 s, so a piece is full size before its
            // build indicator stops and the next piece starts.
            GetWorld()
                .Tweens()
                .To([handle] { return handle ? handle->GetTransform().GetLocalScale() : engine::Vec3(1.0f); },
                    [handle](engine::Vec3 s) {
                        if (handle) handle->GetTransform().SetLocalScale(s);
                    },
                    engine::Vec3(1.0f), PIECE_GROW_TIME)
                .SetEase(engine::Ease::OutBack)
                .SetUpdate(true)
                .SetTarget(piece)
                .SetAlive([handle] { return handle.IsValid(); });
        }
        co_await engine::WaitRealSeconds{PIECE_WAIT};
        if (IdleUiManager::instance) IdleUiManager::instance->StopBuildIndicator(unitId);
        if (const UnitController* built = GetUnitById(unitId))
            centres.push_back(built->GetCenterPosition(static_cast<int>(i)));
    }
    co_await engine::WaitRealSeconds{CONFETTI_DELAY};
    if (IdlePool::instance)
        for (const engine::Vec3& centre : centres)
            if (engine::SceneObject* confetti = IdlePool::instance->GetConfetti(&GetSceneObject()))
                confetti->GetTransform().SetPosition(centre);
    // One sound covers all the bursts, and a unit without pieces makes none.
    if (!centres.empty() && AudioManager::instance)
        if (SfxManager* sfx = AudioManager::instance->Sfx()) sfx->Play(IdleManager::SFX_GROUP, "confetti-burst");
    // Only buildings pay prizes, so a finished decoration gets no prize indicator.
    if (const UnitController* built = GetUnitById(unitId); built && built->MustGivePrize() && IdleUiManager::instance)
        IdleUiManager::instance->AddPrizeIndicatorToOverlay(unitId);
    --buildsRunning;
}

}  // namespace blockfall
