/*
 * Builds the skins menu from the skin catalogue and passes its show, hide, back and page input on.
 * Populate turns packs, pages and skins into named scene objects through the layout's templates,
 * and SkinsMenuPagesManager later finds them again by those same names. OnShow therefore populates
 * first and opens the pages manager second. Paging, buying and tab state live in that manager;
 * this class asks it whether a buy is running before it lets a back press close the menu.
 */
#include "src/features/skins/SkinsMenu.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "src/core/EventManager.h"
#include "src/core/Singleton.h"
#include "src/features/skins/SkinsManager.h"
#include "src/features/skins/SkinsMenuPageElement.h"
#include "src/features/skins/SkinsMenuPagesManager.h"
#include "src/features/skins/SkinsMenuTabButton.h"
#include "src/services/platform/AudioManager.h"
#include "src/services/platform/SfxManager.h"
#include "src/ui/framework/UiManagerBase.h"

namespace blockfall {
namespace {

// Half the width is a radius, so the pack's first measurable skin spans the whole holder from side
// to side.
constexpr float SKIN_FILL = 0.5f;  // of the element's "Skin" width: the radius of the pack's first skin

// How far a template's meshes reach from its centre across the ground plane (0: no visual).
float Reach(const engine::Template& look) {
    const engine::SceneObject& root = look.Prototype();
    // Measured in the root's own space, so where the prototype happens to stand has no effect on
    // the result.
    const engine::Mat4 toRoot = glm::inverse(root.GetTransform().LocalToWorldMatrix());
    float reach = 0.0f;
    for (const engine::MeshRenderer* renderer : root.GetComponentsInChildren<engine::MeshRenderer>(true)) {
        // A renderer without a mesh, or with an empty one, adds nothing. A template made only of
        // these ends with reach 0, which Populate reads as "no visual".
        if (!renderer->GetMesh() || renderer->GetMesh()->positions.empty()) continue;
        const engine::Bounds box = renderer->GetMesh()->LocalBounds();
        const engine::Mat4 matrix = toRoot * renderer->GetTransform().LocalToWorldMatrix();
        for (float x : {-1.0f, 1.0f})
            for (float z : {-1.0f, 1.0f}) {
                // Only the box's four corners in x and z are tried, at the height of its centre.
                // The farthest corner counts, not the nearest side: half sizes of 3 and 4 around
                // the origin give a reach of 5.
                const engine::Vec3 corner = box.center + box.extents * engine::Vec3(x, 0.0f, z);
                const engine::Vec3 at(matrix * engine::Vec4(corner, 1.0f));
                reach = std::max(reach, std::hypot(at.x, at.z));
            }
    }
    return reach;
}

// Goes from the last child to the first because detaching shortens the list, and a forward walk
// would skip children. Each child is detached before it is destroyed, so the parent is empty on
// return and searches by name can't meet old objects beside the new ones.
void DestroyChildren(engine::SceneObject& parent) {
    engine::World& world = parent.GetWorld();
    for (int i = parent.GetChildCount() - 1; i >= 0; --i) {
        engine::SceneObject* child = parent.GetChild(i);
        child->SetParent(nullptr);
        world.Destroy(child);
    }
}

}  // namespace

SkinsMenu::~SkinsMenu() { Singleton::ClearInstance(this); }

// From here on the pages manager can reach the panel's objects through SkinsMenu::instance.
void SkinsMenu::Awake() { Singleton::SetInstance(this); }

void SkinsMenu::Populate() {
    SkinsManager* skins = SkinsManager::instance;
    engine::SceneObject& root = GetSceneObject();
    engine::SceneObject* tabs = root.Find("Panel/Tabs");
    engine::SceneObject* tabButtons = root.Find("Panel/Tabs/Buttons");
    engine::SceneObject* noTabs = root.Find("Panel/NoTabDecoration");
    engine::SceneObject* packs = root.Find("Panel/Skins");
    // A missing part leaves the menu unpopulated, and the next OnShow tries again. The templates
    // must be set before the first show for the build to happen then.
    if (!skins || !tabs || !tabButtons || !packs || !templates.tabButton || !templates.pack || !templates.page ||
        !templates.element)
        return;
    populated = true;

    DestroyChildren(*tabButtons);
    const int packCount = skins->GetSkinPackCount();
    // One pack needs no choice, so the decoration takes the place of the tabs; from two packs on
    // it is the other way round.
    if (noTabs) noTabs->SetActive(packCount < 2);
    tabs->SetActive(packCount >= 2);
    if (packCount >= 2)
        for (int i = 0; i < packCount; ++i) {
            engine::SceneObject& tab = templates.tabButton(*tabButtons);
            tab.SetName(skins->GetSkinPackId(i));
            if (auto* button = tab.GetComponent<SkinsMenuTabButton>()) {
                button->packId = skins->GetSkinPackId(i);
                button->index = i;
                // The first tab starts active because the pages manager opens on pack 0 the first
                // time.
                button->SetActive(i == 0, true);
            }
            if (engine::SceneObject* text = tab.Find("Base/Text"))
                if (auto* label = text->GetComponent<engine::Text>()) label->text = skins->GetSkinPackId(i);
        }

    DestroyChildren(*packs);
    for (int p = 0; p < packCount; ++p) {
        const std::string packId = skins->GetSkinPackId(p);
        engine::SceneObject& pack = templates.pack(*packs);
        // The name is a lookup key: the pages manager finds a pack by its id, and shows or hides
        // packs by comparing names with the current type.
        pack.SetName(packId);
        engine::SceneObject* content = pack.Find("Content");
        if (!content) continue;
        // Every skin of a pack keeps the scale that fits its first skin: sizes compare as in play.
        float reference = 0.0f;
        // Skins without a template or with reach 0 are passed over, so one skin without a visual
        // at the front doesn't set the scale. If none can be measured, reference stays 0 and the
        // scale falls back to 1.
        for (int i = 0; i < skins->GetSkinCount(packId) && reference <= 0.0f; ++i)
            if (const UnlockableSkin* skin = skins->GetSkin(packId, i); skin && skin->skinTemplate)
                reference = Reach(*skin->skinTemplate);
        const std::array<float, 3> rotation = skins->GetSkinPackMenuRotation(packId);
        for (int page = 0; page < skins->GetPageCount(packId); ++page) {
            engine::SceneObject& pageObject = templates.page(*content, page);
            // Pages are named from 1 while the code counts from 0; SetPage relies on this when it
            // looks for "Content/1".
            pageObject.SetName(std::to_string(page + 1));
            for (int slot = 0; slot < SKINS_PER_PAGE; ++slot) {
                // The catalogue index is flat: page 2, slot 4 asks for skin 2 * 9 + 4 = 22. A slot
                // with no skin gets no element, which leaves a last page partly filled.
                const UnlockableSkin* skin = skins->GetSkin(packId, page * SKINS_PER_PAGE + slot);
                if (!skin) continue;
                engine::SceneObject& element = templates.element(pageObject, slot);
                // FindElement searches the pages for this name during the buy highlight.
                element.SetName(skin->id);
                auto* entry = element.GetComponent<SkinsMenuPageElement>();
                if (!entry) continue;
                // The element keeps the two ids and no skin pointer, and looks its skin up again
                // whenever it refreshes.
                entry->type = packId;
                entry->id = skin->id;
                entry->skinAnimation = skins->GetSkinPackMenuElementAnimation(packId);
                // Without a visual the element shows "None" and passes a null skin, so SetSkin
                // builds the opening disc without a model.
                const bool visual = skin->skinTemplate && Reach(*skin->skinTemplate) > 0.0f;
                if (engine::SceneObject* none = element.Find("None")) none->SetActive(!visual);
                float width = 100.0f;
                if (engine::SceneObject* holder = element.Find("Skin"))
                    if (auto* rect = holder->GetComponent<engine::RectTransform>()) width = rect->sizeDelta.x;
                // With a width of 100 and a reference reach of 2 the scale is 100 * 0.5 / 2 = 25.
                // The first skin then reaches 50 units from the centre, and another skin of reach
                // 1.6 reaches 40.
                const float scale = reference > 0.0f ? width * SKIN_FILL / reference : 1.0f;
                entry->SetSkin(visual ? skin : nullptr, scale, {rotation[0], rotation[1], rotation[2]});
            }
        }
    }
}

void SkinsMenu::OnShow() {
    // Must come before OnOpen, which subscribes to the packs' scrollers once, on its first run;
    // packs built after that would go unheard.
    if (!populated) Populate();
    if (SkinsMenuPagesManager* pages = SkinsMenuPagesManager::instance) pages->OnOpen();
}

void SkinsMenu::OnHide() {
    // Ends a running buy before the preview end is announced, so no reveal is left pending while
    // the menu is closed.
    if (SkinsMenuPagesManager* pages = SkinsMenuPagesManager::instance) pages->OnClose();
    if (EventManager::instance) EventManager::instance->Call<Events::Skins::SkinPreviewEnd>();
}

// Returns true on both paths, so the press counts as handled whether or not the menu closes.
bool SkinsMenu::HandleBackButton() {
    const SkinsMenuPagesManager* pages = SkinsMenuPagesManager::instance;
    if (pages && pages->IsBuyInProgress()) return true;  // consumed: a buy finishes first
    if (AudioManager::instance)
        if (SfxManager* sfx = AudioManager::instance->Sfx()) sfx->Play("click");
    if (UiManagerBase::main) UiManagerBase::main->Invoke("HideSkinsMenu");
    return true;
}

// The on-screen button's path: it has the same buy guard as HandleBackButton but plays no click
// here.
void SkinsMenu::OnBackButtonPressed() {
    const SkinsMenuPagesManager* pages = SkinsMenuPagesManager::instance;
    if (pages && pages->IsBuyInProgress()) return;
    if (UiManagerBase::main) UiManagerBase::main->Invoke("HideSkinsMenu");
}

void SkinsMenu::OnNextPageButtonPressed() {
    if (SkinsMenuPagesManager* pages = SkinsMenuPagesManager::instance) pages->SetNextPage();
}

void SkinsMenu::OnPreviousPageButtonPressed() {
    if (SkinsMenuPagesManager* pages = SkinsMenuPagesManager::instance) pages->SetPreviousPage();
}

}  // namespace blockfall
