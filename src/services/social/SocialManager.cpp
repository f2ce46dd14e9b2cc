/*
 * Runs the social actions as routines that wait in real time, with `inProgress` as the shared
 * lock: each public action returns when it is set, sets it before starting its routine, and the
 * routine clears it on each way out. Both sharing paths end in Share, which builds the texts from
 * SocialConfig and reports to analytics. Awake loads the settings those actions rely on and
 * registers the pause listener, whose `gameLostFocus` flag tells OpenInstagramRoutine whether
 * another application came to the front.
 */
#include "src/services/social/SocialManager.h"

#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/files/Files.h"
#include "engine/platform/AppLifecycle.h"
#include "engine/scene/World.h"
#include "sdk/launcher/Launcher.h"
#include "sdk/review/InAppReview.h"
#include "src/core/App.h"
#include "src/core/Singleton.h"
#include "src/services/analytics/Analytics.h"
#include "src/services/social/KSocial.h"
#include "src/services/social/OS.h"
#include "src/services/social/ScreenshotManager.h"
#include "src/services/social/SocialConfig.h"

namespace blockfall {
namespace {

constexpr const char* LOG_CONTEXT = "SocialManager";

// A settings file that is missing leaves the defaults; a broken one is reported and also does.
template <class Settings, class Apply>
void LoadConfigFile(const char* fileName, Apply apply) {
    const std::filesystem::path file = engine::Paths::Current().assets / "config" / fileName;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return;
    std::string error;
    if (std::optional<Settings> settings = Settings::Load(file, error))
        apply(std::move(*settings));
    else
        engine::Log::Error(error + "; using the defaults", LOG_CONTEXT);
}

}  // namespace

SocialManager::~SocialManager() { Singleton::ClearInstance(this); }

void SocialManager::Awake() {
    Singleton::SetInstance(this);
    LoadSettings();
    // The listener captures `this`, so OnDestroy has to remove it by the id kept here. It only
    // ever sets the flag; clearing it is up to OpenInstagramRoutine.
    lifecycleListener = GetWorld().GetExtension<engine::AppLifecycle>().AddListener([this](bool paused) {
        if (paused) gameLostFocus = true;
    });
}

void SocialManager::OnDestroy() {
    if (engine::AppLifecycle* lifecycle = GetWorld().FindExtension<engine::AppLifecycle>())
        lifecycle->RemoveListener(lifecycleListener);
}

void SocialManager::LoadSettings() {
    LoadConfigFile<SocialConfig>(SocialConfig::FILE_NAME, [](SocialConfig c) { SocialConfig::current = std::move(c); });
    LoadConfigFile<sdk::LauncherSettings>(sdk::LauncherSettings::FILE_NAME,
                                          [](sdk::LauncherSettings s) { sdk::Launcher::SetSettings(std::move(s)); });
    LoadConfigFile<sdk::InAppReviewSettings>(
        sdk::InAppReviewSettings::FILE_NAME,
        [](sdk::InAppReviewSettings s) { sdk::InAppReview::SetSettings(std::move(s)); });
}

std::string SocialManager::GetShareText() {
    std::string tag = SocialConfig::current.productName;
    // A hashtag ends at the first space, so a product name like "Block Fall" has to become
    // "#BlockFall".
    std::erase(tag, ' ');
    return "Have you ever played " + SocialConfig::current.productName + "?\nDownload it for free from here:" + "\n" +
           OS::GetStoreWebLink(App::GetTargetStore()) + "\n\n#" + tag;
}

std::string SocialManager::GetShareTitle() { return "Share " + SocialConfig::current.productName; }

std::string SocialManager::GetShareSubject() { return SocialConfig::current.productName; }

void SocialManager::OpenInstagram(std::function<void()> callback) {
    if (inProgress) return;
    inProgress = true;
    StartRoutine(OpenInstagramRoutine(std::move(callback)));
}

engine::Routine SocialManager::OpenInstagramRoutine(std::function<void()> callback) {
    Analytics::OnInstagram();
    // Cleared right before the link opens, so that a pause from earlier in the session isn't taken
    // for the social app coming up.
    gameLostFocus = false;
    sdk::Launcher::OpenLink(SOCIAL_APP_LINK + App::GetInstagramId());
    co_await engine::WaitRealSeconds{SOCIAL_APP_WAIT};
    // No pause within SOCIAL_APP_WAIT is read as the app not having opened, and the web page is
    // tried instead. The callback then comes after 1.0 + 0.5 + 0.3 = 1.8 seconds, against 1.3 when
    // the app took over.
    if (gameLostFocus) {
        co_await engine::WaitRealSeconds{AFTER_SOCIAL_APP_WAIT};
    } else {
        sdk::Launcher::OpenLink(SocialConfig::current.socialNetworkWebHost + App::GetInstagramId() + "/");
        co_await engine::WaitRealSeconds{AFTER_WEB_PAGE_WAIT};
        co_await engine::WaitRealSeconds{AFTER_SOCIAL_APP_WAIT};
    }
    // An empty std::function throws when called, and the default argument is empty. `inProgress`
    // is still set during the callback, so a social action started from inside it is ignored.
    if (callback) callback();
    inProgress = false;
}

void SocialManager::ShareSimple() {
    if (inProgress) return;
    const std::filesystem::path icon = engine::Paths::Current().streamingAssets / SHARE_ICON_FILE;
    const std::filesystem::path copy = engine::Paths::Current().persistentData / SHARE_PICTURES_FOLDER / SHARE_ICON_FILE;
    std::error_code ec;
    if (!std::filesystem::exists(icon, ec)) {
        engine::Log::Warning("No " + icon.string() + " to share", LOG_CONTEXT);
        return;
    }
    // The copy is made once and reused by later shares.
    if (!std::filesystem::exists(copy, ec)) {
        std::filesystem::create_directories(copy.parent_path(), ec);
        // Errors are judged by `ec` and not by the return value, because create_directories also
        // returns false when the folder already exists.
        if (!ec) std::filesystem::copy_file(icon, copy, ec);
        if (ec) {
            engine::Log::Error("Could not copy " + icon.string() + " to " + copy.string() + ": " + ec.message(),
                               LOG_CONTEXT);
            return;
        }
    }
    // Set only after the file checks, so their early returns leave no lock behind.
    inProgress = true;
    StartRoutine(ShareIconRoutine(copy.string()));
}

// The path is taken by value because the routine outlives the call that started it.
engine::Routine SocialManager::ShareIconRoutine(std::string iconPath) {
    co_await engine::WaitRealSeconds{BEFORE_ICON_SHARE_WAIT};
    Share(iconPath);
    inProgress = false;
}

void SocialManager::Share(const std::string& file) {
    // Reported only once the share sheet took it: a share that failed is no share.
    if (KSocial::ShareImage(file, GetShareTitle(), GetShareSubject(), GetShareText())) Analytics::OnShare();
}

void SocialManager::ShareScreenshot() {
    if (inProgress) return;
    inProgress = true;
    StartRoutine(ShareScreenshotRoutine());
}

engine::Routine SocialManager::ShareScreenshotRoutine() {
    co_await engine::EndOfFrame{};
    ScreenshotManager* screenshots = ScreenshotManager::instance;
    if (!screenshots) {
        engine::Log::Error("No ScreenshotManager: nothing to share", LOG_CONTEXT);
        inProgress = false;
        co_return;
    }
    // The manager can be destroyed while this routine waits, so it is reached through a handle,
    // looked up again after the wait, and not through the raw pointer.
    engine::Handle<ScreenshotManager> manager(screenshots);
    // If a capture is already running this call is ignored, and the wait below ends with that one,
    // whose picture is then shared.
    screenshots->Capture();
    co_await engine::WaitUntil{[manager] { return !manager.Get() || !manager.Get()->IsCapturing(); }};
    screenshots = manager.Get();
    // The failure flag matters even when a path is present: a failed capture leaves the path of an
    // earlier one in place, and that old picture must not be shared.
    if (!screenshots || screenshots->DidLastCaptureFail() || screenshots->GetLastScreenshotPath().empty())
        engine::Log::Warning("The screenshot could not be taken; nothing shared", LOG_CONTEXT);
    else
        Share(screenshots->GetLastScreenshotPath());
    inProgress = false;
}

}  // namespace blockfall
