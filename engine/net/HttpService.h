#pragma once
// The world's HTTP client, polled once per frame right after input is read, so a routine that
// waits on a request sees it done in the frame after its transfer finished.
//     engine::net::HttpService::Of(world).GetClient().Get(url, 5.0f)
#include "engine/net/HttpClient.h"
#include "engine/scene/World.h"

namespace engine::net {

class HttpService : public WorldExtension {
public:
    explicit HttpService(World& world);
    ~HttpService() override;

    static HttpService& Of(World& world) { return world.GetExtension<HttpService>(); }
    HttpClient& GetClient() { return client; }

private:
    World& world;
    HttpClient client;
    int hookId = 0;
};

}  // namespace engine::net
