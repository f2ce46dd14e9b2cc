/*
 * Declares one struct per event, and the struct type itself is what modules subscribe to:
 * EventManager keys its listener lists by typeid, so events with identical fields never mix.
 * There, NAME only labels traces and error logs, and Fields() is called only while a trace sink is
 * set. A raised record reaches the callbacks by reference, so a listener that needs its data after
 * the call has to copy it.
 */
#pragma once
// Every event record of the game: the shared vocabulary between modules.
// Records with fields take them in their constructor in the listed order; the others are raised
// without a record.
#include <string>

#include "src/core/GameEvent.h"
#include "engine/core/Math.h"
#include "src/progression/LevelType.h"

namespace blockfall {
// A forward declaration is enough because SkinChanged holds only a pointer to the skin.
class UnlockableSkin;
}

namespace blockfall::Events {

namespace Core {
// EventManager::Update raises this with a null record, so listeners need the callback without
// data; one taking const Tick& would be skipped with an error log on every update.
BLOCKFALL_EVENT(Tick, "Events.Core.Tick");
BLOCKFALL_EVENT(PreInit, "Events.Core.PreInit");
BLOCKFALL_EVENT(Init, "Events.Core.Init");
BLOCKFALL_EVENT(End, "Events.Core.End");
BLOCKFALL_EVENT(SessionStart, "Events.Core.SessionStart");
}  // namespace Core

namespace Analytics {
BLOCKFALL_EVENT(RemoteConfigReceived, "Events.Analytics.RemoteConfigReceived");
}  // namespace Analytics

namespace DataStorage {
BLOCKFALL_EVENT(CloudSaveLoaded, "Events.DataStorage.CloudSaveLoaded");
}  // namespace DataStorage

namespace UI {
BLOCKFALL_EVENT(WorldOccluded, "Events.UI.WorldOccluded");
BLOCKFALL_EVENT(WorldNoLongerOccluded, "Events.UI.WorldNoLongerOccluded");
BLOCKFALL_EVENT(GemParticleAbsorbed, "Events.UI.GemParticleAbsorbed");

struct AddGemParticlesWorld final : IGameEvent {
    static constexpr std::string_view NAME = "Events.UI.AddGemParticlesWorld";
    engine::Vec3 position{0.0f};  // world space
    int particleCount = 0;
    AddGemParticlesWorld(engine::Vec3 position, int particleCount) : position(position), particleCount(particleCount) {}
    // Spells the vector out as an array, so no JSON conversion for engine::Vec3 is needed.
    // Position (1, 2, 3) with 5 particles traces as {"position":[1.0,2.0,3.0],"particleCount":5}.
    nlohmann::ordered_json Fields() const {
        return {{"position", {position.x, position.y, position.z}}, {"particleCount", particleCount}};
    }
};
// Points earned by an object the hole swallowed, where it went in (the "+N" rising from the hole).
struct PointsAtHole final : IGameEvent {
    static constexpr std::string_view NAME = "Events.UI.PointsAtHole";
    engine::Vec3 position{0.0f};  // world space
    int points = 0;
    PointsAtHole(engine::Vec3 position, int points) : position(position), points(points) {}
    nlohmann::ordered_json Fields() const {
        return {{"position", {position.x, position.y, position.z}}, {"points", points}};
    }
};
}  // namespace UI

namespace Progression {
BLOCKFALL_EVENT(Start, "Events.Progression.Start");
BLOCKFALL_EVENT(Revive, "Events.Progression.Revive");
BLOCKFALL_EVENT(SkipLevel, "Events.Progression.SkipLevel");
BLOCKFALL_EVENT(Restart, "Events.Progression.Restart");

struct Win final : IGameEvent {
    static constexpr std::string_view NAME = "Events.Progression.Win";
    int reward = 0;
    bool perfect = false;
    int perfectReward = 0;
    Win(int reward, bool perfect, int perfectReward) : reward(reward), perfect(perfect), perfectReward(perfectReward) {}
    // The macro uses the member names as JSON keys and keeps the listed order, so renaming a
    // member changes the trace. Win(10, true, 5) gives
    // {"reward":10,"perfect":true,"perfectReward":5}.
    BLOCKFALL_EVENT_FIELDS(reward, perfect, perfectReward)
};

struct Fail final : IGameEvent {
    static constexpr std::string_view NAME = "Events.Progression.Fail";
    int progressPercent = 0;
    bool canRevive = false;
    // Argument order matters, since int and bool convert into each other silently: Fail(true, 40)
    // compiles and stores progressPercent 1 and canRevive true.
    Fail(int progressPercent, bool canRevive) : progressPercent(progressPercent), canRevive(canRevive) {}
    BLOCKFALL_EVENT_FIELDS(progressPercent, canRevive)
};

struct LoadLevel final : IGameEvent {
    static constexpr std::string_view NAME = "Events.Progression.LoadLevel";
    LevelType levelType = LevelType::COMMON;
    int levelNumber = 0;
    LoadLevel(LevelType levelType, int levelNumber) : levelType(levelType), levelNumber(levelNumber) {}
    // levelType passes through nlohmann's enum conversion, which writes the underlying integer
    // unless LevelType defines its own mapping.
    BLOCKFALL_EVENT_FIELDS(levelType, levelNumber)
};

struct LevelProgressChanged final : IGameEvent {
    static constexpr std::string_view NAME = "Events.Progression.LevelProgressChanged";
    float progress = 0.0f;  // 0 to 1
    // Explicit, so a bare float can't turn into an event by accident in Call. The value is stored
    // as given, and keeping it within 0 to 1 is up to the code that raises it.
    explicit LevelProgressChanged(float progress) : progress(progress) {}
    BLOCKFALL_EVENT_FIELDS(progress)
};

struct AddGems final : IGameEvent {
    static constexpr std::string_view NAME = "Events.Progression.AddGems";
    int count = 0;
    explicit AddGems(int count) : count(count) {}
    BLOCKFALL_EVENT_FIELDS(count)
};

// Has the same shape as AddGems, and only the type tells the two apart. The sign of count isn't
// checked here, so a negative count reaches the listeners unchanged.
struct SpendGems final : IGameEvent {
    static constexpr std::string_view NAME = "Events.Progression.SpendGems";
    int count = 0;
    explicit SpendGems(int count) : count(count) {}
    BLOCKFALL_EVENT_FIELDS(count)
};

struct GemCountChanged final : IGameEvent {
    static constexpr std::string_view NAME = "Events.Progression.GemCountChanged";
    int gemCount = 0;
    explicit GemCountChanged(int gemCount) : gemCount(gemCount) {}
    BLOCKFALL_EVENT_FIELDS(gemCount)
};

struct AddScore final : IGameEvent {
    static constexpr std::string_view NAME = "Events.Progression.AddScore";
    int count = 0;
    explicit AddScore(int count) : count(count) {}
    BLOCKFALL_EVENT_FIELDS(count)
};

struct ScoreChanged final : IGameEvent {
    static constexpr std::string_view NAME = "Events.Progression.ScoreChanged";
    int score = 0;
    explicit ScoreChanged(int score) : score(score) {}
    BLOCKFALL_EVENT_FIELDS(score)
};

struct VerbalRewardGiven final : IGameEvent {
    static constexpr std::string_view NAME = "Events.Progression.VerbalRewardGiven";
    int tier = 0;
    explicit VerbalRewardGiven(int tier) : tier(tier) {}
    BLOCKFALL_EVENT_FIELDS(tier)
};
}  // namespace Progression

namespace Skins {
struct SkinUnlocked final : IGameEvent {
    static constexpr std::string_view NAME = "Events.Skins.SkinUnlocked";
    std::string id;
    // Taken by value and moved, so a temporary string isn't copied again and the record owns its
    // text for the whole dispatch.
    explicit SkinUnlocked(std::string id) : id(std::move(id)) {}
    BLOCKFALL_EVENT_FIELDS(id)
};

struct SkinChanged final : IGameEvent {
    static constexpr std::string_view NAME = "Events.Skins.SkinChanged";
    std::string type;  // skin category, such as "hole"
    // Borrowed and null by default: the record doesn't keep the skin alive, so a listener that
    // stores the pointer depends on the skin outliving it.
    const UnlockableSkin* skin = nullptr;
    SkinChanged(std::string type, const UnlockableSkin* skin) : type(std::move(type)), skin(skin) {}
    // The skin itself is traced by its category only; the skin catalogue prints skins.
    nlohmann::ordered_json Fields() const { return {{"type", type}}; }
};

struct SkinPreviewStart final : IGameEvent {
    static constexpr std::string_view NAME = "Events.Skins.SkinPreviewStart";
    std::string type;
    explicit SkinPreviewStart(std::string type) : type(std::move(type)) {}
    BLOCKFALL_EVENT_FIELDS(type)
};

// Carries no category, unlike SkinPreviewStart, so a listener that needs to know which preview
// ended has to remember the type from the start event.
BLOCKFALL_EVENT(SkinPreviewEnd, "Events.Skins.SkinPreviewEnd");
}  // namespace Skins

namespace ChestRoom {
BLOCKFALL_EVENT(AddKey, "Events.ChestRoom.AddKey");
BLOCKFALL_EVENT(ConsumeKey, "Events.ChestRoom.ConsumeKey");
BLOCKFALL_EVENT(RefillKey, "Events.ChestRoom.RefillKey");

struct KeyCountChanged final : IGameEvent {
    static constexpr std::string_view NAME = "Events.ChestRoom.KeyCountChanged";
    int keyCount = 0;
    explicit KeyCountChanged(int keyCount) : keyCount(keyCount) {}
    BLOCKFALL_EVENT_FIELDS(keyCount)
};
}  // namespace ChestRoom

namespace Idle {
// Shares its short name with Core::Init but is a separate type with its own listener list; inside
// this namespace, an unqualified Init means this one.
BLOCKFALL_EVENT(Init, "Events.Idle.Init");
BLOCKFALL_EVENT(Closed, "Events.Idle.Closed");
}  // namespace Idle

}  // namespace blockfall::Events
