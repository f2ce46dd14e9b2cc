#pragma once
// One chest of the chest room, drawn in UI art: it pops in, breathes and wobbles while it waits,
// and when opened a key rises into its lock, turns, the chest squashes and shakes, the lid flies
// open with a burst of light, and the chest sinks away to leave its prize ("Reward"). All on real
// time. Parts under the chest: "Button/Model" with "Chest" ("Top", "Bottom", "Closed") and "Key",
// "Effects" with "Default" and "Special", and "Reward".
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"

namespace blockfall {

class ChestRoomChestController : public engine::Component {
public:
    static constexpr float APPEAR_STAGGER = 0.03f;  // seconds per index before a chest pops in
    static constexpr float APPEAR_DURATION = 0.7f;
    static constexpr float KEY_START_DROP = 120.0f;  // canvas units below its place the key starts
    static constexpr float TURN_BACK_DURATION = 0.2f;

    int index = 0;

    // Back to a closed chest (the first call stores the parts' built transforms).
    void Init();
    void Appear();
    // Another chest was tapped: a waiting chest stops wobbling and turns back.
    void StopIdle();
    // Resumes the idle loops, phase-shifted by the chest's index.
    void ResumeIdle();
    // Opens the chest; the prize can be revealed after the returned seconds.
    float Open(bool special);

    bool IsOpened() const { return opened; }
    bool IsAppearing() const { return appearing; }

protected:
    void Update() override;

private:
    struct Saved {
        engine::Vec2 position{0.0f};
        engine::Vec3 scale{1.0f};
        engine::Vec3 angles{0.0f};
    };
    engine::Routine AppearRoutine();
    engine::Routine OpenRoutine(bool special);
    engine::SceneObject* Part(const char* path) const;
    static Saved Read(engine::SceneObject* part);
    static void Restore(engine::SceneObject* part, const Saved& saved);

    bool stored = false;
    Saved model, chest, top, key;
    bool opened = false;
    bool appearing = false;
    bool idle = false;
    float idleTime = 0.0f;
    float turnBack = 0.0f;  // seconds left of turning back to the initial angle
    float idleAngle = 0.0f;
    engine::RoutineHandle routine;
};

}  // namespace blockfall
