#pragma once
// Session events for analytics: the hour each session starts at, and the session number at each
// session start and level start.
namespace blockfall {

class SessionAnalytics {
public:
    static constexpr int MAX_REPORTED_SESSION_NUM = 99;  // sessions from the 100th on are not reported by number

    static void OnSessionTime(int hour);           // "Session:Hour:" + hour as two digits
    static void OnSessionStart(int sessionNum);    // "Session:Start:" + sessionNum as two digits
    static void OnSessionLevel(int sessionNum);    // "Session:Level:" + sessionNum as two digits
};

}  // namespace blockfall
