#pragma once
// The adapter of the second ad network that the SDK mediates: started by the game, which also
// passes on the user's consent to personalised ads.
#include <atomic>
#include <optional>
#include <string>

namespace sdk::ads {

class MediationAdapter {
public:
    explicit MediationAdapter(std::string network) : network(std::move(network)) {}

    void Initialize() { initialized = true; }
    void SetConsent(bool granted) { consent = granted ? 1 : 0; }

    bool IsInitialized() const { return initialized; }
    // Empty until the game has said.
    std::optional<bool> GetConsent() const {
        const int value = consent;
        return value < 0 ? std::nullopt : std::optional<bool>(value == 1);
    }
    const std::string& GetNetworkName() const { return network; }

private:
    std::string network;
    std::atomic<bool> initialized{false};
    std::atomic<int> consent{-1};
};

}  // namespace sdk::ads
