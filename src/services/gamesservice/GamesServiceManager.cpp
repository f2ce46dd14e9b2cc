/*
 * Creates the games service, keeps its clock running and tracks sign-in attempts. Awake builds the
 * service from the settings file and the command-line overrides, so SetServiceOverrides has to run
 * before it; Start then activates the service and signs in silently. An attempt ends either with
 * the service's answer or with the timeout routine, whichever comes first, and its outcome stays
 * in two flags that other code polls.
 */
#include "src/services/gamesservice/GamesServiceManager.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/files/Files.h"
#include "engine/scene/World.h"
#include "src/core/Singleton.h"
#include "src/services/gamesservice/GamesServiceSaveManager.h"

namespace blockfall {
namespace {

struct Overrides {
    std::vector<std::string> assignments;
    std::filesystem::path cloudFolder;
};

Overrides& ServiceOverrides() {
    static Overrides overrides;
    return overrides;
}

}  // namespace

void GamesServiceManager::SetServiceOverrides(std::vector<std::string> assignments, std::filesystem::path cloudFolder) {
    ServiceOverrides() = {std::move(assignments), std::move(cloudFolder)};
}

std::filesystem::path GamesServiceManager::DefaultCloudFolder() {
    // A path ending in a separator has no filename, so its parent is taken first to strip the
    // separator. Both "/data/game" and "/data/game/" therefore give "/data/blockfall-cloud".
    const std::filesystem::path data = engine::Paths::Current().persistentData.lexically_normal();
    const std::filesystem::path folder = data.has_filename() ? data : data.parent_path();
    return folder.parent_path() / "blockfall-cloud";
}

sdk::gamesservice::GamesServiceSettings GamesServiceManager::LoadSettings() {
    using sdk::gamesservice::GamesServiceSettings;
    const std::filesystem::path file = engine::Paths::Current().assets / "config" / GamesServiceSettings::FILE_NAME;
    std::string error;
    GamesServiceSettings settings;
    if (std::optional<GamesServiceSettings> loaded = GamesServiceSettings::Load(file, error))
        settings = std::move(*loaded);
    else
        engine::Log::Error("Games service: " + error + "; using the service's defaults");
    // Runs whether or not the file loaded, so overrides also apply on top of the defaults. A bad
    // assignment is logged and the others are still tried.
    for (const std::string& assignment : ServiceOverrides().assignments)
        if (!settings.Apply(assignment, error))
            engine::Log::Error("Games service: --games-service " + assignment + ": " + error);
    return settings;
}

GamesServiceManager::~GamesServiceManager() {
    Singleton::ClearInstance(this);
}

void GamesServiceManager::Awake() {
    Singleton::SetInstance(this);
    const std::filesystem::path cloud =
        ServiceOverrides().cloudFolder.empty() ? DefaultCloudFolder() : ServiceOverrides().cloudFolder;
    service = std::make_unique<sdk::gamesservice::GamesService>(LoadSettings(), cloud);
}

void GamesServiceManager::Start() {
    service->Activate(/*enableSavedGames=*/true, /*debugLogging=*/false);
    Authenticate(/*interactive=*/false);
}

void GamesServiceManager::Update() {
    service->Advance(GetWorld().GetTime().unscaledDeltaTime);
}

// Clears the last outcome first, so IsSignInOver is false while the new attempt runs, and numbers
// the attempt so that its answer can be told from an older one.
void GamesServiceManager::Authenticate(bool interactive) {
    lastSignInOver = false;
    lastSignInSuccessful = false;
    const int attempt = ++signInAttempt;
    // The answer may come after this component is destroyed; the handle then gives null, where a
    // captured `this` would dangle.
    engine::Handle<GamesServiceManager> self(this);
    service->Authenticate(interactive, [self, attempt](bool success) {
        GamesServiceManager* manager = self.Get();
        // If attempt 1 is still open when SignIn starts attempt 2, a late answer to 1 fails the
        // number test. An answer after the timeout finds lastSignInOver set and cannot turn the
        // recorded failure into a success.
        if (!manager || attempt != manager->signInAttempt || manager->lastSignInOver) return;
        manager->lastSignInOver = true;
        manager->lastSignInSuccessful = success;
        if (!success) {
            engine::Log::Warning("Sign-in failed");
            return;
        }
        engine::Log::Info("Signed in as: " + manager->service->GetUserName());
        manager->service->SetPopupsAtTop(true);
    });
    // Started even if the callback has already run; the routine then finds the attempt over and
    // ends without a warning.
    StartRoutine(SignInTimeout(attempt));
}

engine::Routine GamesServiceManager::SignInTimeout(int attempt) {
    co_await engine::WaitRealSeconds{SIGN_IN_TIMEOUT_SECONDS};
    if (attempt != signInAttempt || lastSignInOver) co_return;
    lastSignInOver = true;
    lastSignInSuccessful = false;
    engine::Log::Warning("Sign-in failed");
}

void GamesServiceManager::SignIn() {
    if (service->IsAuthenticated()) {
        engine::Log::Warning("Attempted to sign in while a user has already signed in");
        return;
    }
    Authenticate(/*interactive=*/true);
}

void GamesServiceManager::SignOut() {
    if (!service->IsAuthenticated()) {
        engine::Log::Warning("Sign-out was unnecessary");
        return;
    }
    service->SignOut();
}

bool GamesServiceManager::IsSignedIn() const {
    // The service does not exist before Awake, hence the null test.
    return service && service->IsAuthenticated();
}

void GamesServiceManager::ResetGameWithNewCloudSaves() {
    if (GamesServiceSaveManager::instance) GamesServiceSaveManager::instance->StartReset();
}

}  // namespace blockfall
