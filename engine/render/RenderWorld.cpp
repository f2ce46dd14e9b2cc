#include "engine/render/RenderWorld.h"

#include <algorithm>

#include "engine/render/Camera.h"
#include "engine/render/Ground.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {

template <class T>
void AddOnce(std::vector<T*>& list, T& item) {
    if (std::find(list.begin(), list.end(), &item) == list.end()) list.push_back(&item);
}

template <class T>
void RemoveKeepingOrder(std::vector<T*>& list, T& item) {
    std::erase(list, &item);
}

}  // namespace

const std::vector<Camera*>& RenderWorld::Cameras() const {
    // Depth is a public field that may change any frame; a handful of cameras sorts for free.
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return cameras;
}

void RenderWorld::Add(Camera& camera) { AddOnce(cameras, camera); }
void RenderWorld::Remove(Camera& camera) { RemoveKeepingOrder(cameras, camera); }

// Thousands of blocks come and go with the pools, so mesh renderers keep their slot for O(1) removal.
void RenderWorld::Add(MeshRenderer& renderer) {
    if (renderer.renderSlot >= 0) return;
    renderer.renderSlot = static_cast<int>(meshRenderers.size());
    meshRenderers.push_back(&renderer);
}

void RenderWorld::Remove(MeshRenderer& renderer) {
    const int slot = renderer.renderSlot;
    if (slot < 0 || slot >= static_cast<int>(meshRenderers.size()) || meshRenderers[slot] != &renderer) return;
    meshRenderers[slot] = meshRenderers.back();
    meshRenderers[slot]->renderSlot = slot;
    meshRenderers.pop_back();
    renderer.renderSlot = -1;
}

void RenderWorld::Add(ParticleSystem& system) { AddOnce(particleSystems, system); }
void RenderWorld::Remove(ParticleSystem& system) { RemoveKeepingOrder(particleSystems, system); }
void RenderWorld::Add(Light& light) { AddOnce(lights, light); }
void RenderWorld::Remove(Light& light) { RemoveKeepingOrder(lights, light); }
void RenderWorld::Add(Ground& ground) { AddOnce(grounds, ground); }
void RenderWorld::Remove(Ground& ground) { RemoveKeepingOrder(grounds, ground); }
void RenderWorld::Add(GroundOpening& opening) { AddOnce(openings, opening); }
void RenderWorld::Remove(GroundOpening& opening) { RemoveKeepingOrder(openings, opening); }

}  // namespace engine
