/*
 * Decides at each level start whether the map covers the playground, and runs its scrolling, chunk
 * layout, tap test and overlay while it does. OnInit is the entry: it either hides everything or
 * resets the camera limit, rebuilds the chunks around the current level and places the pin and tap
 * target. Each frame then moves cameraZ first, since the chunk range, tap ray, lost markers and
 * labels are all worked out from it or from the camera it places. Positions are compared in map
 * space, with the map's own world position subtracted.
 */
#include "src/features/roadmap/RoadMap.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "src/core/EventManager.h"
#include "src/core/GameTime.h"
#include "src/core/MessageManager.h"
#include "src/core/Singleton.h"
#include "src/features/roadmap/RoadMapChunk.h"
#include "src/features/roadmap/RoadMapLevelButton.h"
#include "src/features/roadmap/RoadMapManager.h"
#include "src/progression/ChallengeSource.h"
#include "src/services/ads/AdManager.h"
#include "src/services/ads/AdProviderInterface.h"
#include "src/services/platform/AudioManager.h"
#include "src/services/platform/SfxManager.h"
#include "src/ui/framework/UiIcons.h"
#include "src/ui/framework/UiManagerBase.h"

namespace blockfall {

RoadMap::~RoadMap() { Singleton::ClearInstance(this); }

// Children are looked up by name once and kept as handles. One that is missing leaves its handle
// empty, and the code that uses it later checks for that.
void RoadMap::Awake() {
    Singleton::SetInstance(this);
    RoadMapSource::instance = this;
    engine::SceneObject& self = GetSceneObject();
    chunksParent = self.Find("Chunks");
    if (engine::SceneObject* camera = self.Find("Camera")) cam = camera->GetComponent<engine::Camera>();
    playerMarker = self.Find("PlayerMarker");
    canvasObject = self.Find("_Canvas");
    if (canvasObject) {
        bottomBar = canvasObject->Find("BottomBar");
        if (engine::SceneObject* top = canvasObject->Find("LostMarkers/Top"))
            topLostMarker = top->GetComponent<engine::CanvasGroup>();
        if (engine::SceneObject* bottom = canvasObject->Find("LostMarkers/Bottom"))
            bottomLostMarker = bottom->GetComponent<engine::CanvasGroup>();
        if (engine::SceneObject* parent = canvasObject->Find("Labels"))
            for (const auto& child : parent->Children())
                if (auto* text = child->GetComponent<engine::Text>()) labels.emplace_back(text);
    }
}

void RoadMap::OnDestroy() {
    // Cleared only if it still points here, so a map that has since registered itself keeps its
    // place.
    if (RoadMapSource::instance == this) RoadMapSource::instance = nullptr;
}

void RoadMap::Start() {
    // The playground's camera never draws the map, wherever the map stands.
    for (engine::Camera* camera : GetWorld().FindObjectsOfType<engine::Camera>(true))
        if (camera->GetSceneObject().CompareTag(engine::Camera::MAIN_CAMERA_TAG))
            camera->cullingMask &= ~(1u << RoadMapChunk::ROAD_MAP_LAYER);
    for (engine::CanvasGroup* marker : {topLostMarker.Get(), bottomLostMarker.Get()}) {
        if (!marker) continue;
        // The markers stay active and are hidden by alpha and the raycast flags instead, which
        // lets them fade.
        marker->GetSceneObject().SetActive(true);
        if (engine::SceneObject* button = marker->GetSceneObject().Find("Button"))
            if (auto* clickable = button->GetComponent<engine::Button>()) {
                // The button may still be pressed after the map is gone, so its callback goes
                // through a handle.
                engine::Handle<RoadMap> self(this);
                clickable->onClick.Add([self] {
                    if (RoadMap* map = self.Get()) map->OnLostMarkerPressed();
                });
            }
    }
    if (EventManager* events = EventManager::instance) {
        events->AddListener<Events::Core::Init>(this, [this] { OnInit(); });
        // Occlusion raised by other code is followed too, so the flag tells whether the world is
        // covered at all, not just by this map.
        events->AddListener<Events::UI::WorldOccluded>(this, [this] { worldOccluded = true; });
        events->AddListener<Events::UI::WorldNoLongerOccluded>(this, [this] { worldOccluded = false; });
    }
    if (MessageManager* queries = MessageManager::instance) {
        engine::Handle<RoadMap> self(this);
        queries->Listen(VISIBLE_QUERY, [self] { return self && self->shown; });
    }
    // OnInit returns early until this is set. The direct call below covers a level whose Init
    // event was raised before the listener above existed.
    started = true;
    OnInit();
}

int RoadMap::CommonLevel() const {
    MessageManager* queries = MessageManager::instance;
    return queries ? queries->AskInt("CommonLevel") : 1;
}

// Challenge and bonus levels do not show the map. Otherwise it comes up at 3 and 7, then at each
// number ending in 1 or 5: 11, 15, 21, 25, but not 10.
bool RoadMap::ShouldBeVisible() const {
    MessageManager* queries = MessageManager::instance;
    if (!queries) return false;
    const bool challenge = queries->AskBoolIfAnswered("IsChallengeLevel", ChallengeSource::IsChallengeActive());
    if (challenge || queries->AskBoolIfAnswered("IsBonusLevel", false)) return false;
    const int level = queries->AskInt("CommonLevel");
    // The test on shown keeps the answer true while the map is up for this level; once closed,
    // starting the same level again leaves it hidden.
    if (level == lastShowLevel && !shown) return false;  // once per level number
    if (level < 10) return level == 3 || level == 7;
    return level % 10 == 1 || level % 10 == 5;
}

// The flag is also set directly, so it is right even when there is no event manager to echo the
// event back through the listeners.
void RoadMap::RaiseOccluded(bool occluded) {
    if (EventManager* events = EventManager::instance) {
        if (occluded)
            events->Call<Events::UI::WorldOccluded>();
        else
            events->Call<Events::UI::WorldNoLongerOccluded>();
    }
    worldOccluded = occluded;
}

// Switches the parts but not the map's own object, which stays active to hear the next Init.
// Raising the occlusion events is left to the callers.
void RoadMap::Show(bool value) {
    shown = value;
    for (engine::SceneObject* part : {chunksParent.Get(), playerMarker.Get(), canvasObject.Get()})
        if (part) part->SetActive(value);
    if (engine::Camera* camera = cam.Get()) camera->GetSceneObject().SetActive(value);
}

void RoadMap::OnInit() {
    if (!started) return;
    if (!ShouldBeVisible()) {
        for (RoadMapChunk* chunk : chunks)
            if (RoadMapManager::instance) RoadMapManager::instance->Recycle(&chunk->GetSceneObject());
        chunks.clear();
        Show(false);
        // Raised only when the world is marked as covered, so starting an ordinary level sends no
        // stray uncovering event.
        if (worldOccluded) RaiseOccluded(false);
        return;
    }
    const int level = CommonLevel();
    lastShowLevel = level;
    Show(true);
    RaiseOccluded(true);
    const bool ads = AdManager::AreAdsEnabled();
    // With ads on, the camera may go a little further back (-0.555 against -0.46), which lifts the
    // first buttons clear of the bottom bar. This has to be set before Focus, which clamps to it.
    cameraMinZ = ads ? CAMERA_MIN_Z_ADS : CAMERA_MIN_Z_NO_ADS;
    if (engine::SceneObject* bar = bottomBar.Get()) bar->SetActive(ads);
    cameraSpeed = 0.0f;
    lastTouchDeltaPosition = 0.0f;
    // UpdateChunks calls Init only on chunks it adds, so those laid out for an earlier level are
    // handed back first; kept ones would still carry that level.
    for (RoadMapChunk* chunk : chunks)
        if (RoadMapManager::instance) RoadMapManager::instance->Recycle(&chunk->GetSceneObject());
    chunks.clear();
    // This also lays out the chunks in view, without which FindButton below would find nothing.
    Focus(level);

    if (RoadMapLevelButton* button = FindButton(level)) {
        const engine::Vec3 position = button->GetTransform().GetPosition() - GetTransform().GetPosition();
        // Kept relative to the map because UpdateTap compares it with a hit point in the same
        // space. The radius is half the button's width times 1.5, so a button 0.2 wide accepts
        // taps within 0.15 of its centre.
        inputTargetPosition = {position.x, position.z};
        inputTargetRadius = button->GetTransform().GetLossyScale().x * INPUT_TARGET_RADIUS_MULTIPLIER * 0.5f;
        if (engine::SceneObject* marker = playerMarker.Get()) {
            engine::TweenManager& tweens = GetWorld().Tweens();
            // The bob loops without end, so the one from an earlier showing must be killed or two
            // tweens would pull the pin at once.
            tweens.Kill(marker);
            // A touch towards the viewer, so on the tilted view the pin stands over its own button.
            const engine::Vec3 start =
                button->GetTransform().GetPosition() + engine::Vec3(0.0f, MARKER_HEIGHT, -MARKER_HEIGHT * 0.5f);
            marker->SetActive(true);
            marker->GetTransform().SetPosition(start);
            engine::Handle<engine::SceneObject> handle(marker);
            tweens
                .To([handle] { return handle->GetTransform().GetPosition(); },
                    [handle](engine::Vec3 p) { handle->GetTransform().SetPosition(p); },
                    start - engine::Vec3(0.0f, MARKER_BOB, 0.0f), 1.0f)
                .SetEase(engine::Ease::InOutSine)
                .SetLoops(-1, engine::LoopType::Yoyo)
                .SetUpdate(true)
                .SetTarget(marker)
                .SetAlive([handle] { return handle.IsValid(); });
        }
    }
    // Both markers start out invisible at once, with no fade left over from the last showing.
    SetLostMarker(topLostMarker.Get(), topLostMarkerShowing, false, true);
    SetLostMarker(bottomLostMarker.Get(), bottomLostMarkerShowing, false, true);
    UpdateLabels();
}

// The orthographic size is half the view's height; on ground seen at a tilt it covers more depth,
// by 1 / sin(62°), so a size of 1 reaches about 1.13 map units.
float RoadMap::GetViewHalfDepth() const {
    const engine::Camera* camera = cam.Get();
    const float size = camera ? camera->orthographicSize : 1.0f;
    return size / std::sin(glm::radians(CAMERA_TILT));
}

void RoadMap::SetCameraZ(float z) {
    // Only the near end is limited; the map runs on forwards for as long as chunks can be made.
    cameraZ = std::max(z, cameraMinZ);
    PlaceCamera();
    UpdateChunks();
}

void RoadMap::Focus(int level) {
    // Turns a level into its z and steps back half a view to centre it. With ten levels to a
    // chunk, level 27 gives 26, so 6 * 0.1 - 0.5 + 2 = 2.1. The earliest levels ask for less than
    // the minimum and are clamped by SetCameraZ.
    const int a = std::max(level - 1, 0);
    const float z = static_cast<float>(a % RoadMapChunk::LEVEL_COUNT) * 0.1f - 0.5f +
                    static_cast<float>(a / RoadMapChunk::LEVEL_COUNT) - GetViewHalfDepth();
    cameraSpeed = 0.0f;
    SetCameraZ(z);
}

void RoadMap::OnLostMarkerPressed() { Focus(CommonLevel()); }

// Aims at the ground point in the middle of the view and backs off along the line of sight: a
// distance of 6 puts the camera about 5.3 up and 2.8 behind that point.
void RoadMap::PlaceCamera() {
    engine::Camera* camera = cam.Get();
    if (!camera) return;
    const float tilt = glm::radians(CAMERA_TILT);
    const engine::Vec3 forward(0.0f, -std::sin(tilt), std::cos(tilt));
    const engine::Vec3 centre(0.0f, 0.0f, cameraZ + GetViewHalfDepth());
    camera->GetTransform().SetLocalPosition(centre - forward * CAMERA_DISTANCE);
    camera->GetTransform().SetLocalEulerAngles({CAMERA_TILT, 0.0f, 0.0f});
}

void RoadMap::Update() {
    if (!shown) return;
    // Unscaled time keeps scrolling and fades running when game time is slowed or stopped.
    const float dt = GameTime::UnscaledDeltaTime();
    UpdateScroll(dt);
    UpdateChunks();
    UpdateTap();
    // UpdateTap may just have closed the map, so shown is tested again.
    if (shown) UpdateLostMarkers(dt);
}

void RoadMap::LateUpdate() {
    // Labels are projected through the camera, so they wait until this frame's scrolling has
    // placed it.
    if (shown) UpdateLabels();
}

void RoadMap::UpdateScroll(float dt) {
    const engine::Input& input = GetWorld().GetInput();
    const float screenHeight = GetWorld().GetExtension<engine::Screen>().GetSize().y;
    const engine::Vec2 pointer = input.GetPointerPosition();
    if (input.GetPointer() || input.GetPointerUp()) {
        // The frame of the press is left out, since lastPointer may still be where an earlier
        // touch ended and the map would jump.
        const bool moved = input.GetPointer() && !input.GetPointerDown() && pointer != lastPointer;
        if (moved) {
            lastTouchDeltaPosition = pointer.y - lastPointer.y;
            cameraSpeed = 0.0f;
            // Dragging by a quarter of the screen's height moves the map 0.25 * 1.2 = 0.3 units,
            // whatever the resolution. An upward drag lowers cameraZ.
            cameraZ += lastTouchDeltaPosition / screenHeight * -CAMERA_SCROLL_COEFFICIENT;
        } else if (input.GetPointerUp() && dt > 0.0f) {
            // A release flings the map on at the speed of the last movement.
            cameraSpeed = lastTouchDeltaPosition / screenHeight * -CAMERA_SCROLL_COEFFICIENT / dt;
            lastTouchDeltaPosition = 0.0f;
        } else {
            // Reached on a press, a finger held still, or a release in a frame of zero length.
            // Forgetting the last movement means a pause before letting go gives no fling, and a
            // press stops one that is running.
            lastTouchDeltaPosition = 0.0f;
            cameraSpeed = 0.0f;
        }
    }
    lastPointer = pointer;
    cameraZ += cameraSpeed * dt;
    if (cameraZ < cameraMinZ) {
        cameraZ = cameraMinZ;
        cameraSpeed = 0.0f;
    }
    // Drag takes 5 * dt of the speed each frame, a tenth at dt 0.02. A frame longer than 0.2 s
    // makes the factor negative, which the threshold turns into a stop instead of a reversal.
    float size = std::abs(cameraSpeed) * (1.0f - CAMERA_DRAG_COEFFICIENT * dt);
    if (size < CAMERA_STOP_THRESHOLD) size = 0.0f;
    cameraSpeed = std::copysign(size, cameraSpeed);
    PlaceCamera();
}

void RoadMap::UpdateChunks() {
    RoadMapManager* manager = RoadMapManager::instance;
    engine::SceneObject* parent = chunksParent.Get();
    if (!manager || !parent) return;
    // Adding 0.5 below rounds to the chunk whose centre is nearest, as chunks are centred on their
    // index. With a half depth of 2, a camera at its minimum gives -0.1 and 4.6, so chunks 0 to 4
    // are kept.
    const float lower = cameraZ - cameraMinZ - 0.6f;
    const float upper = cameraZ - cameraMinZ + 2.0f * GetViewHalfDepth() + CHUNK_GENERATION_MARGIN;
    const int first = std::max(0, static_cast<int>(lower + 0.5f));
    const int last = std::max(0, static_cast<int>(upper + 0.5f));
    for (auto it = chunks.begin(); it != chunks.end();) {
        if ((*it)->GetIndex() < first || (*it)->GetIndex() > last) {
            // Chunks out of range go back before new ones are requested, so the pool can hand the
            // same objects out again.
            manager->Recycle(&(*it)->GetSceneObject());
            it = chunks.erase(it);
        } else {
            ++it;
        }
    }
    const int level = CommonLevel();
    for (int index = first; index <= last; ++index) {
        const bool present = std::any_of(chunks.begin(), chunks.end(), [index](const RoadMapChunk* chunk) {
            return chunk->GetIndex() == index;
        });
        if (present) continue;
        engine::SceneObject* object = manager->GetChunkInstance(parent);
        RoadMapChunk* chunk = object ? object->GetComponent<RoadMapChunk>() : nullptr;
        if (!chunk) return;
        object->GetTransform().SetLocalPosition({0.0f, 0.0f, static_cast<float>(index) * RoadMapChunk::CHUNK_DEPTH});
        object->GetTransform().SetLocalEulerAngles(engine::Vec3(0.0f));
        object->GetTransform().SetLocalScale(engine::Vec3(1.0f));
        chunk->Init(index, level);
        if (chunks.empty() || index < chunks.front()->GetIndex())
            chunks.insert(chunks.begin(), chunk);
        else
            chunks.push_back(chunk);
    }
}

// Acts on the press, not the release, so a drag that begins on the current level's button closes
// the map as well.
void RoadMap::UpdateTap() {
    const engine::Input& input = GetWorld().GetInput();
    engine::Camera* camera = cam.Get();
    if (!input.GetPointerDown() || !camera) return;
    // A full-screen ad over the map takes its touches.
    if (MessageManager::instance &&
        MessageManager::instance->AskBoolIfAnswered(AdProviderInterface::FULL_SCREEN_AD_QUERY, false))
        return;
    const engine::Ray ray = camera->ScreenPointToRay(input.GetPointerPosition());
    const engine::Vec3 origin = ray.origin - GetTransform().GetPosition();
    // A ray almost parallel to the ground would divide by nearly zero, and a negative t below
    // would be a hit behind the camera.
    if (std::abs(ray.direction.y) < 1e-5f) return;
    const float t = -origin.y / ray.direction.y;  // onto the map's ground plane
    if (t < 0.0f) return;
    const engine::Vec3 hit = origin + ray.direction * t;
    if (glm::length(engine::Vec2(hit.x, hit.z) - inputTargetPosition) > inputTargetRadius) return;
    Close();
}

void RoadMap::Close() {
    // A second call does nothing, so the sound, the hide message and the uncovering event come
    // once per showing. They are sent before Show(false), so the visibility query still answers
    // true while they are handled.
    if (!shown) return;
    if (AudioManager::instance)
        if (SfxManager* sfx = AudioManager::instance->Sfx()) sfx->Play("click");
    if (UiManagerBase::main) UiManagerBase::main->Invoke("OnRoadMapHide");
    RaiseOccluded(false);
    Show(false);
}

// Input switches at once while alpha is left to the fade in UpdateLostMarkers, so a marker that is
// fading out no longer takes presses.
void RoadMap::SetLostMarker(engine::CanvasGroup* marker, bool& showingFlag, bool show, bool instantly) {
    if (!marker) return;
    showingFlag = show;
    marker->interactable = show;
    marker->blocksRaycasts = show;
    if (instantly) marker->alpha = show ? 1.0f : 0.0f;
}

void RoadMap::UpdateLostMarkers(float dt) {
    const float centre = cameraZ + GetViewHalfDepth();
    // Without a pin the distance stays zero and neither marker appears.
    float markerZ = centre;
    if (engine::SceneObject* marker = playerMarker.Get())
        markerZ = marker->GetTransform().GetPosition().z - GetTransform().GetPosition().z;
    const bool showBottom = centre - markerZ > LOST_MARKER_APPEAR_DISTANCE;
    const bool showTop = markerZ - centre > LOST_MARKER_APPEAR_DISTANCE;
    if (showTop != topLostMarkerShowing) SetLostMarker(topLostMarker.Get(), topLostMarkerShowing, showTop, false);
    if (showBottom != bottomLostMarkerShowing)
        SetLostMarker(bottomLostMarker.Get(), bottomLostMarkerShowing, showBottom, false);
    // The fades: linear, in real time.
    const float step = dt / LOST_MARKER_FADE_DURATION;
    for (auto [marker, showing] : {std::pair{topLostMarker.Get(), topLostMarkerShowing},
                                   std::pair{bottomLostMarker.Get(), bottomLostMarkerShowing}})
        if (marker) marker->alpha = std::clamp(marker->alpha + (showing ? step : -step), 0.0f, 1.0f);
}

RoadMapLevelButton* RoadMap::FindButton(int level) const {
    // Levels count from 1, so the last of a chunk stays in it: 20 gives 19 / 10 = 1, and 21 gives
    // 2.
    const int index = (level - 1) / RoadMapChunk::LEVEL_COUNT;
    for (RoadMapChunk* chunk : chunks)
        if (chunk->GetIndex() == index)
            for (RoadMapLevelButton* button : chunk->GetButtons())
                if (button->GetNumber() == level) return button;
    return nullptr;
}

engine::Vec2 RoadMap::ButtonScreenPoint(int level) const {
    const RoadMapLevelButton* button = FindButton(level);
    const engine::Camera* camera = cam.Get();
    if (!button || !camera) return {-1.0f, -1.0f};
    const engine::Vec3 screen = camera->WorldToScreenPoint(button->GetTransform().GetPosition());
    return {screen.x, screen.y};
}

void RoadMap::UpdateLabels() {
    const engine::Camera* camera = cam.Get();
    engine::SceneObject* canvas = canvasObject.Get();
    const auto* root = canvas ? canvas->GetComponent<engine::Canvas>() : nullptr;
    // Converts screen pixels to canvas units; a missing or zero factor falls back to 1 to avoid
    // dividing by zero.
    const float scale = root && root->GetScaleFactor() > 0.0f ? root->GetScaleFactor() : 1.0f;
    size_t used = 0;
    if (camera)
        for (const RoadMapChunk* chunk : chunks)
            for (const RoadMapLevelButton* button : chunk->GetButtons()) {
                // The labels are a fixed set shared out in chunk order, so buttons beyond their
                // number go without one.
                if (used >= labels.size()) break;
                engine::Text* label = labels[used].Get();
                if (!label) continue;
                const engine::SceneObject* anchor = button->GetSceneObject().Find(button->IsLocked() ? "Top/Locked" : "Top/Unlocked/Text");
                if (!anchor) continue;
                engine::Vec3 top = anchor->GetTransform().GetPosition();
                if (button->IsLocked()) top.y += 0.5f * anchor->GetTransform().GetLossyScale().y;
                const engine::Vec3 screen = camera->WorldToScreenPoint(top);
                auto* rect = label->GetSceneObject().GetComponent<engine::RectTransform>();
                if (!rect) continue;
                // Screen points count from the bottom left, so this fits labels anchored at that
                // corner of the canvas.
                rect->anchoredPosition = engine::Vec2(screen.x, screen.y) / scale;
                // The button's width on screen in canvas units: 0.1 wide, with an orthographic
                // size of 1, a screen 2000 high and a scale of 2, gives 0.1 / 2 * 2000 / 2 = 50,
                // hence a font size of 21 for a number.
                const float buttonPixels = button->GetTransform().GetLossyScale().x /
                                           (2.0f * camera->orthographicSize) *
                                           GetWorld().GetExtension<engine::Screen>().GetSize().y / scale;
                label->fontSize = buttonPixels * (button->IsLocked() ? 0.34f : 0.42f);
                label->text = button->IsLocked() ? std::string() : button->GetText();
                label->GetSceneObject().SetActive(true);
                // Locked buttons show the lock icon on a sibling icon label.
                if (engine::SceneObject* lock = label->GetSceneObject().Find("Lock")) {
                    lock->SetActive(button->IsLocked());
                    if (auto* icon = lock->GetComponent<engine::Icon>()) icon->fontSize = label->fontSize;
                }
                ++used;
            }
    // Labels left from a fuller frame are hidden; without a camera none were used, so they all
    // are.
    for (size_t i = used; i < labels.size(); ++i)
        if (engine::Text* label = labels[i].Get()) label->GetSceneObject().SetActive(false);
}

}  // namespace blockfall
