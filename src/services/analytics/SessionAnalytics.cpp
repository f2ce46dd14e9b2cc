/*
 * Sends session events to Analytics under the "Session" category, with the hour or session number
 * as a two-digit text such as "07".
 */
#include "src/services/analytics/SessionAnalytics.h"

#include <cstdio>
#include <string>

#include "src/services/analytics/Analytics.h"

namespace blockfall {
namespace {

std::string TwoDigits(int number) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", number);
    return text;
}

}  // namespace

void SessionAnalytics::OnSessionTime(int hour) { Analytics::SendCustomEvent("Session", "Hour", TwoDigits(hour)); }

void SessionAnalytics::OnSessionStart(int sessionNum) {
    // The format's width is only a minimum and would print 100 as three digits, so larger numbers
    // are dropped before sending.
    if (sessionNum > MAX_REPORTED_SESSION_NUM) return;
    Analytics::SendCustomEvent("Session", "Start", TwoDigits(sessionNum));
}

void SessionAnalytics::OnSessionLevel(int sessionNum) {
    if (sessionNum > MAX_REPORTED_SESSION_NUM) return;
    Analytics::SendCustomEvent("Session", "Level", TwoDigits(sessionNum));
}

}  // namespace blockfall
