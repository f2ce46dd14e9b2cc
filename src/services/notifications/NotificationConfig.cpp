/*
 * Picks the times at which local notifications may fire and builds their texts. A simple rule
 * proposes a time, GetData tests it against the caps and then the policies, and an accepted time
 * comes back with its context id; a mixed rule hands the work to its inner rules. Caps, night and
 * hot spots share the day boundary of GetNotifDayStart. Random draws advance the caller's
 * generator, so changing the order of calls changes the results for a given seed. Load supplies
 * the level thresholds and contents that the non-static methods read.
 */
#include "src/services/notifications/NotificationConfig.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/files/ConfigFile.h"
#include "engine/files/Files.h"

namespace blockfall {
namespace {

using namespace std::chrono;
using nlohmann::json;
using DateTime = NotificationConfig::DateTime;
using Feel = NotificationConfig::Feel;
using Expression = NotificationConfig::Expression;

// Indexed by the Feel value, and ParseFeel casts an index back to Feel, so the order must match
// the enum.
constexpr std::string_view FEEL_NAMES[] = {"ALL",  "JOYFUL",      "COOL",   "ACHIEVEMENT", "PRIZE",    "SAD",
                                           "COMPETITIVE", "HUNGRY", "FRUSTRATED", "SURPRISED", "NONE"};
// Same order as Expression. BuildString looks the value up with ARGS().at, which throws if a name
// here has no entry there.
constexpr std::string_view EXPRESSION_NAMES[] = {"NAME", "LEVEL", "NEIGHBORS"};
constexpr std::string_view WEEKDAY_NAMES[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr double DAYTIME_HOURS = 24.0 - 11.0;  // the hours of a notification day outside the night

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts matter: toupper is undefined for a negative char, which bytes of UTF-8
               // text can be.
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// The upper end is excluded, so a two-hour span from 20:00 gives 20:00:00 to 21:59:59 in whole
// seconds.
DateTime RandomWithin(DateTime start, seconds span, KRandom::Generator& random) {
    return start + seconds(random.Range(0, static_cast<int>(span.count())));
}

std::unique_ptr<NotificationConfig::StandardContext> R(int day, int hour) {
    return std::make_unique<NotificationConfig::Reminder>(day, hour);
}
std::unique_ptr<NotificationConfig::StandardContext> D(int day, int hour) {
    return std::make_unique<NotificationConfig::DailyHotSpot>(day, hour);
}
std::unique_ptr<NotificationConfig::StandardContext> W(int week, weekday dayOfWeek, int hour) {
    return std::make_unique<NotificationConfig::WeeklyHotSpot>(week, dayOfWeek, hour);
}
std::unique_ptr<NotificationConfig::StandardContext> U(int day) {
    return std::make_unique<NotificationConfig::UserHotSpot>(day);
}
// The fold moves the rules in one by one because a unique_ptr cannot be copied out of an
// initializer list. Argument order becomes the order in which Mixed tries them.
template <class... Rules>
std::unique_ptr<NotificationConfig::StandardContext> M(Rules... rules) {
    std::vector<std::unique_ptr<NotificationConfig::StandardContext>> list;
    (list.push_back(std::move(rules)), ...);
    return std::make_unique<NotificationConfig::Mixed>(std::move(list));
}

std::vector<std::unique_ptr<NotificationConfig::StandardContext>> BuildStandardContexts() {
    std::vector<std::unique_ptr<NotificationConfig::StandardContext>> rules;
    rules.push_back(D(1, 21));                                     // 0
    rules.push_back(W(0, Saturday, 21));                           // 1
    // Tries the player's busiest hours today first, then reminders 6, 4 and 2 hours ahead, and
    // yields one slot at most.
    rules.push_back(M(U(0), R(0, 6), R(0, 4), R(0, 2)));           // 2
    rules.push_back(D(2, 21));                                     // 3
    rules.push_back(W(0, Sunday, 14));                             // 4
    rules.push_back(M(D(0, 21), R(0, 6), R(0, 4), R(0, 2)));       // 5
    rules.push_back(M(U(1), D(1, 14)));                            // 6
    rules.push_back(M(D(0, 14), R(0, 6), R(0, 4), R(0, 2), R(0, 1)));  // 7
    rules.push_back(M(U(2), D(2, 14)));                            // 8
    rules.push_back(W(0, Sunday, 21));                             // 9
    rules.push_back(D(3, 21));                                     // 10
    rules.push_back(D(5, 21));                                     // 11
    rules.push_back(M(R(0, 6), R(0, 4), R(0, 2), R(0, 1)));        // 12
    rules.push_back(W(0, Saturday, 14));                           // 13
    // Repeats rule 12. When the slot that 12 gave is among the times passed in, NOTIF_MARGIN
    // rejects the same hour here and the next shorter reminder gets its chance.
    rules.push_back(M(R(0, 6), R(0, 4), R(0, 2), R(0, 1)));        // 14
    rules.push_back(M(U(3), D(3, 14)));                            // 15
    rules.push_back(M(U(5), D(5, 14)));                            // 16
    for (int hour : {6, 4, 2, 1, 8, 10, 12, 3, 5}) rules.push_back(R(0, hour));  // 17–25
    rules.push_back(W(0, Friday, 21));                             // 26
    rules.push_back(W(1, Saturday, 21));                           // 27
    rules.push_back(W(1, Sunday, 21));                             // 28
    rules.push_back(W(1, Saturday, 14));                           // 29
    rules.push_back(W(1, Sunday, 14));                             // 30
    for (int week : {2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 16, 18, 20, 22, 24})
        rules.push_back(W(week, Saturday, 21));                    // 31–46
    return rules;
}

}  // namespace

std::string_view NotificationConfig::FeelName(Feel feel) {
    const auto index = static_cast<size_t>(feel);
    return index < std::size(FEEL_NAMES) ? FEEL_NAMES[index] : "NONE";
}

// An unknown name gives nullopt, which Load reports as an error and BuildString takes as a sign to
// try the expression words.
std::optional<Feel> NotificationConfig::ParseFeel(std::string_view name) {
    for (size_t i = 0; i < std::size(FEEL_NAMES); ++i)
        if (EqualsIgnoringCase(name, FEEL_NAMES[i])) return static_cast<Feel>(i);
    return std::nullopt;
}

const std::map<Feel, std::vector<std::string>>& NotificationConfig::EMOJIS() {
    static const std::map<Feel, std::vector<std::string>> emojis = {
        {Feel::ALL, {"😂", "🤣", "😃", "😀", "😄", "😁", "🙃", "😌", "☺️", "😊", "😉", "🤠", "😜", "😋", "😝", "😛", "🤪", "😍", "😘", "🥰", "😻", "🤩", "🤗", "😎", "🥳", "🥺", "😞", "😩", "😖", "😢", "😥", "😭", "☹️", "🙁", "😟", "🤔", "😬", "😏", "😑", "😐", "😶", "🙄", "😒", "🤨", "🤐", "🧐", "🤢", "🥶", "🤮", "🥴", "😷", "😤", "😬", "🤕", "😖", "😡", "😠", "😱", "😨", "😰", "😳", "😵", "😮", "😯", "😲", "😧", "🤯", "😺", "😸", "😹", "😿", "😼", "😾", "🙀", "💞", "💕", "💓", "💘", "💖", "💗", "❤️", "💛", "🧡", "💚", "💙", "💔", "🕺", "💃", "🎉", "🎈", "🎄", "🎃", "🌹", "🎀", "💯", "⚽", "🏀", "🏅", "🥇", "🎖", "👑", "🏆", "✨", "🎁", "💥", "💣", "🔥", "🐽", "🦄", "🐘", "🐨", "🦞", "🦖", "🐙", "🐊", "🦁", "👽", "👻", "🐞", "🌞", "🌙", "💩", "🤡", "🙈", "👿", "😈", "💀", "☠️", "👺", "👹", "🍃", "🍂", "🌧", "🌱", "💧", "🌵", "🕸", "🎮", "🎯", "🚀", "💰", "🔱", "❌", "❗", "⏰", "🧠", "👁", "🎸", "🥁", "🎲", "🗡", "🧨", "👀"}},
        {Feel::JOYFUL, {"😄", "😇", "😍", "🥰", "😛", "🤗", "😬", "😻"}},
        {Feel::COOL, {"🤠", "😎", "👻", "😏", "🤩", "😉", "😈"}},
        {Feel::ACHIEVEMENT, {"🔥", "🎖", "🏆", "⭐️", "🏅", "👑", "💯", "👏"}},
        {Feel::PRIZE, {"🎁", "🎈", "🎉", "💰", "🤑", "💵", "🥳"}},
        {Feel::SAD, {"🥺", "😩", "😵", "😟", "😢"}},
        {Feel::COMPETITIVE, {"💪", "✌️", "🔥", "💯", "🏆", "😡", "😠"}},
        {Feel::HUNGRY, {"😛", "😋", "🤤"}},
        {Feel::FRUSTRATED, {"😥", "🤕", "🤯", "😡", "👿", "☠️", "😤", "😫"}},
        {Feel::SURPRISED, {"🤨", "😳", "🤯", "😱", "😨", "🤐", "😲"}},
    };
    return emojis;
}

const std::map<Expression, std::vector<std::string>>& NotificationConfig::ARGS() {
    static const std::map<Expression, std::vector<std::string>> args = {
        {Expression::NAME, {"James", "John", "Robert", "Michael", "William", "David", "Richard", "Joseph", "Thomas",
                            "Charles", "Mary", "Patricia", "Jennifer", "Linda", "Elizabeth", "Barbara", "Susan",
                            "Jessica", "Sarah", "Karen"}},
        {Expression::LEVEL, {"100", "200", "500", "1000", "2000", "5000"}},
        {Expression::NEIGHBORS, {"5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15"}},
    };
    return args;
}

// ---- time ---------------------------------------------------------------------------------------

DateTime NotificationConfig::GetNotifDayStart(DateTime dateTime) {
    // Shifting by the offset turns the notification day into a calendar day: [23:00, 23:00).
    return floor<days>(dateTime - DAY_OFFSET) + DAY_OFFSET;
}

// The day start is never later than dateTime, so one comparison is enough: 09:59:59 is still
// night, 10:00:00 is not.
bool NotificationConfig::IsNightTime(DateTime dateTime) { return dateTime < GetNotifDayStart(dateTime) + NIGHT_DURATION; }

// From 23:30 the result falls on the next calendar date, from 02:00 on the same one, since both
// belong to the notification day that began at 23:00. A daytime value returns unchanged and draws
// nothing.
DateTime NotificationConfig::DelayOnNightTime(DateTime dateTime, KRandom::Generator& random) {
    if (!IsNightTime(dateTime)) return dateTime;
    return RandomWithin(GetNotifDayStart(dateTime) + NIGHT_DURATION, NIGHT_DELAYED_DURATION, random);
}

// Counts thresholds from the front and stops at the first one not reached, so the list must be
// ascending. With thresholds 10 and 20, level 15 gives 1 and level 20 gives 2; an empty list gives
// 0. The bound on the last row keeps a longer list inside LIMIT_TABLE.
int NotificationConfig::GetLimitIndex(int commonLevel) const {
    const int last = static_cast<int>(LIMIT_TABLE.size()) - 1;
    int index = 0;
    while (index < static_cast<int>(levelThresholds.size()) && index < last &&
           commonLevel >= levelThresholds[static_cast<size_t>(index)])
        ++index;
    return index;
}

int NotificationConfig::GetDayLimit(DateTime now, Limit limit, DateTime newDateTime) {
    const DateTime todayStart = GetNotifDayStart(now);
    if (GetNotifDayStart(newDateTime) != todayStart) return limit.day;
    // The rest of today gets its share of the day's cap; in the night that share is above the cap
    // (03:00 with a cap of 3 gives 5), which is how the rule has always worked.
    const double hoursLeft = duration<double, std::ratio<3600>>(todayStart + days(1) - now).count();
    // At 10:00 the 13 hours left give exactly the whole cap; from then on the share shrinks
    // towards zero at 23:00.
    const float share = static_cast<float>(limit.day) * static_cast<float>(hoursLeft) / static_cast<float>(DAYTIME_HOURS);
    // At 16:30, with 6.5 hours left, a cap of 3 gives 1.5 and rounds to 2, while a cap of 5 gives
    // 2.5 and also rounds to 2.
    return static_cast<int>(std::nearbyint(share));  // halves to the even neighbour
}

bool NotificationConfig::AreLimitsViolated(DateTime now, Limit limit, std::span<const DateTime> allDateTimes,
                                           DateTime newDateTime) {
    const DateTime newDay = GetNotifDayStart(newDateTime);
    const auto sameDay = std::count_if(allDateTimes.begin(), allDateTimes.end(),
                                       [&](DateTime t) { return GetNotifDayStart(t) == newDay; });
    // The added 1 stands for the new notification, which must not be in allDateTimes yet or it
    // would count twice.
    if (GetDayLimit(now, limit, newDateTime) < sameDay + 1) return true;
    // 7-day blocks counted from the start of today.
    const DateTime todayStart = GetNotifDayStart(now);
    // Rounding down puts a time 10 days after today's start into the block of days 7 to 13, and a
    // time before today into the preceding block instead of the current one. Unlike the day cap,
    // the week cap is not prorated.
    const DateTime blockStart = todayStart + floor<weeks>(newDateTime - todayStart);
    const DateTime blockEnd = blockStart + days(7);
    const auto sameWeek = std::count_if(allDateTimes.begin(), allDateTimes.end(),
                                        [&](DateTime t) { return t >= blockStart && t < blockEnd; });
    return limit.week < sameWeek + 1;
}

bool NotificationConfig::ArePoliciesViolated(DateTime now, std::span<const DateTime> allDateTimes, DateTime newDateTime) {
    // Both comparisons are strict, so two notifications exactly 59 minutes apart are accepted.
    for (DateTime t : allDateTimes)
        if (t > newDateTime - NOTIF_MARGIN && t < newDateTime + NOTIF_MARGIN) return true;
    // A time exactly 30 minutes from now still passes.
    return IsNightTime(newDateTime) || now + START_MARGIN > newDateTime;
}

std::array<int, 8> NotificationConfig::GetBuckets(std::span<const DateTime> sessionStarts) {
    std::array<int, 8> buckets{};
    for (DateTime start : sessionStarts) {
        // Subtracting the negative offset adds an hour, so 23:00 becomes hour 0. A start at 01:30
        // has shifted hour 2 and lands in bucket 0; one at 02:00 has hour 3 and lands in bucket 1.
        const DateTime shifted = start - DAY_OFFSET;
        const auto hour = floor<hours>(shifted - floor<days>(shifted)).count();  // 0..23
        ++buckets[static_cast<size_t>(hour / USER_HOTSPOT_BUCKET_SIZE)];
    }
    return buckets;
}

// ---- rules --------------------------------------------------------------------------------------

std::optional<NotificationConfig::Context> NotificationConfig::StandardContext::GetData(
    const RuleInputs& inputs, Limit limit, std::span<const DateTime> dateTimes) const {
    // The time is drawn before it is checked, so a rejected rule may still have advanced the
    // generator. A rejected draw is not repeated.
    const std::optional<DateTime> proposed = GetDateTime(inputs);
    if (!proposed || AreLimitsViolated(inputs.now, limit, dateTimes, *proposed) ||
        ArePoliciesViolated(inputs.now, dateTimes, *proposed))
        return std::nullopt;
    return Context{GetContextId(inputs), *proposed};
}

std::optional<DateTime> NotificationConfig::Reminder::GetDateTime(const RuleInputs& inputs) const {
    // Proposes without regard to the night: at 20:00 a six-hour reminder gives 02:00, which the
    // policies then reject.
    return inputs.now + days(day) + hours(hour);
}

std::string NotificationConfig::Reminder::GetContextId(const RuleInputs&) const {
    return "Reminder_" + std::to_string(day) + "d" + std::to_string(hour) + "h";
}

std::optional<DateTime> NotificationConfig::DailyHotSpot::GetDateTime(const RuleInputs& inputs) const {
    // The extra hour moves from the 23:00 day start to midnight. On Monday at noon, day 1 and hour
    // 21 give Tuesday 21:00; on Monday at 23:30 they give Wednesday 21:00, because Tuesday's
    // notification day has begun.
    const DateTime start = GetNotifDayStart(inputs.now) + hours(1) + days(day) + hours(hour);
    // The margin is measured to the middle of the window, which opens an hour earlier, so the
    // earliest possible draw is one hour from now.
    if (start < inputs.now + HOTSPOT_MARGIN) return std::nullopt;
    return RandomWithin(start - HOTSPOT_DURATION / 2, HOTSPOT_DURATION, *inputs.random);
}

std::string NotificationConfig::DailyHotSpot::GetContextId(const RuleInputs&) const {
    return "DailyHotSpot_d" + std::to_string(day) + "h" + std::to_string(hour);
}

weekday NotificationConfig::WeeklyHotSpot::LocalizedDayOfWeek(Store store) const {
    // Weekday arithmetic wraps at seven, so adding five days goes back two: Saturday becomes
    // Thursday and Sunday becomes Friday.
    if (store == Store::CAFE_BAZAAR || store == Store::MYKET) return dayOfWeek + days(5);
    return dayOfWeek;
}

std::optional<DateTime> NotificationConfig::WeeklyHotSpot::GetDateTime(const RuleInputs& inputs) const {
    const DateTime todayStart = GetNotifDayStart(inputs.now);
    // The notification day is named after the date it mostly covers, the one after its 23:00 start.
    const int a = static_cast<int>((weekday(floor<days>(todayStart)) + days(1)).c_encoding());
    const int b = static_cast<int>(LocalizedDayOfWeek(inputs.store).c_encoding());
    // Gives 1 to 7, never 0: Wednesday to Saturday is 3, Saturday to Sunday is 1, and Saturday to
    // Saturday is 7, a full week on.
    const int daysOn = a < b ? b - a : b + 7 - a;
    // The slot is at least one notification day ahead, so unlike the daily rule this one needs no
    // HOTSPOT_MARGIN test for the hours in the table.
    const DateTime start = todayStart + hours(1) + hours(hour) + days(daysOn) + days(7 * week);
    return RandomWithin(start - HOTSPOT_DURATION / 2, HOTSPOT_DURATION, *inputs.random);
}

std::string NotificationConfig::WeeklyHotSpot::GetContextId(const RuleInputs& inputs) const {
    // Uses the moved weekday, so the same rule has a different id in those stores, ending in "Thu"
    // instead of "Sat".
    const std::string_view name = WEEKDAY_NAMES[LocalizedDayOfWeek(inputs.store).c_encoding()];
    return "WeeklyHotSpot_w" + std::to_string(week) + "h" + std::to_string(hour) + std::string(name.substr(0, 3));
}

std::optional<DateTime> NotificationConfig::UserHotSpot::GetDateTime(const RuleInputs& inputs) const {
    // Taking the last entries gives the most recent starts only if the list runs from oldest to
    // newest. The minimum is needed because last() is undefined for a count above the span's size.
    const size_t recent = std::min(inputs.sessionStarts.size(), static_cast<size_t>(USER_HOTSPOT_SESSION_STARTS));
    const std::array<int, 8> buckets = GetBuckets(inputs.sessionStarts.last(recent));
    const int highest = *std::max_element(buckets.begin(), buckets.end());
    // Also covers a player without session starts, whose buckets are all zero.
    if (highest < USER_HOTSPOT_MIN_BUCKET_COUNT_POSSIBLE) return std::nullopt;
    // Stays at 23:00, without the hour the other hot spots add, because the buckets count from
    // there.
    const DateTime dayStart = GetNotifDayStart(inputs.now) + days(day);
    std::vector<int> hot;
    for (int i = 0; i < static_cast<int>(buckets.size()); ++i) {
        if (buckets[static_cast<size_t>(i)] != highest) continue;
        // One tied bucket that is too near spoils the rule.
        if (dayStart + hours(USER_HOTSPOT_BUCKET_SIZE * i) < inputs.now + HOTSPOT_MARGIN) return std::nullopt;
        hot.push_back(i);
    }
    const int bucket = hot[static_cast<size_t>(inputs.random->Index(static_cast<int>(hot.size())))];
    // Bucket 7 covers 20:00 to 23:00. Buckets 0 to 2 end by 08:00, so the night policy rejects
    // their draws; bucket 3 runs from 08:00 to 11:00 and passes only from 10:00 on.
    return RandomWithin(dayStart + hours(USER_HOTSPOT_BUCKET_SIZE * bucket), hours(USER_HOTSPOT_BUCKET_SIZE),
                        *inputs.random);
}

std::string NotificationConfig::UserHotSpot::GetContextId(const RuleInputs&) const {
    return "UserHotSpot_d" + std::to_string(day);
}

std::optional<NotificationConfig::Context> NotificationConfig::Mixed::GetData(const RuleInputs& inputs, Limit limit,
                                                                             std::span<const DateTime> dateTimes) const {
    // Each inner rule runs the cap and policy checks itself, so a rejected slot leads on to the
    // next rule. The result carries the inner rule's id, such as "Reminder_0d4h".
    for (const auto& rule : contexts)
        if (std::optional<Context> context = rule->GetData(inputs, limit, dateTimes)) return context;
    return std::nullopt;
}

std::span<const std::unique_ptr<NotificationConfig::StandardContext>> NotificationConfig::GetStandardContexts() {
    static const std::vector<std::unique_ptr<StandardContext>> contexts = BuildStandardContexts();
    return contexts;
}

// ---- contents -----------------------------------------------------------------------------------

std::vector<NotificationConfig::StandardContent> NotificationConfig::GetStandardContents(int contentSeed) const {
    std::vector<StandardContent> contents = standardContents;
    // Set before the shuffle, so a content id still names the place in the configured list
    // afterwards.
    for (size_t i = 0; i < contents.size(); ++i) contents[i].index = static_cast<int>(i);
    // Going through uint32_t keeps a negative seed from being sign-extended: -1 becomes
    // 4294967295.
    KRandom::Shuffle(contents, static_cast<uint64_t>(static_cast<uint32_t>(contentSeed)));
    return contents;
}

std::string NotificationConfig::GetEmoji(Feel feel, KRandom::Generator& random) {
    const auto& emojis = EMOJIS();
    const auto found = emojis.find(feel);
    // NONE has no list, so it yields an empty string and draws nothing.
    if (found == emojis.end() || found->second.empty()) return {};
    return found->second[static_cast<size_t>(random.Index(static_cast<int>(found->second.size())))];
}

std::string NotificationConfig::BuildString(std::string_view raw, Feel feel, int emojiCount, KRandom::Generator& random) {
    std::string built;
    size_t at = 0;
    while (at < raw.size()) {
        const size_t open = raw.find('{', at);
        const size_t close = open == std::string_view::npos ? open : raw.find('}', open + 1);
        // Reached when no brace is left or an opening one is never closed; the rest is then copied
        // as it stands.
        if (close == std::string_view::npos) {
            built.append(raw.substr(at));
            break;
        }
        built.append(raw.substr(at, open - at));
        const std::string_view word = raw.substr(open + 1, close - open - 1);
        if (const std::optional<Feel> wordFeel = ParseFeel(word)) {
            built += GetEmoji(*wordFeel, random);
        } else {
            // A word that matches no expression adds nothing, so it disappears together with its
            // braces.
            for (size_t i = 0; i < std::size(EXPRESSION_NAMES); ++i) {
                if (!EqualsIgnoringCase(word, EXPRESSION_NAMES[i])) continue;
                const std::vector<std::string>& values = ARGS().at(static_cast<Expression>(i));
                built += values[static_cast<size_t>(random.Index(static_cast<int>(values.size())))];
                break;
            }
        }
        at = close + 1;
    }
    if (emojiCount > 0) {
        built += ' ';
        for (int i = 0; i < emojiCount; ++i) built += GetEmoji(feel, random);
    }
    return built;
}

// Draws run in a fixed order: title count, title words and emoji, the same for the text, then the
// colour. Adding or moving one changes what a given generator state produces. The ranges give 1 or
// 2 title emoji and 1 to 3 text emoji.
NotificationConfig::Content NotificationConfig::BuildContent(std::string id, std::string_view rawTitle,
                                                             std::string_view rawText, Feel feel,
                                                             KRandom::Generator& random) {
    Content content;
    content.id = std::move(id);
    content.title = BuildString(rawTitle, feel, random.Range(TITLE_EMOJI_COUNT_RANGE.min, TITLE_EMOJI_COUNT_RANGE.max), random);
    content.text = BuildString(rawText, feel, random.Range(TEXT_EMOJI_COUNT_RANGE.min, TEXT_EMOJI_COUNT_RANGE.max), random);
    content.color = NOTIF_COLOR_PALETTE[static_cast<size_t>(random.Index(static_cast<int>(NOTIF_COLOR_PALETTE.size())))];
    return content;
}

// ---- the file -----------------------------------------------------------------------------------

// Common-level numbers at which the level notifications change; far more than a game could use.
constexpr int MAX_THRESHOLD_LEVEL = 1000000;
// Only the first seven thresholds can have an effect, as LIMIT_TABLE has eight rows.
constexpr size_t MAX_THRESHOLDS = 1000;

std::optional<NotificationConfig> NotificationConfig::Load(const std::filesystem::path& file, std::string& error) {
    const std::optional<json> loaded = engine::ConfigFile::LoadObject(file, error);
    if (!loaded) return std::nullopt;
    const json& root = *loaded;
    NotificationConfig config;
    try {
        engine::ConfigFile::ReadListInRange(root, "levelThresholds", config.levelThresholds, 1, MAX_THRESHOLD_LEVEL,
                                            MAX_THRESHOLDS);
        // GetLimitIndex relies on this order. Equal neighbours pass, and reaching them moves up
        // two rows at once.
        if (!std::is_sorted(config.levelThresholds.begin(), config.levelThresholds.end()))
            throw engine::ConfigFile::FieldError{"levelThresholds", "must be in ascending order"};
        if (root.contains("standardContents")) {
            const json& contents = root.at("standardContents");
            if (!contents.is_array()) throw engine::ConfigFile::FieldError{"standardContents", "must be an array"};
            for (size_t i = 0; i < contents.size(); ++i) {
                const std::string field = "standardContents[" + std::to_string(i) + "]";
                const json& entry = contents[i];
                // The object test must come first, because value() throws on other types and the
                // handler below catches only FieldError. The null default makes a missing key fail
                // is_string just like a value of the wrong type.
                if (!entry.is_object() || !entry.value("title", json()).is_string() ||
                    !entry.value("text", json()).is_string())
                    throw engine::ConfigFile::FieldError{field, "needs a \"title\" and a \"text\""};
                StandardContent content;
                content.title = entry.at("title").get<std::string>();
                content.text = entry.at("text").get<std::string>();
                content.index = static_cast<int>(i);
                if (entry.contains("feel")) {
                    // A feel that is not a string ends in the same error as an unknown name; an
                    // absent one leaves ALL.
                    const std::optional<Feel> feel =
                        entry.at("feel").is_string() ? ParseFeel(entry.at("feel").get<std::string>()) : std::nullopt;
                    if (!feel) throw engine::ConfigFile::FieldError{field + ".feel", "must name a feel such as \"JOYFUL\""};
                    content.feel = *feel;
                }
                config.standardContents.push_back(std::move(content));
            }
        }
    } catch (const engine::ConfigFile::FieldError& e) {
        error = engine::ConfigFile::Describe(file, e);
        return std::nullopt;
    }
    return config;
}

NotificationConfig NotificationConfig::LoadShipped() {
    const std::filesystem::path file = engine::Paths::Current().assets / "config" / FILE_NAME;
    std::string error;
    if (std::optional<NotificationConfig> config = Load(file, error)) return *config;
    engine::Log::Error(error + "; no standard notifications are planned", "Notifications");
    // Without thresholds GetLimitIndex returns 0, so callers get the lowest caps and an empty
    // content list.
    return NotificationConfig{};
}

}  // namespace blockfall
