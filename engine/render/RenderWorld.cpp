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
    // Depth is a public field that may change any frame; a handful of cameras sorts for free. An
    // insertion sort is stable without the buffer std::stable_sort asks for each call.
    for (size_t i = 1; i < cameras.size(); ++i) {
        Camera* camera = cameras[i];
        size_t j = i;
        for (; j > 0 && camera->depth < cameras[j - 1]->depth; --j) cameras[j] = cameras[j - 1];
        cameras[j] = camera;
    }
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
