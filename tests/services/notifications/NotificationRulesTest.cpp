// The notification rules as pure functions of a local date-time: notification days and nights,
// caps by level and their proration, spacing, hot spots (daily, weekly in both stores' weeks, the
// player's own), the rule table, templates and the plan they make together.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "src/services/notifications/NotificationConfig.h"
#include "src/services/notifications/NotificationPlan.h"

using namespace blockfall;
using namespace std::chrono;
using DateTime = NotificationConfig::DateTime;
using Limit = NotificationConfig::Limit;

namespace {

// 2024-03-03 is a Sunday.
DateTime At(const char* text) {
    const std::optional<DateTime> time = SystemClock::ParseLocal(text);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. A bad literal is reported and the default time stands in for it.
    EXPECT_TRUE(time) << text;
    return time.value_or(DateTime{});
}

// Gives seconds as well, as in 2024-03-06T22:30:00, so failures print readable times.
std::string Text(DateTime time) { return SystemClock::FormatLocal(time); }

// Holds what the rule inputs refer to. The generator is passed by address, so a Rules object must
// outlive the inputs made from it.
struct Rules {
    // The fixed seed makes a run repeatable, while the state moves on with each draw, so repeated
    // calls on one Rules object try different times.
    KRandom::Generator random{7};
    std::vector<DateTime> starts;
    NotificationConfig::RuleInputs Inputs(DateTime now, Store store = Store::GOOGLE_PLAY) {
        return {now, store, starts, &random};
    }
};

// The number in a title is the content's place in the list, which lets the shuffle test check
// indices against titles.
NotificationConfig ConfigWithContents(int count) {
    NotificationConfig config;
    config.levelThresholds = {5, 10, 20};
    for (int i = 0; i < count; ++i)
        config.standardContents.push_back({"Title " + std::to_string(i), "Text {name}", NotificationConfig::Feel::JOYFUL});
    return config;
}

}  // namespace

// The day belongs to the date it ends on: 22:59:59 on the 6th is in the day begun on the 5th, and
// one second later the next begins. Both boundaries are tested from either side, 23:00 and 10:00
// each being the first instant of the new state.
TEST(NotificationRulesTest, ANotificationDayRunsFrom2300To2300AndItsNightUntil1000) {
    struct Case {
        const char* time;
        const char* dayStart;
        bool night;
    };
    const Case cases[] = {
        {"2024-03-06T22:59:59", "2024-03-05T23:00:00", false},
        {"2024-03-06T23:00:00", "2024-03-06T23:00:00", true},  // the instant the day starts belongs to it
        {"2024-03-07T00:30:00", "2024-03-06T23:00:00", true},
        {"2024-03-07T02:30:00", "2024-03-06T23:00:00", true},
        {"2024-03-07T09:59:59", "2024-03-06T23:00:00", true},
        {"2024-03-07T10:00:00", "2024-03-06T23:00:00", false},
        {"2024-03-07T18:00:00", "2024-03-06T23:00:00", false},
        {"2024-01-01T00:00:00", "2023-12-31T23:00:00", true},  // across a year
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(NotificationConfig::GetNotifDayStart(At(c.time))), c.dayStart) << c.time;
        EXPECT_EQ(NotificationConfig::IsNightTime(At(c.time)), c.night) << c.time;
    }
}

// A night can span two dates. 23:30 on the 6th and 03:00 on the 7th both belong to the morning of
// the 7th, so the date moves on for the first and stays for the second.
TEST(NotificationRulesTest, ATimeInTheNightMovesToBetween1000And1100ThatMorning) {
    KRandom::Generator random(3);
    for (const char* night : {"2024-03-07T03:00", "2024-03-06T23:30", "2024-03-07T09:59"}) {
        // The minute is random, so repeated draws check the whole range, with 11:00 itself
        // excluded.
        for (int draw = 0; draw < 20; ++draw) {
            const DateTime moved = NotificationConfig::DelayOnNightTime(At(night), random);
            EXPECT_GE(moved, At("2024-03-07T10:00")) << night;
            EXPECT_LT(moved, At("2024-03-07T11:00")) << night;
        }
    }
    EXPECT_EQ(NotificationConfig::DelayOnNightTime(At("2024-03-07T12:00"), random), At("2024-03-07T12:00"));
}

TEST(NotificationRulesTest, CapsGrowWithEachLevelThresholdReached) {
    NotificationConfig config;
    config.levelThresholds = {5, 10, 20};
    // The index is the number of thresholds at or below the level. Level 5 has reached the first,
    // giving 1; level 12 has reached 5 and 10, giving 2.
    const std::pair<int, int> cases[] = {{1, 0}, {4, 0}, {5, 1}, {12, 2}, {20, 3}, {500, 3}};
    for (auto [level, index] : cases) EXPECT_EQ(config.GetLimitIndex(level), index) << "level " << level;
    // A limit is the cap per day followed by the cap per week.
    EXPECT_EQ(config.GetLimit(12), (Limit{3, 12}));
    // Ten thresholds reached would give index 10, but the cap table ends at 7, so the index is
    // held there instead of reading past the table.
    config.levelThresholds = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(config.GetLimitIndex(100), 7) << "the table's last row";
    EXPECT_EQ(config.GetLimit(100), (Limit{6, 24}));
    EXPECT_EQ(NotificationConfig{}.GetLimitIndex(100), 0) << "no thresholds";
}

// Today's cap is scaled by the hours left until 23:00 over 13, the waking hours from 10:00 to
// 23:00, and rounded to the nearest whole number. Before 10:00 the factor exceeds 1, so the result
// can be larger than the cap itself.
TEST(NotificationRulesTest, TodaysCapIsProratedOverTheHoursLeft) {
    struct Case {
        const char* now;
        int day;
        const char* when;
        int cap;
    };
    const Case cases[] = {
        {"2024-03-06T08:00", 2, "2024-03-06T20:00", 2},  // 2 × 15 ÷ 13 = 2.31
        {"2024-03-06T18:00", 2, "2024-03-06T20:00", 1},  // 2 × 5 ÷ 13 = 0.77
        {"2024-03-06T03:00", 3, "2024-03-06T20:00", 5},  // 3 × 20 ÷ 13 = 4.62: above the cap, kept so
        {"2024-03-06T22:30", 6, "2024-03-06T22:45", 0},  // 6 × 0.5 ÷ 13 = 0.23
        {"2024-03-06T18:00", 2, "2024-03-07T20:00", 2},  // another day: the whole cap
    };
    // The weekly cap of 99 plays no part in the daily figure.
    for (const Case& c : cases)
        EXPECT_EQ(NotificationConfig::GetDayLimit(At(c.now), {c.day, 99}, At(c.when)), c.cap) << c.now;
}

TEST(NotificationRulesTest, DayAndWeekCapsCountTheNotificationsAlreadyPlanned) {
    const DateTime now = At("2024-03-06T08:00");  // today: 03-05 23:00 to 03-06 23:00; blocks of 7 days from there
    // Both lie in the notification day from 23:00 on the 6th to 23:00 on the 7th. A third at 18:00
    // fits a cap of 3 and breaks a cap of 2.
    const std::vector<DateTime> twoTomorrow = {At("2024-03-07T12:00"), At("2024-03-07T15:00")};
    EXPECT_FALSE(NotificationConfig::AreLimitsViolated(now, {3, 12}, twoTomorrow, At("2024-03-07T18:00")));
    EXPECT_TRUE(NotificationConfig::AreLimitsViolated(now, {2, 12}, twoTomorrow, At("2024-03-07T18:00")));
    EXPECT_FALSE(NotificationConfig::AreLimitsViolated(now, {2, 12}, twoTomorrow, At("2024-03-07T23:30")))
        << "23:30 is the next notification day";
    std::vector<DateTime> week;
    // Five noons from the 6th to the 10th, one per day, so the daily cap of 5 stays out of play
    // and the weekly one decides.
    for (int day = 6; day <= 10; ++day) week.push_back(At("2024-03-06T12:00") + days(day - 6));
    // The first block runs from 23:00 on the 5th to 23:00 on the 12th. Noon on the 12th would be
    // the sixth in it, over the cap of 5.
    EXPECT_TRUE(NotificationConfig::AreLimitsViolated(now, {5, 5}, week, At("2024-03-12T12:00")));
    EXPECT_FALSE(NotificationConfig::AreLimitsViolated(now, {5, 5}, week, At("2024-03-12T23:00")))
        << "the second block starts at 23:00 a week after today's start";
}

// Two notifications need an hour between them less a minute of margin, so 59 minutes pass and 58
// do not, before or after. The distance from now must be at least 30 minutes.
TEST(NotificationRulesTest, PoliciesKeepNotificationsApartOutOfTheNightAndAwayFromNow) {
    const DateTime now = At("2024-03-06T12:00");
    const std::vector<DateTime> planned = {At("2024-03-06T15:00")};
    struct Case {
        const char* when;
        bool violated;
    };
    // Each refused time breaks just one policy. 12:29, for example, is over two hours from the
    // planned 15:00 and in the daytime, so its closeness to now is what refuses it.
    const Case cases[] = {
        {"2024-03-06T15:58", true},   // 58 minutes after another
        {"2024-03-06T16:00", false},  // 60 minutes
        {"2024-03-06T14:02", true},   // 58 minutes before
        {"2024-03-06T14:01", false},  // 59 minutes: the margin itself is allowed
        {"2024-03-06T12:29", true},   // 29 minutes from now
        {"2024-03-06T12:30", false},
        {"2024-03-07T02:30", true},   // night
    };
    for (const Case& c : cases)
        EXPECT_EQ(NotificationConfig::ArePoliciesViolated(now, planned, At(c.when)), c.violated) << c.when;
}

TEST(NotificationRulesTest, AMixedRuleTriesTheNextShorterReminderWhenOneFallsInTheNight) {
    Rules rules;
    // Built empty and filled afterwards, because unique_ptr elements cannot be moved out of an
    // initializer list.
    NotificationConfig::Mixed mixed({});
    for (int hour : {6, 4, 2}) mixed.contexts.push_back(std::make_unique<NotificationConfig::Reminder>(0, hour));
    // Contexts are tried in order. From 20:30, six hours give 02:30 and four give 00:30, both in
    // the night; two hours give 22:30. Today's cap is down to 3 × 2.5 ÷ 13 = 0.58, rounded to 1,
    // which still leaves room for it.
    const auto slot = mixed.GetData(rules.Inputs(At("2024-03-06T20:30")), {3, 12}, {});
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->id, "Reminder_0d2h") << "02:30 and 00:30 are refused";
    EXPECT_EQ(Text(slot->dateTime), "2024-03-06T22:30:00");
    // From 01:00 the three reminders fall at 07:00, 05:00 and 03:00, so the rule yields no slot.
    EXPECT_FALSE(mixed.GetData(rules.Inputs(At("2024-03-07T01:00")), {3, 12}, {})) << "all three in the night";
}

TEST(NotificationRulesTest, DailyHotSpotsFallWithinAnHourOfTheirHourAndKeepTwoHoursFromNow) {
    Rules rules;
    // The arguments are the day offset and the hour, which also make up the context id.
    const NotificationConfig::DailyHotSpot today(0, 21);
    EXPECT_EQ(today.GetContextId(rules.Inputs(At("2024-03-06T12:00"))), "DailyHotSpot_d0h21");
    for (int draw = 0; draw < 20; ++draw) {
        const auto time = today.GetDateTime(rules.Inputs(At("2024-03-06T12:00")));
        ASSERT_TRUE(time);
        EXPECT_GE(*time, At("2024-03-06T20:00"));
        EXPECT_LT(*time, At("2024-03-06T22:00"));
    }
    // The two hours are counted to the hot spot's own hour, not to the time drawn around it: 19:00
    // is exactly two hours before 21:00 and passes, 19:01 does not.
    EXPECT_TRUE(today.GetDateTime(rules.Inputs(At("2024-03-06T19:00"))));
    EXPECT_FALSE(today.GetDateTime(rules.Inputs(At("2024-03-06T19:01")))) << "the hot spot is less than 2 hours away";
    // At 23:30 the notification day is already tomorrow's: day 0 is the 7th.
    const auto late = today.GetDateTime(rules.Inputs(At("2024-03-06T23:30")));
    ASSERT_TRUE(late);
    EXPECT_GE(*late, At("2024-03-07T20:00"));
}

// The search starts after the current notification day, so a rule for today's weekday lands a week
// later, and from 23:00 on the following date already counts as today. For Cafe Bazaar and Myket
// the weekday is first moved back two days, Saturday becoming Thursday, and the context id names
// the moved day.
TEST(NotificationRulesTest, WeeklyHotSpotsComeOnTheNextSuchWeekdayAfterToday) {
    struct Case {
        const char* now;
        weekday rule;
        // Whole weeks added to the next matching weekday. For Friday with 2 on Myket's or Cafe
        // Bazaar's calendar the day is Wednesday; from Wednesday the 6th the next is the 13th, and
        // two weeks more give the 27th.
        int week;
        Store store;
        const char* day;  // the date the hot spot is on
        const char* id;
    };
    const Case cases[] = {
        {"2024-03-06T12:00", Saturday, 0, Store::GOOGLE_PLAY, "2024-03-09", "WeeklyHotSpot_w0h21Sat"},  // Wednesday
        {"2024-03-08T12:00", Saturday, 0, Store::GOOGLE_PLAY, "2024-03-09", "WeeklyHotSpot_w0h21Sat"},  // Friday
        {"2024-03-09T12:00", Saturday, 0, Store::GOOGLE_PLAY, "2024-03-16", "WeeklyHotSpot_w0h21Sat"},  // Saturday: next week
        {"2024-03-08T23:30", Saturday, 0, Store::GOOGLE_PLAY, "2024-03-16", "WeeklyHotSpot_w0h21Sat"},  // Saturday's day began
        {"2024-03-10T00:30", Sunday, 0, Store::GOOGLE_PLAY, "2024-03-17", "WeeklyHotSpot_w0h21Sun"},  // began Saturday 23:00
        {"2024-03-09T23:30", Sunday, 0, Store::UNDEFINED, "2024-03-17", "WeeklyHotSpot_w0h21Sun"},
        {"2024-03-06T12:00", Sunday, 1, Store::APP_STORE, "2024-03-17", "WeeklyHotSpot_w1h21Sun"},
        {"2024-03-04T12:00", Saturday, 0, Store::CAFE_BAZAAR, "2024-03-07", "WeeklyHotSpot_w0h21Thu"},  // Monday
        {"2024-03-07T12:00", Saturday, 0, Store::MYKET, "2024-03-14", "WeeklyHotSpot_w0h21Thu"},
        {"2024-03-06T12:00", Sunday, 0, Store::MYKET, "2024-03-08", "WeeklyHotSpot_w0h21Fri"},
        {"2024-03-06T12:00", Friday, 2, Store::CAFE_BAZAAR, "2024-03-27", "WeeklyHotSpot_w2h21Wed"},  // next week + 2
    };
    for (const Case& c : cases) {
        // A new generator per row keeps the draws of one case independent of the rows before it.
        Rules rules;
        const NotificationConfig::WeeklyHotSpot rule(c.week, c.rule, 21);
        const NotificationConfig::RuleInputs inputs = rules.Inputs(At(c.now), c.store);
        EXPECT_EQ(rule.GetContextId(inputs), c.id) << c.now;
        // The drawn time may lie up to an hour before 21:00 and less than an hour after, so the
        // window also pins the date.
        const DateTime nine = At((std::string(c.day) + "T21:00").c_str());
        for (int draw = 0; draw < 10; ++draw) {
            const auto time = rule.GetDateTime(inputs);
            ASSERT_TRUE(time) << c.now;
            EXPECT_GE(*time, nine - hours(1)) << c.now;
            EXPECT_LT(*time, nine + hours(1)) << c.now;
        }
    }
}

// Session starts are counted in eight buckets of three hours, the first beginning at 23:00. The
// bucket is (hour + 1) % 24 / 3: hour 23 gives 0, hour 2 gives 1 and hour 13 gives 14 / 3 = 4.
TEST(NotificationRulesTest, UserHotSpotsNeedTwoSessionStartsInOneBucket) {
    const std::pair<const char*, int> buckets[] = {
        {"2024-03-01T23:30", 0}, {"2024-03-01T01:59", 0}, {"2024-03-01T02:00", 1}, {"2024-03-01T13:00", 4},
        {"2024-03-01T22:59", 7}};
    for (auto [time, bucket] : buckets) {
        const std::vector<DateTime> one = {At(time)};
        const std::array<int, 8> counts = NotificationConfig::GetBuckets(one);
        EXPECT_EQ(counts[static_cast<size_t>(bucket)], 1) << time;
    }

    Rules rules;
    const NotificationConfig::UserHotSpot tomorrow(1);
    // 14:10 falls in bucket 5 and 19:00 in bucket 6. One start each is not yet a habit, so no time
    // is given.
    rules.starts = {At("2024-03-01T14:10"), At("2024-03-02T19:00")};
    EXPECT_FALSE(tomorrow.GetDateTime(rules.Inputs(At("2024-03-06T09:00")))) << "one start per bucket";
    // 16:50 is bucket 5 again, making two there. The drawn time then lies within that bucket on
    // the day asked for.
    rules.starts.push_back(At("2024-03-03T16:50"));  // a second start in 14:00–17:00
    for (int draw = 0; draw < 10; ++draw) {
        const auto time = tomorrow.GetDateTime(rules.Inputs(At("2024-03-06T09:00")));
        ASSERT_TRUE(time);
        EXPECT_GE(*time, At("2024-03-07T14:00"));
        EXPECT_LT(*time, At("2024-03-07T17:00"));
    }
    const NotificationConfig::UserHotSpot today(0);
    EXPECT_TRUE(today.GetDateTime(rules.Inputs(At("2024-03-06T09:00"))));
    // The distance is measured to the start of the bucket: 12:30 to 14:00 is an hour and a half.
    EXPECT_FALSE(today.GetDateTime(rules.Inputs(At("2024-03-06T12:30")))) << "14:00 is less than 2 hours away";
    // These two starts bring bucket 2 level with bucket 5 at two each. At 09:00 its hours for
    // today are over, and the rule then gives nothing instead of falling back on the afternoon
    // bucket.
    rules.starts.push_back(At("2024-03-03T06:30"));
    rules.starts.push_back(At("2024-03-04T07:30"));  // a tie in 05:00–08:00, already past at 09:00
    EXPECT_FALSE(today.GetDateTime(rules.Inputs(At("2024-03-06T09:00")))) << "a tied bucket too near spoils the rule";
    // Only the most recent starts count: a flood of late-night starts long ago is forgotten.
    std::vector<DateTime> starts(60, At("2024-01-01T00:30"));
    starts.insert(starts.end(), 45, At("2024-02-01T00:30"));
    starts.insert(starts.end(), 55, At("2024-02-01T13:10"));  // of the last 100: 55 afternoons, 45 nights
    rules.starts = starts;
    const auto time = tomorrow.GetDateTime(rules.Inputs(At("2024-03-06T09:00")));
    ASSERT_TRUE(time);
    // Bucket 4 begins at 11:00. A time from the night bucket would lie before 02:00 on the 7th and
    // fail here.
    EXPECT_GE(*time, At("2024-03-07T11:00")) << "the old 23:00–02:00 bucket no longer leads";
}

// Sampled positions pin the order: a rule inserted or removed near the top shifts the later
// samples and fails them.
TEST(NotificationRulesTest, TheRuleTableHas47RulesInItsOrder) {
    const auto contexts = NotificationConfig::GetStandardContexts();
    ASSERT_EQ(contexts.size(), 47u);
    Rules rules;
    // The inputs default to Google Play, where weekday rules keep their own day, so Saturday shows
    // up as Sat in the ids.
    const NotificationConfig::RuleInputs inputs = rules.Inputs(At("2024-03-06T12:00"));
    EXPECT_EQ(contexts[0]->GetContextId(inputs), "DailyHotSpot_d1h21");
    EXPECT_EQ(contexts[1]->GetContextId(inputs), "WeeklyHotSpot_w0h21Sat");
    EXPECT_EQ(contexts[17]->GetContextId(inputs), "Reminder_0d6h");
    EXPECT_EQ(contexts[25]->GetContextId(inputs), "Reminder_0d5h");
    EXPECT_EQ(contexts[26]->GetContextId(inputs), "WeeklyHotSpot_w0h21Fri");
    EXPECT_EQ(contexts[46]->GetContextId(inputs), "WeeklyHotSpot_w24h21Sat");
    // The entry at 7 must be a Mixed rule. Its contexts are checked through the concrete type, and
    // the first of the five is the one tried first.
    const auto* mixed = dynamic_cast<const NotificationConfig::Mixed*>(contexts[7].get());
    ASSERT_NE(mixed, nullptr);
    EXPECT_EQ(mixed->contexts.size(), 5u);
    EXPECT_EQ(mixed->contexts[0]->GetContextId(inputs), "DailyHotSpot_d0h14");
}

// Words in braces match whatever their case and are replaced by a random choice from the word's
// list, so a result is compared with each possible choice.
TEST(NotificationRulesTest, TemplatesFillWordsInAnyCaseAndDropUnknownOnes) {
    KRandom::Generator random(11);
    const auto& names = NotificationConfig::ARGS().at(NotificationConfig::Expression::NAME);
    const auto& joyful = NotificationConfig::EMOJIS().at(NotificationConfig::Feel::JOYFUL);
    for (int draw = 0; draw < 10; ++draw) {
        const std::string named = NotificationConfig::BuildString("{NaMe} wins", NotificationConfig::Feel::NONE, 0, random);
        EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const std::string& n) { return named == n + " wins"; }))
            << named;
        const std::string happy = NotificationConfig::BuildString("Hi {joyful}", NotificationConfig::Feel::NONE, 0, random);
        EXPECT_TRUE(std::any_of(joyful.begin(), joyful.end(), [&](const std::string& e) { return happy == "Hi " + e; }))
            << happy;
    }
    // Both {bogus} and the empty braces vanish, but the text around them stays, which leaves two
    // spaces before the c.
    EXPECT_EQ(NotificationConfig::BuildString("a{bogus}b {} c", NotificationConfig::Feel::NONE, 0, random), "ab  c");
    // Without a closing brace there is no word to replace, so the text is kept as it is.
    EXPECT_EQ(NotificationConfig::BuildString("open {brace", NotificationConfig::Feel::NONE, 0, random), "open {brace");
    // Two emojis are asked for, but NONE has no list to draw from. Callers still get the
    // separating space.
    EXPECT_EQ(NotificationConfig::BuildString("Quiet", NotificationConfig::Feel::NONE, 2, random), "Quiet ")
        << "no emoji for NONE, but the space";
    const std::string prized = NotificationConfig::BuildString("Win", NotificationConfig::Feel::PRIZE, 3, random);
    const auto& prizes = NotificationConfig::EMOJIS().at(NotificationConfig::Feel::PRIZE);
    // Skips "Win" and the space after it, four bytes, leaving just the emojis.
    std::string rest = prized.substr(4);
    int count = 0;
    while (!rest.empty()) {
        // Emojis differ in byte length, so they are peeled off by matching known ones from the
        // front instead of by a fixed size. Bytes that match none end the test, which also keeps
        // the loop from running on.
        const auto match = std::find_if(prizes.begin(), prizes.end(), [&](const std::string& e) { return rest.starts_with(e); });
        ASSERT_NE(match, prizes.end()) << prized;
        rest.erase(0, match->size());
        ++count;
    }
    EXPECT_EQ(count, 3);
    EXPECT_EQ(NotificationConfig::EMOJIS().at(NotificationConfig::Feel::ALL).size(), 153u);
    EXPECT_EQ(NotificationConfig::EMOJIS().count(NotificationConfig::Feel::NONE), 0u);
}

// The shuffle must repeat for a saved seed, since a stored content index has meaning only within
// the same order.
TEST(NotificationRulesTest, ContentsShuffleTheSameWayForTheSameSeed) {
    const NotificationConfig config = ConfigWithContents(6);
    const auto first = config.GetStandardContents(1234);
    const auto again = config.GetStandardContents(1234);
    std::set<int> indices;
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].index, again[i].index);
        EXPECT_EQ(first[i].title, "Title " + first[i].GetContentId()) << "the index is the place in the configured list";
        indices.insert(first[i].index);
    }
    // Six different indices out of six entries: the shuffle neither loses nor repeats a content.
    EXPECT_EQ(indices.size(), 6u);
}

TEST(NotificationRulesTest, APlanKeepsEveryRuleAtEveryHourOfTheWeek) {
    // Each hour of a week, at each cap: the plan never breaks a cap or a policy and rotates the contents.
    const NotificationConfig config = ConfigWithContents(4);
    for (int level : {1, 12, 500}) {
        const Limit limit = config.GetLimit(level);
        // A step of 5 shares no factor with 24, so the 34 starting points reach every hour of the
        // day, at 20 minutes past.
        for (int hour = 0; hour < 24 * 7; hour += 5) {
            Rules rules;
            // Both starts fall between 17:00 and 20:00, giving that bucket the two it needs, so
            // the player's own hot spots can take part.
            rules.starts = {At("2024-03-01T19:10"), At("2024-03-02T19:40")};
            const DateTime now = At("2024-03-03T00:20") + hours(hour);
            // The custom notification takes up spacing and cap like a planned one, so the checks
            // below begin with it in the list.
            const std::vector<DateTime> custom = {now + hours(3)};
            // Rotation begins at content index 1 and the shuffle seed is 99; the content check at
            // the end repeats both.
            const auto plan = PlanStandardNotifications(config, rules.Inputs(now), limit, custom, 1, 99);
            ASSERT_FALSE(plan.empty()) << Text(now);
            std::vector<DateTime> times = custom;
            for (const PlannedNotification& planned : plan) {
                // Each entry is checked against those before it in the plan. Spacing works the
                // same in both directions, so this covers each pair once.
                const std::vector<DateTime> others = times;
                EXPECT_FALSE(NotificationConfig::ArePoliciesViolated(now, others, planned.dateTime))
                    << planned.contextId << " at " << Text(planned.dateTime) << " planned from " << Text(now);
                times.push_back(planned.dateTime);
            }
            // Caps are checked against the finished plan, since later entries also count towards a
            // day or a week.
            for (const PlannedNotification& planned : plan) {
                std::vector<DateTime> others;
                // Leaves the entry itself out by its time. The spacing policy keeps times apart,
                // so a time identifies one entry.
                for (DateTime t : times)
                    if (t != planned.dateTime) others.push_back(t);
                EXPECT_FALSE(NotificationConfig::AreLimitsViolated(now, limit, others, planned.dateTime))
                    << planned.contextId << " at " << Text(planned.dateTime) << " planned from " << Text(now);
            }
            std::vector<const PlannedNotification*> byTime;
            for (const auto& planned : plan) byTime.push_back(&planned);
            // Contents are handed out by fire time, while the plan comes in another order.
            std::stable_sort(byTime.begin(), byTime.end(), [](auto a, auto b) { return a->dateTime < b->dateTime; });
            const auto order = config.GetStandardContents(99);
            // Starting at index 1 with four contents, the earliest gets order[1] and the fourth
            // gets order[(1 + 3) % 4] = order[0].
            for (size_t k = 0; k < byTime.size(); ++k)
                EXPECT_EQ(byTime[k]->content.id, order[(1 + k) % order.size()].GetContentId());
        }
    }
}

// Content index 5 with an empty list must give an empty plan before any modulo by the list's size
// is taken.
TEST(NotificationRulesTest, NoConfiguredContentPlansNothing) {
    Rules rules;
    EXPECT_TRUE(PlanStandardNotifications(ConfigWithContents(0), rules.Inputs(At("2024-03-06T12:00")), {3, 12}, {}, 5, 1).empty());
}
