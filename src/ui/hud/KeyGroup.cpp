/*
 * Shows the key count as lit and dark slots. Init finds the slots and subscribes, after which the
 * level's Init event and KeyCountChanged both end in SetKeyCount, the one place that changes
 * keyCount and the slots. Only KeyCountChanged asks for the sound, so a level start refreshes the
 * slots silently.
 */
#include "src/ui/hud/KeyGroup.h"

#include <string>

#include "engine/scene/SceneObject.h"
#include "engine/ui/CanvasGroup.h"
#include "src/core/EventManager.h"
#include "src/ui/hud/UiLookup.h"
#include "src/features/chestroom/ChestRoomSource.h"
#include "src/services/platform/AudioManager.h"
#include "src/services/platform/SfxManager.h"
#include "src/ui/framework/Ui.h"

namespace blockfall {

void KeyGroup::Awake() { Init(); }

void KeyGroup::Init() {
    for (int i = 0; i < SLOT_COUNT; ++i)
        if (!keys[i].IsValid()) keys[i] = UiLookup::FindObject(GetSceneObject(), "Key" + std::to_string(i + 1));
    // The flag is set only when an EventManager exists, so an Init that came too early can be
    // repeated to subscribe, while later repeats add no second listener.
    if (!listenersInitialized && EventManager::instance) {
        listenersInitialized = true;
        EventManager::instance->AddListener<Events::Core::Init>(
            this, std::function<void()>([this] { SetKeyCount(ChestRoomSource::KeyCount(), false); }));
        EventManager::instance->AddListener<Events::ChestRoom::KeyCountChanged>(
            this, [this](const Events::ChestRoom::KeyCountChanged& changed) { SetKeyCount(changed.keyCount, true); });
    }
    SetKeyCount(ChestRoomSource::KeyCount(), false);
}

void KeyGroup::Show() {
    if (engine::CanvasGroup* group = GetComponent<engine::CanvasGroup>())
        Ui::Show(*group);
    else
        GetSceneObject().SetActive(true);
}

void KeyGroup::Hide() {
    if (engine::CanvasGroup* group = GetComponent<engine::CanvasGroup>())
        Ui::MakeInvisible(*group);
    else
        GetSceneObject().SetActive(false);
}

bool KeyGroup::IsShowing() const { return Ui::IsActive(GetSceneObject()); }

void KeyGroup::SetKeyCount(int count, bool announce) {
    // Has to compare before keyCount is overwritten. Going from 1 to 2 plays the sound; a repeat
    // of 2 or a drop from 3 to 0 is silent.
    if (announce && count == keyCount + 1)
        if (AudioManager::instance)
            if (SfxManager* sfx = AudioManager::instance->Sfx()) sfx->Play("chest-room", "key-collect");
    keyCount = count;
    for (int i = 0; i < SLOT_COUNT; ++i) {
        engine::SceneObject* slot = keys[i].Get();
        if (!slot) continue;
        // A count of 2 lights Key1 and Key2; 0 darkens all three, and anything above 3 lights them
        // all.
        const bool lit = i < count;
        if (engine::SceneObject* active = UiLookup::FindObject(*slot, "Active")) active->SetActive(lit);
        if (engine::SceneObject* inactive = UiLookup::FindObject(*slot, "Inactive")) inactive->SetActive(!lit);
    }
}

}  // namespace blockfall
