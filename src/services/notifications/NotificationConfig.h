#pragma once
// The rules that decide when local notifications fire and what they say: 47 scheduling rules
// ("contexts") tried in a fixed order, caps per notification day and per week that grow with the
// player's level, spacing and quiet-hours policies, hot spots (fixed daily and weekly ones and the
// player's own busiest hours), and a template syntax that fills names, numbers and emoji into the
// configured titles and texts. Everything here is a pure function of a local date-time and its
// inputs (random draws come from the generator the caller passes); nothing talks to the platform.
//
// A notification day starts at 23:00 and lasts 24 hours, half-open: 23:00:00 belongs to the day that
// starts then. Its first 11 hours (23:00 to 10:00) are the night, in which nothing fires.
#include <array>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src/core/AppConfig.h"
#include "src/core/KRandom.h"
#include "src/core/SystemClock.h"

namespace blockfall {

class NotificationConfig {
public:
    using DateTime = SystemClock::LocalTime;
    using Seconds = std::chrono::seconds;

    static constexpr const char* FILE_NAME = "NotificationConfig.json";  // under assets/config

    static constexpr Seconds DAY_OFFSET = std::chrono::hours(-1);             // day start from midnight
    static constexpr Seconds NIGHT_DURATION = std::chrono::hours(11);          // 23:00 to 10:00
    static constexpr Seconds NIGHT_DELAYED_DURATION = std::chrono::hours(1);   // spread after the night
    static constexpr Seconds NOTIF_MARGIN = std::chrono::minutes(59);          // between two notifications
    static constexpr Seconds START_MARGIN = std::chrono::minutes(30);          // of a new standard one from now
    static constexpr KRandom::Domain<int> TITLE_EMOJI_COUNT_RANGE{1, 3};       // max excluded
    static constexpr KRandom::Domain<int> TEXT_EMOJI_COUNT_RANGE{1, 4};
    static constexpr Seconds HOTSPOT_DURATION = std::chrono::hours(2);         // window around a hot spot
    static constexpr Seconds HOTSPOT_MARGIN = std::chrono::hours(2);           // a hot spot's distance from now
    static constexpr int USER_HOTSPOT_BUCKET_SIZE = 3;                         // hours per histogram bucket
    static constexpr int USER_HOTSPOT_MIN_BUCKET_COUNT_POSSIBLE = 2;           // starts a hot bucket needs
    // The player's hot spots are read from this many most recent session starts, and the saved list
    // keeps no more.
    static constexpr int USER_HOTSPOT_SESSION_STARTS = 100;

    struct Color {
        float r = 1, g = 1, b = 1, a = 1;
        bool operator==(const Color&) const = default;
    };
    static constexpr std::array<Color, 10> NOTIF_COLOR_PALETTE{{{0.98f, 0.25f, 0.27f, 1},
                                                                {0.95f, 0.45f, 0.17f, 1},
                                                                {0.97f, 0.59f, 0.12f, 1},
                                                                {0.98f, 0.52f, 0.29f, 1},
                                                                {0.98f, 0.78f, 0.31f, 1},
                                                                {0.56f, 0.75f, 0.43f, 1},
                                                                {0.26f, 0.67f, 0.55f, 1},
                                                                {0.30f, 0.56f, 0.56f, 1},
                                                                {0.34f, 0.46f, 0.56f, 1},
                                                                {0.15f, 0.49f, 0.63f, 1}}};

    // The mood of a text; selects its emoji.
    enum class Feel { ALL = 0, JOYFUL, COOL, ACHIEVEMENT, PRIZE, SAD, COMPETITIVE, HUNGRY, FRUSTRATED, SURPRISED, NONE };
    // Template words replaced by a random value of ARGS.
    enum class Expression { NAME = 0, LEVEL, NEIGHBORS };

    static std::string_view FeelName(Feel feel);  // "JOYFUL" …
    static std::optional<Feel> ParseFeel(std::string_view name);  // any case
    static const std::map<Feel, std::vector<std::string>>& EMOJIS();
    static const std::map<Expression, std::vector<std::string>>& ARGS();

    // How many notifications may fall on one notification day and in one 7-day block.
    struct Limit {
        int day = 0;
        int week = 0;
        bool operator==(const Limit&) const = default;
    };
    static constexpr std::array<Limit, 8> LIMIT_TABLE{
        {{1, 5}, {2, 8}, {3, 12}, {4, 16}, {5, 16}, {5, 18}, {6, 20}, {6, 24}}};

    // A chosen slot.
    struct Context {
        std::string id;
        DateTime dateTime;
    };

    // What the rules read besides the table: the moment, the build's store, the player's session
    // starts and the generator of the random draws.
    struct RuleInputs {
        DateTime now;
        Store store = Store::UNDEFINED;
        std::span<const DateTime> sessionStarts;
        KRandom::Generator* random = nullptr;  // never null while rules run
    };

    // One scheduling rule.
    class StandardContext {
    public:
        virtual ~StandardContext() = default;
        // The rule's slot when it proposes a time that the limits and policies accept.
        virtual std::optional<Context> GetData(const RuleInputs& inputs, Limit limit,
                                               std::span<const DateTime> dateTimes) const;
        // The rule's proposed time, or nullopt when it declines.
        virtual std::optional<DateTime> GetDateTime(const RuleInputs& inputs) const = 0;
        virtual std::string GetContextId(const RuleInputs& inputs) const = 0;
    };
    // now + day days + hour hours.
    class Reminder;
    // `hour` o'clock on the notification day `day` days on, ±1 hour.
    class DailyHotSpot;
    // `hour` o'clock on the next `dayOfWeek` after today, `week` weeks on, ±1 hour.
    class WeeklyHotSpot;
    // A time in one of the player's busiest 3-hour buckets, `day` days on.
    class UserHotSpot;
    // The first of its rules that yields.
    class Mixed;

    // One configured message; `index` is its place in the configured list.
    struct StandardContent {
        std::string title;
        std::string text;
        Feel feel = Feel::ALL;
        int index = 0;
        std::string GetContentId() const { return std::to_string(index); }
    };

    // A built message.
    struct Content {
        std::string id;
        std::string title;
        std::string text;
        Color color;
    };

    std::vector<int> levelThresholds;               // ascending common-level numbers
    std::vector<StandardContent> standardContents;  // as configured

    // Reads the file; nullopt with `error` naming the file and the field.
    static std::optional<NotificationConfig> Load(const std::filesystem::path& file, std::string& error);
    // assets/config/NotificationConfig.json, or no contents (logged) when it cannot be read.
    static NotificationConfig LoadShipped();

    // Start of the notification day holding `dateTime`.
    static DateTime GetNotifDayStart(DateTime dateTime);
    // Whether `dateTime` lies in the night of its notification day.
    static bool IsNightTime(DateTime dateTime);
    // A time in the night moves to between 10:00 and 11:00 that morning; any other stays.
    static DateTime DelayOnNightTime(DateTime dateTime, KRandom::Generator& random);
    // 0–7: one more for each level threshold the player's common level has reached.
    int GetLimitIndex(int commonLevel) const;
    Limit GetLimit(int commonLevel) const { return LIMIT_TABLE[static_cast<size_t>(GetLimitIndex(commonLevel))]; }
    static std::span<const std::unique_ptr<StandardContext>> GetStandardContexts();
    // The configured contents with their indices, shuffled by `contentSeed` (same seed, same order).
    std::vector<StandardContent> GetStandardContents(int contentSeed) const;
    // The day cap that applies to `newDateTime`: prorated over the rest of today when it falls today.
    static int GetDayLimit(DateTime now, Limit limit, DateTime newDateTime);
    // Adding `newDateTime` would exceed the day or week cap.
    static bool AreLimitsViolated(DateTime now, Limit limit, std::span<const DateTime> allDateTimes, DateTime newDateTime);
    // `newDateTime` is too near another, in the night, or too near now.
    static bool ArePoliciesViolated(DateTime now, std::span<const DateTime> allDateTimes, DateTime newDateTime);
    // The 8 buckets of session starts by 3-hour span of the notification day (bucket 0 from 23:00).
    static std::array<int, 8> GetBuckets(std::span<const DateTime> sessionStarts);
    // Builds a message: templates filled, emoji appended, an accent colour drawn.
    static Content BuildContent(std::string id, std::string_view rawTitle, std::string_view rawText, Feel feel,
                                KRandom::Generator& random);
    // Fills the template words of `raw` and appends `emojiCount` emoji of `feel`.
    static std::string BuildString(std::string_view raw, Feel feel, int emojiCount, KRandom::Generator& random);
    static std::string GetEmoji(Feel feel, KRandom::Generator& random);
};

class NotificationConfig::Reminder final : public StandardContext {
public:
    Reminder(int day, int hour) : day(day), hour(hour) {}
    std::optional<DateTime> GetDateTime(const RuleInputs& inputs) const override;
    std::string GetContextId(const RuleInputs& inputs) const override;
    int day, hour;
};

class NotificationConfig::DailyHotSpot final : public StandardContext {
public:
    DailyHotSpot(int day, int hour) : day(day), hour(hour) {}
    std::optional<DateTime> GetDateTime(const RuleInputs& inputs) const override;
    std::string GetContextId(const RuleInputs& inputs) const override;
    int day, hour;
};

class NotificationConfig::WeeklyHotSpot final : public StandardContext {
public:
    WeeklyHotSpot(int week, std::chrono::weekday dayOfWeek, int hour) : week(week), dayOfWeek(dayOfWeek), hour(hour) {}
    std::optional<DateTime> GetDateTime(const RuleInputs& inputs) const override;
    std::string GetContextId(const RuleInputs& inputs) const override;
    // The rule's weekday in the build's store: the stores of a Thursday–Friday weekend move it two
    // days back.
    std::chrono::weekday LocalizedDayOfWeek(Store store) const;
    int week;
    std::chrono::weekday dayOfWeek;
    int hour;
};

class NotificationConfig::UserHotSpot final : public StandardContext {
public:
    explicit UserHotSpot(int day) : day(day) {}
    std::optional<DateTime> GetDateTime(const RuleInputs& inputs) const override;
    std::string GetContextId(const RuleInputs& inputs) const override;
    int day;
};

class NotificationConfig::Mixed final : public StandardContext {
public:
    explicit Mixed(std::vector<std::unique_ptr<StandardContext>> contexts) : contexts(std::move(contexts)) {}
    std::optional<Context> GetData(const RuleInputs& inputs, Limit limit,
                                   std::span<const DateTime> dateTimes) const override;
    std::optional<DateTime> GetDateTime(const RuleInputs&) const override { return std::nullopt; }
    std::string GetContextId(const RuleInputs&) const override { return {}; }
    std::vector<std::unique_ptr<StandardContext>> contexts;
};

}  // namespace blockfall
