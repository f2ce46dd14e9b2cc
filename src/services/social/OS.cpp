/*
 * Sends the player to an app store, choosing the address and the way to open it by target store.
 * Google Play pages open as plain links, while Myket and CafeBazaar get an intent aimed at the
 * store's own package, whose failure leads to a web page or a message. OpenRatePage may instead
 * hand over to an InAppReviewFlow on a temporary object. The two web address builders differ in
 * whose page they give: this game's or another's.
 */
#include "src/services/social/OS.h"

#include <any>

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "sdk/launcher/Launcher.h"
#include "sdk/review/InAppReview.h"
#include "src/core/App.h"
#include "src/services/social/InAppReviewFlow.h"
#include "src/services/social/SocialConfig.h"
#include "src/services/social/SocialManager.h"
#include "src/ui/framework/UiManagerBase.h"

namespace blockfall {
namespace {

constexpr const char* LOG_CONTEXT = "OS";

// The text is always logged, but the player sees it only when a main UI manager exists.
void ShowMessage(const std::string& text) {
    engine::Log::Warning(text, LOG_CONTEXT);
    if (UiManagerBase::main) UiManagerBase::main->Invoke("ShowMessage", std::string(text));
}

const std::string& ApplicationId() { return SocialConfig::current.applicationId; }

}  // namespace

bool OS::IsGameInstalled(const std::string& packageName) { return sdk::Launcher::HasLaunchIntent(packageName); }

void OS::OpenStorePage(const std::string& gameStoreSuffix) {
    const Store store = App::GetTargetStore();
    switch (store) {
        case Store::GOOGLE_PLAY:
            sdk::Launcher::OpenLink("market://details?id=" + gameStoreSuffix);
            return;
        case Store::MYKET:
        case Store::CAFE_BAZAAR: {
            // The two stores share one path and differ only in address scheme and package name.
            const bool myket = store == Store::MYKET;
            const sdk::Intent intent{sdk::Intent::Action::VIEW,
                                     (myket ? "myket://details?id=" : "bazaar://details?id=") + gameStoreSuffix,
                                     myket ? MYKET_PACKAGE : CAFE_BAZAAR_PACKAGE};
            // StartActivity returning false is what leads to the web page, so nothing has to test
            // beforehand whether the store app is there.
            if (!sdk::Launcher::StartActivity(intent)) sdk::Launcher::OpenLink(GetStoreWebPage(store, gameStoreSuffix));
            return;
        }
        // Any other target store, the App Store included, opens nothing here.
        default:
            return;
    }
}

bool OS::CanShowInAppReview() {
    return App::GetTargetStore() == Store::GOOGLE_PLAY && sdk::InAppReview::IsAvailable();
}

void OS::OpenRatePage(bool seamless) {
    const Store store = App::GetTargetStore();
    // CanShowInAppReview is true only for Google Play, so when the SocialManager is missing the
    // code falls through to the Google Play case below.
    if (seamless && CanShowInAppReview()) {
        if (SocialManager::instance) {
            // The SocialManager is needed only for its world. InAppReviewFlow destroys this object
            // when it ends, so nothing here keeps hold of it.
            engine::SceneObject& temp = SocialManager::instance->GetWorld().CreateObject(REVIEW_OBJECT_NAME);
            temp.AddComponent<InAppReviewFlow>();
            return;
        }
        engine::Log::Error("No SocialManager to run the in-app review; opening the rating page", LOG_CONTEXT);
    }
    // Without an in-app review the rating page opens, so asking for a rating is never wasted.
    switch (store) {
        case Store::GOOGLE_PLAY:
            sdk::Launcher::OpenLink("market://details?id=" + ApplicationId());
            return;
        case Store::MYKET:
            if (!sdk::Launcher::StartActivity(
                    {sdk::Intent::Action::VIEW, "myket://comment?id=" + ApplicationId(), MYKET_PACKAGE}))
                ShowMessage(MYKET_MISSING_MESSAGE);
            return;
        case Store::CAFE_BAZAAR:
            // The address has the same form as the one OpenStorePage views; the EDIT action is
            // what sets the rating request apart. Myket has a separate comment address and keeps
            // VIEW.
            if (!sdk::Launcher::StartActivity(
                    {sdk::Intent::Action::EDIT, "bazaar://details?id=" + ApplicationId(), CAFE_BAZAAR_PACKAGE}))
                ShowMessage(CAFE_BAZAAR_MISSING_MESSAGE);
            return;
        default:
            return;
    }
}

// Any store without its own case gets the Google Play link, so the result is never empty. The App
// Store uses its own id from App, not the application id, and the CafeBazaar link carries a share
// marker that GetStoreWebPage leaves out.
std::string OS::GetStoreWebLink(Store store) {
    const SocialConfig& config = SocialConfig::current;
    switch (store) {
        case Store::APP_STORE:
            return config.appStoreWebHost + "/app/id" + App::GetIOSAppId();
        case Store::CAFE_BAZAAR:
            return config.cafeBazaarWebHost + "/app/?id=" + ApplicationId() + "&ref=share";
        case Store::MYKET:
            return config.myketWebHost + "/app/" + ApplicationId() + "/";
        default:
            return config.googlePlayWebHost + "/store/apps/details?id=" + ApplicationId();
    }
}

std::string OS::GetStoreWebPage(Store store, const std::string& gameStoreSuffix) {
    const SocialConfig& config = SocialConfig::current;
    switch (store) {
        case Store::CAFE_BAZAAR:
            return config.cafeBazaarWebHost + "/app/?id=" + gameStoreSuffix;
        case Store::MYKET:
            return config.myketWebHost + "/app/" + gameStoreSuffix + "/";
        case Store::APP_STORE:
            // The suffix follows "id" directly, so for this store it must be the bare number:
            // "123" gives "/app/id123".
            return config.appStoreWebHost + "/app/id" + gameStoreSuffix;
        default:
            return config.googlePlayWebHost + "/store/apps/details?id=" + gameStoreSuffix;
    }
}

}  // namespace blockfall
