#pragma once
// Sign-in and sign-out with the store's games service. When it starts it activates the service
// with saved games on and tries a sign-in without user interaction; the sign-in button signs in
// and out. Owns the service (the desktop stand-in) and advances it once per frame, which is where
// the service's answers reach the game.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"
#include "sdk/gamesservice/GamesService.h"

namespace blockfall {

class GamesServiceManager : public engine::Component {
public:
    // A sign-in the service has not answered in this long is over and failed, so nothing waits on it for good.
    static constexpr float SIGN_IN_TIMEOUT_SECONDS = 30.0f;  // real time

    static inline GamesServiceManager* instance = nullptr;

    // Command-line settings taken by the next manager made: "key=value" over GamesService.json,
    // and the cloud folder (empty: beside the data folder).
    static void SetServiceOverrides(std::vector<std::string> assignments, std::filesystem::path cloudFolder);
    // The cloud folder used when none is given: "blockfall-cloud" beside the data folder.
    static std::filesystem::path DefaultCloudFolder();

    ~GamesServiceManager() override;

    // An interactive sign-in; warns and does nothing while someone is signed in.
    void SignIn();
    // Ends the authentication; warns when nobody is signed in.
    void SignOut();
    bool IsSignedIn() const;
    bool IsSignInOver() const { return lastSignInOver; }
    bool WasSignInSuccessful() const { return lastSignInSuccessful; }
    // Adopts the cloud copy when it is ahead, else drops it (the save manager's reset routine).
    void ResetGameWithNewCloudSaves();

    sdk::gamesservice::GamesService& GetService() { return *service; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void Authenticate(bool interactive);
    engine::Routine SignInTimeout(int attempt);
    static sdk::gamesservice::GamesServiceSettings LoadSettings();

    std::unique_ptr<sdk::gamesservice::GamesService> service;
    bool lastSignInOver = false;
    bool lastSignInSuccessful = false;
    int signInAttempt = 0;  // answers of an attempt given up on are ignored
};

}  // namespace blockfall
