/*
 * Ties the client's polling to a world hook held for the service's lifetime.
 */
#include "engine/net/HttpService.h"

namespace engine::net {

HttpService::HttpService(World& world) : world(world) {
    hookId = world.AddHook(FrameHook::AFTER_INPUT, [this] { client.Poll(); });
}

HttpService::~HttpService() { world.RemoveHook(hookId); }

}  // namespace engine::net
