#pragma once
// The island's UI, built in code: the "UI" object with the island's UI manager, its "UICamera"
// and its "Canvas" holding, in drawing order, the prize and build overlays, the island menu, the
// decorations panel and the buy box.
namespace engine {
class SceneObject;
}

namespace blockfall {

// Builds "UI" under the island's root.
engine::SceneObject& BuildIdleUi(engine::SceneObject& idleRoot);

}  // namespace blockfall
