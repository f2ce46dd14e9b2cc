/*
 * Holds the saved list of local notifications in step with what the platform has scheduled, and
 * works out deliveries by comparing each record's fire time with the local clock. Init loads the
 * file, binds Internal, settles authorization, reports what fired since the last run and only then
 * plans again; the event handlers, Schedule and Cancel do nothing until Load has set the loaded
 * flag. Planning drops pending standard records, asks PlanStandardNotifications for a new list and
 * keeps the entries the platform accepted. Custom changes only raise a flag, which OnInit turns
 * into a new standard plan. A record counts as pending while its time is later than now and as
 * delivered from that instant on, and the cancelling and reporting code both rely on that split.
 * On disk the state passes through SaveData, with date-times packed into 64 bits.
 */
#include "src/services/notifications/NotificationManager.h"

#include <algorithm>
#include <climits>

#include "engine/core/Log.h"
#include "src/core/App.h"
#include "src/core/EventManager.h"
#include "src/core/KRandom.h"
#include "src/core/MessageManager.h"
#include "src/core/ResourceManager.h"
#include "src/core/Singleton.h"
#include "src/persistence/GameSave.h"
#include "src/persistence/Preferences.h"
#include "src/services/notifications/NotificationAnalytics.h"
#include "src/services/notifications/NotificationManagerInternal.h"
#include "src/services/notifications/NotificationPlan.h"

namespace blockfall {
namespace {

using namespace std::chrono;
using Ticks = duration<int64_t, std::ratio<1, 10'000'000>>;  // 100 ns

// The low 62 bits, which hold the ticks; the two bits above them hold the kind.
constexpr uint64_t TICKS_MASK = 0x3FFFFFFFFFFFFFFFull;
// 2 to the power 62, one more than the mask can hold. Adding it wraps a negative tick count into
// the 62-bit field, and subtracting it undoes that.
constexpr int64_t TICKS_CEILING = 0x4000000000000000ll;
constexpr int64_t MAX_TICKS = 3'155'378'975'999'999'999;  // the last 100 ns of the year 9999
// 86,400 seconds of 10,000,000 ticks each. It bounds how far below zero a wrapped UTC value is
// taken to lie.
constexpr int64_t TICKS_PER_DAY = 864'000'000'000;
// The same calendar day as LOCAL_EPOCH but in a different chrono type, so UTC and local times
// cannot be mixed without a conversion through the clock.
constexpr sys_days UTC_EPOCH{year{1} / January / 1};
constexpr local_days LOCAL_EPOCH{year{1} / January / 1};
// The smallest entry: type, id, date-time, two empty strings.
constexpr size_t MIN_ENTRY_BYTES = 4 + 4 + 8 + 1 + 1;

NotificationManager::DateTime Now() { return SystemClock::Current().LocalNow(); }

// Shifting the unsigned value leaves only the two kind bits. 2 and 3 both read as local, as they
// do in FromBinary.
std::string_view KindName(int64_t binary) {
    switch (static_cast<uint64_t>(binary) >> 62) {
        case 0: return "Unspecified";
        case 1: return "Utc";
        default: return "Local";
    }
}

}  // namespace

std::string_view NotificationManager::TypeName(Type type) { return type == Type::CUSTOM ? "CUSTOM" : "STANDARD"; }

// ---- the file -----------------------------------------------------------------------------------

int64_t NotificationManager::ToBinary(DateTime local) {
    // Goes through the clock's time zone, so the stored value is an absolute moment: if the zone
    // changes between runs, FromBinary gives the same moment in the new local time.
    int64_t ticks = duration_cast<Ticks>(SystemClock::Current().ToUtc(local) - UTC_EPOCH).count();
    if (ticks < 0) ticks += TICKS_CEILING;  // a local time just after 0001-01-01 in a zone ahead of UTC
    return static_cast<int64_t>((static_cast<uint64_t>(ticks) & TICKS_MASK) | KIND_LOCAL);
}

// Inverse of ToBinary that also takes the other kinds. Kind 0 has no zone, so its ticks are used
// directly as local time; the rest are UTC ticks converted to local.
NotificationManager::DateTime NotificationManager::FromBinary(int64_t binary) {
    const uint64_t kind = static_cast<uint64_t>(binary) >> 62;
    int64_t ticks = static_cast<int64_t>(static_cast<uint64_t>(binary) & TICKS_MASK);
    if (kind == 0) return time_point_cast<SystemClock::Duration>(LOCAL_EPOCH + Ticks(std::min(ticks, MAX_TICKS)));
    // Ticks in the last day below the ceiling are wrapped negatives. Half an hour before the epoch
    // is stored as the ceiling minus 18,000,000,000; subtracting gives -18,000,000,000, which the
    // clamp raises to 0. Without this step the clamp would turn it into the year 9999.
    if (kind >= 2 && ticks > TICKS_CEILING - TICKS_PER_DAY) ticks -= TICKS_CEILING;
    ticks = std::clamp<int64_t>(ticks, 0, MAX_TICKS);  // a damaged file still gives a real date
    return SystemClock::Current().ToLocal(time_point_cast<SystemClock::Duration>(UTC_EPOCH + Ticks(ticks)));
}

// Reads fields in exactly the order Write puts them down; the format has no field names, so a
// field added or moved in one must change in the other.
NotificationManager::SaveData NotificationManager::SaveData::Read(GameSave& save) {
    SaveData data;
    // A version 0 file begins directly with the authorized flag. Reading the two flags from it
    // would shift every later field.
    if (save.GetVersion() >= 1) {
        data.authorizationRequested = save.ReadBool(true);
        data.authorizationFirstTimeAnalyticsSent = save.ReadBool(true);
    }
    data.authorized = save.ReadBool(false);
    const int count = save.ReadInt(0);
    // The byte check keeps a damaged count from driving the loop: with a count of 1,000,000 and 40
    // bytes left, at most two 18-byte entries are read. A negative count reads nothing.
    for (int i = 0; i < count && save.RemainingBytes() >= MIN_ENTRY_BYTES; ++i) {
        Entry entry;
        entry.type = save.ReadInt(0);
        entry.id = save.ReadInt(-1);
        entry.dateTime = save.ReadLong(0);
        entry.contextId = save.ReadString("");
        entry.contentId = save.ReadString("");
        // Leaves before the push, so an entry that was only partly read does not reach the list.
        if (!save.GetReadErrors().empty()) break;
        data.notifications.push_back(std::move(entry));
    }
    // A count the data cannot hold is damage: the file then gives way to a good backup.
    if (save.GetReadErrors().empty() && static_cast<int>(data.notifications.size()) < count)
        save.ReportDamage("notifications.bin lists " + std::to_string(count) + " notifications but holds " +
                          std::to_string(data.notifications.size()));
    const int starts = save.ReadInt(0);
    // Each start takes 8 bytes, so the loop stops once less than a whole value remains.
    for (int i = 0; i < starts && save.RemainingBytes() >= 8; ++i) data.sessionStarts.push_back(save.ReadLong(0));
    if (save.GetReadErrors().empty() && static_cast<int>(data.sessionStarts.size()) < starts)
        save.ReportDamage("notifications.bin lists " + std::to_string(starts) + " session starts but holds " +
                          std::to_string(data.sessionStarts.size()));
    data.contentIndex = save.ReadInt(0);
    data.contentSeed = save.ReadInt(0);
    return data;
}

// Writes the version 1 layout whatever version was loaded, so the file must be opened with
// SAVE_FILE_VERSION, as Save does.
void NotificationManager::SaveData::Write(GameSave& save) const {
    save.WriteBool(authorizationRequested);
    save.WriteBool(authorizationFirstTimeAnalyticsSent);
    save.WriteBool(authorized);
    save.WriteInt(static_cast<int>(notifications.size()));
    for (const Entry& entry : notifications) {
        save.WriteInt(entry.type);
        save.WriteInt(entry.id);
        save.WriteLong(entry.dateTime);
        save.WriteString(entry.contextId);
        save.WriteString(entry.contentId);
    }
    save.WriteInt(static_cast<int>(sessionStarts.size()));
    for (int64_t start : sessionStarts) save.WriteLong(start);
    save.WriteInt(contentIndex);
    save.WriteInt(contentSeed);
}

// Shows the raw fields rather than the cleaned state: an unknown type, which Load would drop,
// appears as its number, and each date-time carries its readable form, its kind and the original
// 64-bit value.
nlohmann::ordered_json NotificationManager::SaveData::ToJson() const {
    auto dateTime = [](int64_t binary) {
        return nlohmann::ordered_json{{"local", SystemClock::FormatLocal(FromBinary(binary))},
                                      {"kind", KindName(binary)},
                                      {"binary", binary}};
    };
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Entry& entry : notifications)
        list.push_back({{"type", entry.type == 1 ? "CUSTOM" : entry.type == 0 ? "STANDARD" : std::to_string(entry.type)},
                        {"id", entry.id},
                        {"dateTime", dateTime(entry.dateTime)},
                        {"contextId", entry.contextId},
                        {"contentId", entry.contentId}});
    nlohmann::ordered_json starts = nlohmann::ordered_json::array();
    for (int64_t start : sessionStarts) starts.push_back(dateTime(start));
    return {{"authorizationRequested", authorizationRequested},
            {"authorizationFirstTimeAnalyticsSent", authorizationFirstTimeAnalyticsSent},
            {"authorized", authorized},
            {"notifications", list},
            {"sessionStarts", starts},
            {"contentIndex", contentIndex},
            {"contentSeed", contentSeed}};
}

// ---- lifetime -----------------------------------------------------------------------------------

NotificationManager::NotificationManager() : config(NotificationConfig::LoadShipped()) {}

NotificationManager::NotificationManager(NotificationConfig given) : config(std::move(given)) {}

NotificationManager::~NotificationManager() {
    // Only the instance in charge may shut the platform side down; destroying a second manager
    // must leave the active one working. The test has to come before ClearInstance.
    if (instance == this) Internal::Shutdown();
    Singleton::ClearInstance(this);
}

void NotificationManager::Awake() {
    Singleton::SetInstance(this);
    // The qualified name is needed because this class declares its own static instance, which
    // hides the one in the listener base.
    NotificationPreferenceListener::instance = this;
}

void NotificationManager::Start() {
    // The loading step runs later, when the component may already be gone. The handle then gives
    // null and the step does nothing, where a captured raw pointer would dangle.
    engine::Handle<NotificationManager> self(this);
    if (ResourceManager::instance)
        ResourceManager::instance->AddToLoadingQueue([self] {
            if (NotificationManager* manager = self.Get()) manager->Init();
        }, LOADING_STEP_NAME, std::vector<std::string>{"LevelManager"});
    else
        Init();
    // With a loading queue, these events can arrive before Init has run, which is why OnInit and
    // OnSessionStart test the loaded flag first.
    if (EventManager* events = EventManager::instance) {
        events->AddListener<Events::Core::Init>(this, [this] { OnInit(); });
        events->AddListener<Events::Core::SessionStart>(this, [this] { OnSessionStart(); });
        events->AddListener<Events::DataStorage::CloudSaveLoaded>(this, [this] { Load(); });
    }
}

void NotificationManager::Update() {
    if (loaded) Internal::Update();
}

// The order matters. Authorization needs the loaded state and a bound platform, taps must be
// matched before ReportReceived erases the delivered records, and the content index must move on
// before ReScheduleStandards uses it.
void NotificationManager::Init() {
    Load();
    Internal::Init();
    InitAuthorization();
    const DateTime now = Now();
    // Deliveries since the last run: each reported once, then purged with the tray.
    const int respondedId = Internal::GetRespondedId();
    // A tap counts only for a record whose time has passed, so an id that matches a still pending
    // notification is not reported as answered.
    for (const Notification& notification : save.notifications)
        if (notification.id == respondedId && notification.dateTime <= now) NotificationAnalytics::OnResponded(notification);
    AdvanceContentIndex(ReportReceived(now));
    CancelReceived();
    if (save.authorized) ReScheduleStandards();
    Save();
}

void NotificationManager::Load() {
    if (!GameSave::Exists(SAVE_FILE_NAME)) {
        save = NotificationSave{};
        // The seed is drawn once, when no file exists, and saved straight away so that later runs
        // plan with the same one.
        save.contentSeed = KRandom::Range(0, INT_MAX);
        loaded = true;
        Save();
        return;
    }
    const SaveData data = GameSave::LoadFields(SAVE_FILE_NAME, SaveData::Read);
    save = NotificationSave{};
    save.authorizationRequested = data.authorizationRequested;
    save.authorizationFirstTimeAnalyticsSent = data.authorizationFirstTimeAnalyticsSent;
    save.authorized = data.authorized;
    for (const SaveData::Entry& entry : data.notifications) {
        if (entry.type != 0 && entry.type != 1) continue;  // damage: no such kind of notification
        save.notifications.push_back(
            {static_cast<Type>(entry.type), entry.id, FromBinary(entry.dateTime), entry.contextId, entry.contentId});
    }
    for (int64_t start : data.sessionStarts) save.sessionStarts.push_back(FromBinary(start));
    // A negative index would stay negative through the remainder in AdvanceContentIndex. One that
    // is too large needs no check here, as Init brings it into range even when nothing was
    // delivered.
    save.contentIndex = std::max(data.contentIndex, 0);
    save.contentSeed = data.contentSeed;
    loaded = true;
}

void NotificationManager::Save() const {
    SaveData data;
    data.authorizationRequested = save.authorizationRequested;
    data.authorizationFirstTimeAnalyticsSent = save.authorizationFirstTimeAnalyticsSent;
    data.authorized = save.authorized;
    for (const Notification& n : save.notifications)
        data.notifications.push_back({static_cast<int>(n.type), n.id, ToBinary(n.dateTime), n.contextId, n.contentId});
    for (DateTime start : save.sessionStarts) data.sessionStarts.push_back(ToBinary(start));
    data.contentIndex = save.contentIndex;
    data.contentSeed = save.contentSeed;
    GameSave file(GameSave::Type::WRITE, SAVE_FILE_VERSION);
    data.Write(file);
    file.Save(SAVE_FILE_NAME);
}

// ---- authorisation ------------------------------------------------------------------------------

void NotificationManager::UpdateAuthorization() {
    const bool wasAuthorized = save.authorized;
    // Without a Preferences object the preference counts as on, which leaves the decision to the
    // platform.
    const bool preference = !Preferences::instance || Preferences::instance->AreNotificationsOn();
    save.authorized = preference && Internal::IsAuthorized();
    // Only the change from authorized to not authorized cancels. Clearing the records along with
    // the platform's schedule keeps the two in step, and nothing is left to report as delivered.
    if (wasAuthorized && !save.authorized) {
        Internal::CancelAll();
        save.notifications.clear();
    }
}

void NotificationManager::InitAuthorization() {
    // Taken before UpdateAuthorization overwrites the flag, since the reports below depend on the
    // change. The first answer is sent once as Authorized or Declined; after that only a switch is
    // reported, so an unchanged state sends nothing.
    const bool wasAuthorized = save.authorized;
    UpdateAuthorization();
    if (!save.authorizationRequested) return;
    if (!save.authorizationFirstTimeAnalyticsSent) {
        NotificationAnalytics::OnAuthorization(save.authorized ? "Authorized" : "Declined");
        save.authorizationFirstTimeAnalyticsSent = true;
    } else if (wasAuthorized && !save.authorized) {
        NotificationAnalytics::OnAuthorization("DeclinedLater");
    } else if (!wasAuthorized && save.authorized) {
        NotificationAnalytics::OnAuthorization("AuthorizedLater");
    }
}

void NotificationManager::OnPreferenceChanged() {
    // Nothing is lost by returning early: Init reads the preference itself once the file is
    // loaded.
    if (!loaded) return;
    const bool wasAuthorized = save.authorized;
    InitAuthorization();
    // Switching on plans at once; switching off has cancelled everything above.
    if (save.authorized && !wasAuthorized) ReScheduleStandards();
    Save();
}

// ---- planning -----------------------------------------------------------------------------------

int NotificationManager::GetCurrentLimitIndex() const {
    MessageManager* queries = MessageManager::instance;
    // Without a MessageManager the level counts as 0.
    const int level = queries ? queries->AskInt("CommonLevel") : 0;
    return config.GetLimitIndex(level);
}

NotificationConfig::RuleInputs NotificationManager::RuleInputs() const {
    NotificationConfig::RuleInputs inputs;
    inputs.now = Now();
    inputs.store = App::GetTargetStore();
    inputs.sessionStarts = save.sessionStarts;
    inputs.random = &KRandom::Shared();
    return inputs;
}

void NotificationManager::ReScheduleStandards() {
    // Withdrawn even when authorization is missing. Delivered records stay, so that they can still
    // be reported.
    CancelPending(Type::STANDARD);
    if (!save.authorized) return;
    lastLimitIndex = GetCurrentLimitIndex();
    std::vector<DateTime> taken;
    // After the cancel above, these are the custom notifications and any record not yet purged.
    // The planner receives their times as already taken.
    for (const Notification& n : save.notifications) taken.push_back(n.dateTime);
    const std::vector<PlannedNotification> plan =
        PlanStandardNotifications(config, RuleInputs(), NotificationConfig::LIMIT_TABLE[static_cast<size_t>(lastLimitIndex)],
                                  std::move(taken), save.contentIndex, save.contentSeed);
    for (const PlannedNotification& planned : plan) {
        const int id = Internal::Schedule(planned.dateTime, planned.content.title, planned.content.text,
                                          planned.content.color);
        // A negative id means nothing was scheduled, so no record is kept. Appending leaves custom
        // records in front, where Schedule inserts them.
        if (id >= 0) save.notifications.push_back({Type::STANDARD, id, planned.dateTime, planned.contextId, planned.content.id});
    }
}

void NotificationManager::OnInit() {
    if (!loaded) return;
    // The flag is not saved, so the test notification is tried once per run. If it is scheduled,
    // Schedule raises customUpdatedJustNow and the block below plans again in this same call.
    if (!testNotificationScheduled) {
        testNotificationScheduled = true;
        if (std::optional<float> seconds = Internal::GetTestNotificationSeconds())
            Schedule(TEST_NOTIFICATION_ID, Now() + duration_cast<SystemClock::Duration>(duration<double>(*seconds)),
                     "Test notification", "It arrived on time {joyful}", Feel::JOYFUL);
    }
    // Init has already planned for the level known at loading, so a scene start plans again only
    // after a custom change or when the level has moved to another limit index.
    if (customUpdatedJustNow || authorizedJustNow || (save.authorized && GetCurrentLimitIndex() != lastLimitIndex)) {
        ReScheduleStandards();
        Save();
    }
    customUpdatedJustNow = false;
    authorizedJustNow = false;
}

void NotificationManager::Schedule(const std::string& uniqueId, DateTime dateTime, const std::string& title,
                                   const std::string& text, Feel feel) {
    if (!loaded || !save.authorized) return;
    // Scheduling the same id again replaces the pending one instead of adding a second. A
    // delivered record with that id is untouched.
    CancelPending(Type::CUSTOM, uniqueId);
    // The time may be moved out of the night, so the record must hold this time and not the
    // requested one; delivery is judged by it.
    const DateTime fireTime = NotificationConfig::DelayOnNightTime(dateTime, KRandom::Shared());
    const NotificationConfig::Content content =
        NotificationConfig::BuildContent(uniqueId, title, text, feel, KRandom::Shared());
    const int id = Internal::Schedule(fireTime, content.title, content.text, content.color);
    if (id >= 0) save.notifications.insert(save.notifications.begin(), {Type::CUSTOM, id, fireTime, uniqueId, uniqueId});
    customUpdatedJustNow = true;  // the standard plan makes room for it at the next game-scene start
    Save();
}

void NotificationManager::Cancel(const std::string& uniqueId) {
    if (!loaded || !save.authorized) return;
    const DateTime now = Now();
    // Must be worked out before CancelPending erases the record. Cancelling an id that has nothing
    // pending asks for no new plan.
    const bool wasPending = std::any_of(save.notifications.begin(), save.notifications.end(), [&](const Notification& n) {
        return n.type == Type::CUSTOM && n.contextId == uniqueId && n.dateTime > now;
    });
    CancelPending(Type::CUSTOM, uniqueId);
    // A re-plan an earlier Schedule asked for still stands.
    customUpdatedJustNow = customUpdatedJustNow || wasPending;
    Save();
}

// ---- delivery -----------------------------------------------------------------------------------

int NotificationManager::ReportReceived(DateTime now) {
    int standards = 0;
    for (const Notification& notification : save.notifications) {
        if (notification.dateTime > now) continue;
        NotificationAnalytics::OnReceived(notification);
        // Only standard notifications draw on the rotating contents, so custom ones do not move
        // the index.
        if (notification.type == Type::STANDARD) ++standards;
    }
    std::erase_if(save.notifications, [now](const Notification& n) { return n.dateTime <= now; });
    return standards;
}

void NotificationManager::AdvanceContentIndex(int count) {
    const int contents = static_cast<int>(config.standardContents.size());
    if (contents == 0) return;  // nothing configured, nothing rotates
    // With 10 contents, index 8 and 3 deliveries, the result is 11 % 10 = 1. The sum is made in
    // long long because a loaded index can be close to the int limit.
    save.contentIndex = static_cast<int>((static_cast<long long>(save.contentIndex) + count) % contents);
}

// The id is ignored and the clock decides. If several times have passed, the first call reports
// them all and later calls find nothing left, so none is counted twice.
void NotificationManager::OnReceived(int) {
    if (!loaded) return;
    // Counted like those found at start-up: reported once, rotating the contents, then purged.
    AdvanceContentIndex(ReportReceived(Now()));
    CancelReceived();
    Save();
}

void NotificationManager::CancelReceived() {
    Internal::CancelAllReceived();
    const DateTime now = Now();
    std::erase_if(save.notifications, [now](const Notification& n) { return n.dateTime <= now; });
}

void NotificationManager::CancelPending(Type type, const std::string& contextId) {
    const DateTime now = Now();
    // Runs backwards so that erasing an element does not shift those still to be visited.
    for (size_t i = save.notifications.size(); i-- > 0;) {
        const Notification& n = save.notifications[i];
        if (n.type != type || n.contextId != contextId || n.dateTime <= now) continue;
        // Must come before the erase, after which n no longer refers to this record.
        Internal::CancelScheduled(n.id);
        save.notifications.erase(save.notifications.begin() + static_cast<long>(i));
    }
}

void NotificationManager::CancelPending(Type type) {
    if (save.notifications.empty()) return;
    const DateTime now = Now();
    const bool allOfType = std::all_of(save.notifications.begin(), save.notifications.end(),
                                       [type](const Notification& n) { return n.type == type; });
    // One platform call is enough when no other type is on record. With 2 custom and 5 pending
    // standard records it would withdraw the custom ones too, so the loop below cancels the 5 one
    // by one.
    if (allOfType) {
        Internal::CancelAllScheduled();
        std::erase_if(save.notifications, [now](const Notification& n) { return n.dateTime > now; });
        return;
    }
    for (size_t i = save.notifications.size(); i-- > 0;) {
        const Notification& n = save.notifications[i];
        if (n.type != type || n.dateTime <= now) continue;
        Internal::CancelScheduled(n.id);
        save.notifications.erase(save.notifications.begin() + static_cast<long>(i));
    }
}

// ---- sessions -----------------------------------------------------------------------------------

void NotificationManager::OnSessionStart() {
    if (!loaded) return;
    save.sessionStarts.push_back(Now());
    // The rules read only the most recent starts; older ones would only make the file grow.
    const auto keep = static_cast<size_t>(NotificationConfig::USER_HOTSPOT_SESSION_STARTS);
    // Starts are appended in time order, so the surplus is cut from the front and the newest
    // remain.
    if (save.sessionStarts.size() > keep)
        save.sessionStarts.erase(save.sessionStarts.begin(), save.sessionStarts.end() - static_cast<long>(keep));
    Save();
}

}  // namespace blockfall
