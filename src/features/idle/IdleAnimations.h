#pragma once
// The island's decorative motions: each starts when the island opens, with its own duration of
// 1 to 3 seconds, loops on unscaled time while it is open, and puts its object back as it was
// when it closes.
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/tween/TweenHandle.h"

namespace blockfall {

class IdleAnimation : public engine::Component {
public:
    static constexpr float MIN_DURATION = 1.0f;  // seconds
    static constexpr float MAX_DURATION = 3.0f;

    bool IsPlaying() const { return playing; }

protected:
    void Awake() override;
    void OnDestroy() override { StopTweens(); }
    virtual void Play(float duration) = 0;
    virtual void Restore() = 0;
    void Keep(engine::TweenHandle tween) { tweens.push_back(tween); }

private:
    void Begin();
    void End();
    void StopTweens();

    std::vector<engine::TweenHandle> tweens;
    bool playing = false;
};

// Squashes and stretches: wider and lower, then narrower and taller.
class BreatheAnimation final : public IdleAnimation {
public:
    static constexpr float BREATHE_SCALE_CHANGE = 0.075f;

protected:
    void Play(float duration) override;
    void Restore() override;

private:
    engine::Vec3 defaultScale{1.0f};
};

// Bobs up and down and rocks a little, like a boat on the water.
class FloatingAnimation final : public IdleAnimation {
public:
    static constexpr float FLOAT_POSITION_CHANGE = 0.8f;  // world units from top to bottom
    static constexpr float FLOAT_ROTATION_CHANGE = 1.0f;  // degrees from one tilt to the other

protected:
    void Play(float duration) override;
    void Restore() override;

private:
    engine::Vec3 defaultPosition{0.0f};
    engine::Vec3 defaultAngles{0.0f};
};

// Fades its material to half and back.
class GlowAnimation final : public IdleAnimation {
public:
    static constexpr float GLOW_POSITION_CHANGE = 0.5f;  // the alpha it fades to

protected:
    void Play(float duration) override;
    void Restore() override;

private:
    engine::Color defaultColor{1.0f};
};

// Turns by `endValue` (degrees about the world axes) every `period` seconds, for ever.
class RotatingBlock final : public IdleAnimation {
public:
    float period = 4.0f;
    engine::Vec3 endValue{0.0f, 360.0f, 0.0f};

protected:
    void Play(float duration) override;
    void Restore() override;

private:
    engine::Quat defaultRotation{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace blockfall
