/*
 * Keeps one LocalNotifications package in a state shared by all the static methods, and translates
 * the game's calls and times for it. Overrides, given settings and the responded id are only
 * stored when set; Init reads them while it opens the package, so they have to be set before it.
 * Shutdown drops the package but keeps those values for a later Init. The other operations fetch
 * the package through GetPackage at each call and fall back to doing nothing, false, -1 or an
 * empty optional when there is none.
 */
#include "src/services/notifications/NotificationManagerInternal.h"

#include <climits>

#include "engine/core/Log.h"
#include "engine/files/Files.h"
#include "src/core/KRandom.h"
#include "src/core/SystemClock.h"

namespace blockfall {
namespace {

using sdk::notifications::LocalNotifications;
using sdk::notifications::NotificationsSdkSettings;

constexpr const char* LOG_CONTEXT = "Notifications";
constexpr int MAX_ID_DRAWS = 64;  // redraws of an id that is already pending

struct State {
    std::unique_ptr<LocalNotifications> package;
    std::vector<std::string> overrides;
    std::optional<NotificationsSdkSettings> givenSettings;
    int respondedId = -1;
};

// Built on first use, so it does not depend on the order in which static objects are initialised.
State& Current() {
    static State state;
    return state;
}

// Given settings win outright: neither the file nor the overrides are looked at. Otherwise the
// overrides go on top of the file's values, or on top of the defaults when the file fails to load.
NotificationsSdkSettings LoadSettings() {
    State& state = Current();
    if (state.givenSettings) return *state.givenSettings;
    NotificationsSdkSettings settings;
    const std::filesystem::path file = engine::Paths::Current().assets / "config" / NotificationsSdkSettings::FILE_NAME;
    std::string error;
    if (std::optional<NotificationsSdkSettings> loaded = NotificationsSdkSettings::Load(file, error))
        settings = *loaded;
    else
        engine::Log::Error(error + "; the notifications stand-in uses its defaults", LOG_CONTEXT);
    // A rejected assignment is logged and the ones after it are still tried.
    for (const std::string& assignment : state.overrides)
        if (!settings.Apply(assignment, error)) engine::Log::Error("--notifications-sdk: " + error, LOG_CONTEXT);
    return settings;
}

// A local time that maps to 10:00:00.2 becomes 10:00:01; one on a whole second stays as it is.
std::chrono::sys_seconds ToPlatformTime(NotificationManager::DateTime local) {
    // Rounded up: the platform counts whole seconds, and must not fire before the saved time.
    return std::chrono::ceil<std::chrono::seconds>(SystemClock::Current().ToUtc(local));
}

}  // namespace

void NotificationManager::Internal::SetSdkOverrides(std::vector<std::string> assignments) {
    Current().overrides = std::move(assignments);
}

void NotificationManager::Internal::SetRespondedId(int id) { Current().respondedId = id; }

void NotificationManager::Internal::UseSettings(std::optional<NotificationsSdkSettings> settings) {
    Current().givenSettings = std::move(settings);
}

void NotificationManager::Internal::Init() {
    State& state = Current();
    state.package = std::make_unique<LocalNotifications>(
        LoadSettings(), engine::Paths::Current().persistentData / LocalNotifications::STATE_FILE);
    state.package->RegisterChannel({CHANNEL_ID, CHANNEL_NAME, CHANNEL_DESCRIPTION, CHANNEL_IMPORTANCE});
    state.package->SetRespondedId(state.respondedId);
    // Done before the callback below is set, so nothing collected during this call reaches
    // OnReceived.
    state.package->CollectDeliveredWhileClosed(std::chrono::floor<std::chrono::seconds>(SystemClock::Current().UtcNow()));
    // The manager is looked up at each delivery instead of being captured, so the callback holds
    // no pointer to it and skips a delivery when there is none.
    state.package->SetOnReceived([](int id) {
        if (NotificationManager::instance) NotificationManager::instance->OnReceived(id);
    });
}

void NotificationManager::Internal::Shutdown() { Current().package.reset(); }

// The package stays owned here: the pointer dangles after Shutdown or another Init, so fetch it
// again instead of keeping it.
sdk::notifications::LocalNotifications* NotificationManager::Internal::GetPackage() { return Current().package.get(); }

std::optional<float> NotificationManager::Internal::GetTestNotificationSeconds() {
    LocalNotifications* package = GetPackage();
    return package ? package->GetSettings().testNotificationSeconds : std::nullopt;
}

bool NotificationManager::Internal::IsAuthorized() {
    LocalNotifications* package = GetPackage();
    return package && package->RequestAuthorization();
}

// -1 is also the stored default, so the result does not tell a closed package from a start without
// a notification.
int NotificationManager::Internal::GetRespondedId() {
    LocalNotifications* package = GetPackage();
    return package ? package->GetRespondedId() : -1;
}

// The id is handed out only once the package has accepted the notification. No package, no free id
// and a refusal all give -1.
int NotificationManager::Internal::Schedule(DateTime dateTime, const std::string& title, const std::string& text,
                                            NotificationConfig::Color color) {
    LocalNotifications* package = GetPackage();
    if (!package) return -1;
    // A second notification under a pending id would replace the first on the phone.
    int id = KRandom::Range(0, INT_MAX);
    // The first draw counts too: draw runs from 1 to 63, so at most 64 ids are tried and the loop
    // cannot hang.
    for (int draw = 1; package->IsPending(id) && draw < MAX_ID_DRAWS; ++draw) id = KRandom::Range(0, INT_MAX);
    // The loop also ends when the draws run out, so the last id has to be checked once more.
    if (package->IsPending(id)) return -1;
    sdk::notifications::Notification notification;
    notification.id = id;
    notification.channel = CHANNEL_ID;
    notification.title = title;
    notification.text = text;
    notification.color = {color.r, color.g, color.b, color.a};
    notification.smallIcon = SMALL_ICON;
    notification.largeIcon = LARGE_ICON;
    notification.fireTime = ToPlatformTime(dateTime);
    return package->Schedule(notification) ? id : -1;
}

void NotificationManager::Internal::CancelScheduled(int id) {
    if (LocalNotifications* package = GetPackage()) package->CancelScheduled(id);
}

void NotificationManager::Internal::CancelAllReceived() {
    if (LocalNotifications* package = GetPackage()) package->CancelAllDisplayed();
}

void NotificationManager::Internal::CancelAllScheduled() {
    if (LocalNotifications* package = GetPackage()) package->CancelAllScheduled();
}

void NotificationManager::Internal::CancelAll() {
    CancelAllReceived();
    CancelAllScheduled();
}

void NotificationManager::Internal::Update() {
    // Rounded down, to match the rounding up of fire times: a notification saved for 12:00:00.5 is
    // set to 12:00:01, and at 12:00:00.9 the time passed here is still 12:00:00.
    if (LocalNotifications* package = GetPackage())
        package->Update(std::chrono::floor<std::chrono::seconds>(SystemClock::Current().UtcNow()));
}

}  // namespace blockfall
