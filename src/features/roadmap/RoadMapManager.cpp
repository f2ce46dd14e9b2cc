/*
 * Chooses the world a level is played in, recolours the scene to match, and pools the chunks and
 * decorations of the road map. CopyConfiguration turns the configuration into worlds, Init
 * prepares their pools, and OnInit picks the current world on the Core Init event and applies its
 * colours. Chunks reach the manager through its instance to ask for a level's world and to borrow
 * and return decorations. The current world, and what GetWorld returns, are pointers into the
 * manager's own worlds, so the list must not change once it has been filled.
 */
#include "src/features/roadmap/RoadMapManager.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/Ground.h"
#include "engine/render/Renderer.h"
#include "engine/render/RenderWorld.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "src/core/EventManager.h"
#include "src/core/MessageManager.h"
#include "src/core/SceneTransitionManager.h"
#include "src/core/Singleton.h"
#include "src/devtools/DebugConsole.h"
#include "src/features/roadmap/RoadMapChunk.h"
#include "src/features/roadmap/WorldDecorations.h"
#include "src/progression/ChallengeSource.h"
#include "src/ui/framework/ColoredUiElement.h"

namespace blockfall {
namespace {

// The game has no authoring environment of its own: a built game never plays the editor world.
constexpr bool RUNNING_IN_EDITOR = false;
constexpr const char* GAME_CANVAS_NAME = "Canvas";

void SetCollidersEnabled(engine::SceneObject& object, bool enabled) {
    for (engine::Collider* collider : object.GetComponentsInChildren<engine::Collider>(true))
        collider->SetEnabled(enabled);
}

// Brightness may exceed 1, so the product is clamped: a channel of 0.97 at brightness 1.05 would
// be 1.0185 and becomes 1.
engine::Color Scaled(engine::Color color, float brightness) {
    return glm::clamp(color * brightness, engine::Color(0.0f), engine::Color(1.0f));
}

}  // namespace

RoadMapManager::~RoadMapManager() { Singleton::ClearInstance(this); }

void RoadMapManager::Awake() { Singleton::SetInstance(this); }

void RoadMapManager::Start() {
    CopyConfiguration();
    if (EventManager* events = EventManager::instance)
        events->AddListener<Events::Core::Init>(this, [this] { OnInit(); });
    RegisterCommands();
    ObjectPool::Start();
}

// Both Start and Init call this, and the flag makes whichever comes first do the work. A second
// run would refill the list of worlds and leave pointers into it dangling. A configuration or
// chunk template that is already set is kept.
void RoadMapManager::CopyConfiguration() {
    if (configured) return;
    configured = true;
    if (!config) config = RoadMapConfig::LoadShipped();
    worlds.clear();
    for (const RoadMapConfig::WorldInfo& info : config->worlds) worlds.push_back(MakeWorld(info));
    bonusWorld = MakeWorld(config->bonusWorld);
    challengeWorld = MakeWorld(config->challengeWorld);
    editorWorld = MakeWorld(config->editorWorld);
    backgroundMaterials = config->backgroundMaterials;
    if (!roadMapChunkTemplate) roadMapChunkTemplate = &RoadMapChunk::CreateTemplate(GetWorld());
    if (worlds.empty())
        engine::Log::Error("The road map has no worlds: common levels keep the scenery's colours and have no decorations",
                           ToString());
}

RoadMapManager::World RoadMapManager::MakeWorld(const RoadMapConfig::WorldInfo& info) {
    World world;
    world.name = info.name;
    world.uiColor = info.uiColor;
    world.backgroundColor = info.backgroundColor;
    world.skyColor = info.skyColor;
    if (!info.decoration.empty()) {
        // Templates are kept by decoration name, so worlds that name the same decoration share one
        // template and, through PrepareDecoration, one pool.
        auto it = decorationTemplates.find(info.decoration);
        if (it == decorationTemplates.end())
            it = decorationTemplates.emplace(info.decoration, WorldDecorations::Create(GetWorld(), info.decoration)).first;
        world.decorationTemplate = it->second;
    }
    return world;
}

void RoadMapManager::RegisterCommands() {
    // The commands hold a handle, so once the manager is gone they do nothing and the index range
    // is empty.
    engine::Handle<RoadMapManager> self(this);
    DebugConsole::AddCommand(
        "environment", "Sets the current environment",
        DebugConsole::IntArgument([self](int index) {
            if (RoadMapManager* manager = self.Get()) manager->SetEnvironment(index);
        }),
        DebugConsole::IndexRange{0, [self] { return self ? static_cast<int>(self->worlds.size()) : 0; }},
        COMMAND_NAMESPACE);
    DebugConsole::AddAlias("env", "environment", COMMAND_NAMESPACE);
}

void RoadMapManager::SetEnvironment(int index) {
    if (index < 0 || index >= static_cast<int>(worlds.size())) {
        engine::Log::Error("There is no environment " + std::to_string(index) + " (the road map has " +
                               std::to_string(worlds.size()) + ")",
                           ToString());
        return;
    }
    SceneTransitionManager* transitions = SceneTransitionManager::instance;
    if (!transitions || transitions->GetGameSceneLoadCount() == 0) {
        engine::Log::Warning("The game scene is still loading; the environment stays as it is", ToString());
        return;
    }
    // Only stored here; OnInit reads it after the restart. It stays in force for later common
    // levels too, while challenge and bonus levels keep their own worlds.
    overrideWorldIndex = index;
    transitions->RestartGameScene();
}

// Gives a world its pooled template, the one instances are handed out from. The map is keyed by
// the source template, so a second world with the same decoration reuses the pool instead of
// making another. Worlds without a decoration, or already prepared, are left as they are.
void RoadMapManager::PrepareDecoration(World& world) {
    if (!world.decorationTemplate || world.fixedDecorationTemplate) return;
    auto it = fixedTemplates.find(world.decorationTemplate);
    if (it == fixedTemplates.end()) {
        // The handed-out copy is the world's decoration with its colliders switched off; the
        // scenery switches them on once a decoration stands in its place.
        const engine::Template* source = world.decorationTemplate;
        const engine::Template* fixed =
            &GetWorld().CreateTemplate(source->GetName() + " (pooled)", [source](engine::SceneObject& root) {
                source->Build(root);
                SetCollidersEnabled(root, false);
            });
        InitPoolForTemplate(fixed, DECORATION_POOL_SIZE);
        it = fixedTemplates.emplace(source, fixed).first;
    }
    world.fixedDecorationTemplate = it->second;
}

void RoadMapManager::Init() {
    CopyConfiguration();
    for (World& world : worlds) PrepareDecoration(world);
    PrepareDecoration(bonusWorld);
    PrepareDecoration(challengeWorld);
    PrepareDecoration(editorWorld);
    if (roadMapChunkTemplate) InitPoolForTemplate(roadMapChunkTemplate, CHUNK_POOL_SIZE);
    if (!currentWorld && !worlds.empty()) {
        currentWorldIndex = 0;
        currentWorld = &worlds.front();
    }
}

bool RoadMapManager::AskBool(const char* query) const {
    MessageManager* queries = MessageManager::instance;
    return queries && queries->AskBoolIfAnswered(query, false);
}

int RoadMapManager::GetRepeatableWorldIndex(int level) const {
    if (worlds.empty()) {
        engine::Log::Error("The road map has no worlds to play level " + std::to_string(level) + " in", ToString());
        return -1;
    }
    // Level 10 gives 9 / 10 = 0, the first world, and level 11 gives 10 / 10 = 1, the second.
    // During a bonus level, 11 counts as 9 and stays in the first. With three worlds, level 35
    // gives 34 / 10 = 3, which wraps round to 0.
    int a = level - 1;
    // The bonus level after a tenth level still belongs to that level's world.
    if (a % LEVELS_PER_WORLD == 0 && AskBool("IsBonusLevel")) a = level - 2;
    const int count = static_cast<int>(worlds.size());
    // Levels below 1 (never played) fall into the first world rather than a negative index.
    return std::max(a, 0) / LEVELS_PER_WORLD % count;
}

const RoadMapManager::World* RoadMapManager::GetWorld(int level) const {
    const int index = GetRepeatableWorldIndex(level);
    return index < 0 ? nullptr : &worlds[static_cast<size_t>(index)];
}

void RoadMapManager::OnInit() {
    MessageManager* queries = MessageManager::instance;
    const bool challenge = queries ? queries->AskBoolIfAnswered("IsChallengeLevel", ChallengeSource::IsChallengeActive())
                                   : ChallengeSource::IsChallengeActive();
    if (overrideWorldIndex != NO_OVERRIDE && (overrideWorldIndex < 0 || overrideWorldIndex >= static_cast<int>(worlds.size()))) {
        engine::Log::Error("There is no environment " + std::to_string(overrideWorldIndex) +
                               "; the levels play in their own worlds again",
                           ToString());
        overrideWorldIndex = NO_OVERRIDE;
    }
    // The order decides: a challenge comes before a bonus level, and both come before the
    // override, which counts for common levels alone. The special worlds are not in the list, so
    // their index is -1. Without a message manager the common level is taken as 1.
    if (challenge) {
        currentWorld = &challengeWorld;
        currentWorldIndex = -1;
    } else if (RUNNING_IN_EDITOR && overrideWorldIndex == NO_OVERRIDE) {
        currentWorld = &editorWorld;
        currentWorldIndex = -1;
    } else if (AskBool("IsBonusLevel")) {
        currentWorld = &bonusWorld;
        currentWorldIndex = -1;
    } else {
        const int level = queries ? queries->AskInt("CommonLevel") : 1;
        currentWorldIndex = overrideWorldIndex != NO_OVERRIDE ? overrideWorldIndex : GetRepeatableWorldIndex(level);
        currentWorld = currentWorldIndex < 0 ? nullptr : &worlds[static_cast<size_t>(currentWorldIndex)];
    }
    SetWorldColors();
}

void RoadMapManager::SetWorldColors() {
    const World* world = currentWorld;
    if (!world) return;  // no worlds: the scenery keeps the colours it has
    engine::World& scene = GetWorld();
    if (engine::Camera* camera = engine::Camera::Main(scene)) {
        camera->backgroundColor = world->backgroundColor;
        camera->skyColor = world->skyColor;
    }
    // The shared materials by name: every renderer and ground drawn with one of them.
    const engine::RenderWorld& render = scene.GetExtension<engine::RenderWorld>();
    // Many renderers can share a material, so each recoloured one is remembered and skipped the
    // next time it turns up.
    std::unordered_set<engine::Material*> done;
    auto recolour = [&](engine::Material* material) {
        if (!material || done.count(material)) return;
        // Names must match exactly, so "Ground" does not take in the chunks' "RoadMapGround". If a
        // name is listed twice, the first entry wins.
        for (const BackgroundMaterialInfo& info : backgroundMaterials)
            if (material->name == info.material) {
                material->SetColor(Scaled(world->backgroundColor, info.brightness));
                done.insert(material);
                return;
            }
    };
    for (engine::Ground* ground : render.Grounds()) recolour(ground->material.get());
    for (engine::MeshRenderer* renderer : render.MeshRenderers()) recolour(renderer->GetSharedMaterial().get());
    if (engine::SceneObject* canvas = scene.Find(GAME_CANVAS_NAME))
        for (ColoredUiElement* element : canvas->GetComponentsInChildren<ColoredUiElement>(true))
            element->SetColor(world->uiColor);
}

bool RoadMapManager::DoesCurrentWorldHaveDecoration() const {
    return currentWorld && currentWorld->fixedDecorationTemplate;
}

engine::SceneObject* RoadMapManager::GetCurrentWorldDecorationInstance(engine::SceneObject* parent) {
    if (!DoesCurrentWorldHaveDecoration()) {
        engine::Log::Error("The current world has no decoration", ToString());
        return nullptr;
    }
    return GetObject(currentWorld->fixedDecorationTemplate, parent);
}

// Returns null without logging when the world has no decoration; PlaceDecorations stops at that,
// whereas the current-world variant above reports it as an error.
engine::SceneObject* RoadMapManager::GetDecorationInstance(const World& world, engine::SceneObject* parent) {
    if (!world.fixedDecorationTemplate) return nullptr;
    return GetObject(world.fixedDecorationTemplate, parent);
}

void RoadMapManager::ReturnDecoration(engine::SceneObject* decoration) {
    if (!decoration || decoration->IsDestroyed()) {
        engine::Log::Error("ReturnDecoration was given no decoration or a destroyed one", ToString());
        return;
    }
    // The scenery may have switched the colliders on, so they go off again before pooling, and the
    // next user gets the decoration in the state PrepareDecoration built it in.
    SetCollidersEnabled(*decoration, false);
    Recycle(decoration);
}

// The caller still has to call Init on the chunk, since a reused one shows the levels of its last
// use until then.
engine::SceneObject* RoadMapManager::GetChunkInstance(engine::SceneObject* parent) {
    if (!roadMapChunkTemplate) {
        engine::Log::Error("The road map has no chunk template", ToString());
        return nullptr;
    }
    return GetObject(roadMapChunkTemplate, parent);
}

}  // namespace blockfall
