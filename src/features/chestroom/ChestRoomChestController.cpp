/*
 * Animates one chest: it pops in, idles with a wobble and a breathing scale, and opens with a key
 * before sinking away. Init has to run first, since it stores the rest poses that the other steps
 * scale and offset. The flags `appearing`, `idle` and `opened` decide who moves the chest: Update
 * does so while idling or turning back, and keeps out while a routine has it. Motion runs on
 * unscaled time, so a changed time scale doesn't affect it.
 */
#include "src/features/chestroom/ChestRoomChestController.h"

#include <cmath>

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/RectTransform.h"
#include "src/services/platform/AudioManager.h"
#include "src/services/platform/SfxManager.h"
#include "src/services/platform/VibrationManager.h"

namespace blockfall {
namespace {

constexpr float PI = 3.14159265f;

float OutQuart(float t) { return 1.0f - std::pow(1.0f - t, 4.0f); }
float InQuad(float t) { return t * t; }
// Starts at 0, overshoots and settles at 1: t = 0.5 already gives about 1.09, which makes the
// chest swell past its size before it rests.
float OutBack(float t) {
    const float c = 1.70158f;
    return 1.0f + (c + 1.0f) * std::pow(t - 1.0f, 3.0f) + c * std::pow(t - 1.0f, 2.0f);
}
float InOutSine(float t) { return -(std::cos(PI * t) - 1.0f) / 2.0f; }

// The idle wobble's angle about Y at `t` seconds into its 3.2 s cycle: wait 1 s, lean −30° in
// 0.2 s, turn +390° in 1 s (out-quart), wait 1 s.
float IdleAngle(float t) {
    // The turn ends at -30 + 390 = 360 degrees, the same pose as 0, so the return to 0 at 2.2 s
    // doesn't show as a jump.
    t = std::fmod(t, 3.2f);
    if (t < 1.0f) return 0.0f;
    if (t < 1.2f) return -30.0f * (t - 1.0f) / 0.2f;
    if (t < 2.2f) return -30.0f + 390.0f * OutQuart(t - 1.2f);
    return 0.0f;
}

void PlayChestSound(const char* id) {
    if (!AudioManager::instance) return;
    if (SfxManager* sfx = AudioManager::instance->Sfx()) sfx->Play("chest-room", id);
}

// Waits `seconds` of real time, calling `step` with the eased fraction every frame.
template <class Step>
engine::Routine Tween(engine::World& world, float seconds, Step step) {
    // The fraction handed to `step` is linear; steps apply their own easing. With 0.25 s and
    // frames of 0.1 s it sees 0, 0.4, 0.8 and then 1. The closing call with exactly 1 makes the
    // end pose independent of frame length.
    float elapsed = 0.0f;
    while (elapsed < seconds) {
        step(elapsed / seconds);
        co_await engine::NextFrame{};
        elapsed += world.GetTime().unscaledDeltaTime;
    }
    step(1.0f);
}

}  // namespace

engine::SceneObject* ChestRoomChestController::Part(const char* path) const { return GetSceneObject().Find(path); }

ChestRoomChestController::Saved ChestRoomChestController::Read(engine::SceneObject* part) {
    Saved saved;
    if (!part) return saved;
    if (auto* rect = part->GetComponent<engine::RectTransform>()) saved.position = rect->anchoredPosition;
    saved.scale = part->GetTransform().GetLocalScale();
    saved.angles = part->GetTransform().GetLocalEulerAngles();
    return saved;
}

void ChestRoomChestController::Restore(engine::SceneObject* part, const Saved& saved) {
    if (!part) return;
    if (auto* rect = part->GetComponent<engine::RectTransform>()) rect->anchoredPosition = saved.position;
    part->GetTransform().SetLocalScale(saved.scale);
    part->GetTransform().SetLocalEulerAngles(saved.angles);
}

void ChestRoomChestController::Init() {
    // The rest poses are read once only. A later Init may find the chest mid-animation or shrunk
    // to nothing, and reading it then would make that its rest pose.
    if (!stored) {
        stored = true;
        model = Read(Part("Button/Model"));
        chest = Read(Part("Button/Model/Chest"));
        top = Read(Part("Button/Model/Chest/Top"));
        key = Read(Part("Button/Model/Key"));
    }
    // Comes before the poses are restored, so no running routine moves the parts again afterwards.
    StopAllRoutines();
    Restore(Part("Button/Model"), model);
    Restore(Part("Button/Model/Chest"), chest);
    Restore(Part("Button/Model/Chest/Top"), top);
    // The key waits at zero scale and KEY_START_DROP below its place, which is where OpenRoutine
    // begins its rise.
    Saved hiddenKey = key;
    hiddenKey.scale = engine::Vec3(0.0f);
    hiddenKey.position.y = key.position.y - KEY_START_DROP;
    Restore(Part("Button/Model/Key"), hiddenKey);
    for (const char* part : {"Button/Model/Chest/Top", "Button/Model/Chest/Bottom", "Effects", "Reward"})
        if (engine::SceneObject* object = Part(part)) object->SetActive(false);
    // The closed chest is one object; the separate lid and bottom stay hidden until OpenRoutine
    // swaps them in.
    if (engine::SceneObject* closed = Part("Button/Model/Chest/Closed")) closed->SetActive(true);
    opened = appearing = idle = false;
    turnBack = 0.0f;
    idleAngle = 0.0f;
}

void ChestRoomChestController::Appear() {
    StopAllRoutines();
    routine = StartRoutine(AppearRoutine());
}

engine::Routine ChestRoomChestController::AppearRoutine() {
    // Keeps Update from writing scale and angle while this routine does.
    appearing = true;
    idle = false;
    engine::SceneObject* body = Part("Button/Model/Chest");
    if (!body) co_return;
    body->GetTransform().SetLocalScale(engine::Vec3(0.0f));
    // A higher index waits longer, so the chests pop in one after another.
    co_await engine::WaitRealSeconds{static_cast<float>(index) * APPEAR_STAGGER};
    // The target is the breathing pose at idle time 0, and the spin ends on a full turn, so Update
    // takes over without a jump.
    const engine::Vec3 target = chest.scale * engine::Vec3(0.95f, 1.05f, 1.0f);
    co_await Tween(GetWorld(), APPEAR_DURATION, [&](float t) {
        body->GetTransform().SetLocalScale(target * OutBack(t));
        body->GetTransform().SetLocalEulerAngles({0.0f, -360.0f * OutQuart(t), 0.0f});
    });
    appearing = false;
    idle = true;
    idleTime = 0.0f;
}

void ChestRoomChestController::StopIdle() {
    if (opened || appearing || !idle) return;
    idle = false;
    // Update winds the angle back to 0 over this time instead of snapping it.
    turnBack = TURN_BACK_DURATION;
}

void ChestRoomChestController::ResumeIdle() {
    if (opened || appearing) return;
    idle = true;
    // Recreates the offsets the staggered entrance left between chests: index 8 starts at 0 and
    // index 0 eight staggers ahead, so chests resumed together still wobble in sequence.
    idleTime = static_cast<float>(8 - index) * APPEAR_STAGGER;
}

void ChestRoomChestController::Update() {
    engine::SceneObject* body = Part("Button/Model/Chest");
    if (!body || opened || appearing) return;
    const float delta = GetWorld().GetTime().unscaledDeltaTime;
    if (idle) {
        idleTime += delta;
        idleAngle = IdleAngle(idleTime);
        // Breathing: from (0.95, 1.05) to (1.05, 0.95) and back every 2 s.
        const float breath = InOutSine(std::fmod(idleTime, 2.0f) < 1.0f ? std::fmod(idleTime, 1.0f)
                                                                           : 1.0f - std::fmod(idleTime, 1.0f));
        body->GetTransform().SetLocalScale(chest.scale *
                                           engine::Vec3(0.95f + 0.1f * breath, 1.05f - 0.1f * breath, 1.0f));
    } else if (turnBack > 0.0f) {
        turnBack = std::max(0.0f, turnBack - delta);
        // The shrinking factor is applied to an angle already reduced, so it falls faster than
        // linearly; the last step multiplies by 0 and ends exactly upright.
        idleAngle *= turnBack / TURN_BACK_DURATION;
    }
    body->GetTransform().SetLocalEulerAngles({0.0f, idleAngle, 0.0f});
}

float ChestRoomChestController::Open(bool special) {
    StopAllRoutines();
    opened = true;
    idle = appearing = false;
    routine = StartRoutine(OpenRoutine(special));
    // key 0.25 + 0.3 + 0.15, pause 0.02, squash 0.2, shake 0.4, lid 0.1, wait, sink 0.3; the prize
    // shows as the chest starts to sink.
    const float total = 0.25f + 0.3f + 0.15f + 0.02f + 0.2f + 0.4f + 0.1f + (special ? 0.45f : 0.35f) + 0.3f;
    return total - 0.3f;
}

engine::Routine ChestRoomChestController::OpenRoutine(bool special) {
    engine::World& world = GetWorld();
    engine::SceneObject* modelPart = Part("Button/Model");
    engine::SceneObject* body = Part("Button/Model/Chest");
    engine::SceneObject* lid = Part("Button/Model/Chest/Top");
    engine::SceneObject* keyPart = Part("Button/Model/Key");
    if (!modelPart || !body || !lid || !keyPart) co_return;
    auto* keyRect = keyPart->GetComponent<engine::RectTransform>();
    auto* modelRect = modelPart->GetComponent<engine::RectTransform>();
    // Opening can interrupt the entrance or the wobble, so the chest is first put upright at its
    // rest scale.
    body->GetTransform().SetLocalEulerAngles({0.0f, 0.0f, 0.0f});
    body->GetTransform().SetLocalScale(chest.scale);
    if (engine::SceneObject* closed = Part("Button/Model/Chest/Closed")) closed->SetActive(false);
    lid->SetActive(true);
    if (engine::SceneObject* bottom = Part("Button/Model/Chest/Bottom")) bottom->SetActive(true);

    // The key grows in while rising to the lock, then pushes in.
    const engine::Vec2 keyStart = key.position - engine::Vec2(0.0f, KEY_START_DROP);
    co_await Tween(world, 0.25f, [&](float t) {
        keyPart->GetTransform().SetLocalScale(key.scale * OutQuart(t));
        if (keyRect) keyRect->anchoredPosition = glm::mix(keyStart, key.position, OutQuart(t));
    });
    const engine::Vec2 keyIn = key.position + engine::Vec2(0.0f, -22.0f);
    bool keySound = false;
    float moved = 0.0f;
    co_await Tween(world, 0.3f, [&](float t) {
        moved = t;
        if (keyRect) keyRect->anchoredPosition = glm::mix(key.position, keyIn, InQuad(t));
        // t * 0.3 turns the fraction back into seconds. The flag allows one sound, and the final
        // step at t = 1 still triggers it if a long frame skipped the rest.
        if (!keySound && t * 0.3f >= 0.05f) {
            keySound = true;
            PlayChestSound("key");
        }
    });
    co_await Tween(world, 0.15f, [&](float t) { keyPart->GetTransform().SetLocalEulerAngles({0.0f, 0.0f, 90.0f * t}); });
    co_await engine::WaitRealSeconds{0.02f};
    co_await Tween(world, 0.2f, [&](float t) {
        // The chest is pressed to 80% of its height while the key drops 6 units with it; the lid
        // step starts from these same values.
        body->GetTransform().SetLocalScale(chest.scale * engine::Vec3(1.0f, 1.0f - 0.2f * t, 1.0f));
        if (keyRect) keyRect->anchoredPosition = keyIn - engine::Vec2(0.0f, 6.0f * t);
    });
    // The shake: strength 2 at a vibrato of 30 a second, no fade; the prize's sound just before its end.
    const engine::Vec2 modelAt = modelRect ? modelRect->anchoredPosition : engine::Vec2(0.0f);
    bool prizeSound = false;
    co_await Tween(world, 0.4f, [&](float t) {
        // 0.4 s at 30 a second makes 12 full turns. The factor 1.3 puts the vertical motion out of
        // step with the horizontal, so the path isn't a plain circle.
        const float phase = t * 0.4f * 30.0f * 2.0f * PI;
        if (modelRect) modelRect->anchoredPosition = modelAt + 2.0f * 2.0f * engine::Vec2(std::sin(phase), std::cos(phase * 1.3f));
        if (!prizeSound && t * 0.4f >= 0.3f) {
            prizeSound = true;
            PlayChestSound(special ? "special" : "gem");
        }
    });
    // The shake doesn't end at zero: at t = 1 the vertical offset is about -3.2, which this
    // removes.
    if (modelRect) modelRect->anchoredPosition = modelAt;
    // The lid flies open; the chest springs back to height.
    co_await Tween(world, 0.1f, [&](float t) {
        lid->GetTransform().SetLocalEulerAngles({0.0f, 0.0f, 35.0f * t});
        if (auto* lidRect = lid->GetComponent<engine::RectTransform>())
            lidRect->anchoredPosition = top.position + engine::Vec2(-18.0f * t, 40.0f * t);
        body->GetTransform().SetLocalScale(chest.scale * engine::Vec3(1.0f, 0.8f + 0.2f * t, 1.0f));
        if (keyRect) keyRect->anchoredPosition = glm::mix(keyIn - engine::Vec2(0.0f, 6.0f), keyIn, t);
    });
    (void)moved;
    if (engine::SceneObject* effects = Part("Effects")) {
        effects->SetActive(true);
        if (engine::SceneObject* glow = effects->Find("Special")) glow->SetActive(special);
    }
    if (VibrationManager::instance) VibrationManager::instance->Heavy();
    // The same wait as in Open's sum, which times the prize to the sinking that follows.
    co_await engine::WaitRealSeconds{special ? 0.45f : 0.35f};
    // The chest sinks away, spinning, and leaves its prize.
    co_await Tween(world, 0.3f, [&](float t) {
        modelPart->GetTransform().SetLocalScale(model.scale * (1.0f - t));
        modelPart->GetTransform().SetLocalEulerAngles({0.0f, 0.0f, 360.0f * t});
        if (modelRect) modelRect->anchoredPosition = modelAt - engine::Vec2(0.0f, 70.0f * t);
    });
    // The chest stays at zero scale, with `opened` still set and Update idle, until Init restores
    // it.
    modelPart->GetTransform().SetLocalScale(engine::Vec3(0.0f));
}

}  // namespace blockfall
