/*
 * Collects log entries through a sink into a capped queue and hands out filtered copies. One mutex
 * guards the queue and the id counter; because readers get copies, they can filter and format
 * further without holding it.
 */
#include "src/devtools/LogHistory.h"

#include <algorithm>
#include <cctype>

namespace blockfall {
namespace {

bool ContainsIgnoringCase(std::string_view haystack, std::string_view needle) {
    if (needle.empty()) return true;
    // std::tolower is undefined for negative values, which a plain char can hold for bytes above
    // 127.
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(),
                       [&](char a, char b) { return lower(a) == lower(b); }) != haystack.end();
}

}  // namespace

// A capacity of 0 is raised to 1, so the newest line is always kept. The sink holds `this`, so the
// object must stay at its address.
LogHistory::LogHistory(size_t capacity) : capacity(std::max<size_t>(capacity, 1)) {
    sinkId = engine::Log::AddSink([this](const engine::LogEntry& entry) { Add(entry); });
}

LogHistory::~LogHistory() {
    // Without this the log would go on calling a destroyed object.
    engine::Log::RemoveSink(sinkId);
}

void LogHistory::Add(const engine::LogEntry& entry) {
    std::lock_guard lock(mutex);
    // With capacity 3, a fourth line pushes out id 1 and leaves 2, 3 and 4.
    lines.push_back({nextId++, entry.level, entry.message, entry.context});
    while (lines.size() > capacity) lines.pop_front();
}

// `nextId` runs on, so an id is not reused after clearing.
void LogHistory::Clear() {
    std::lock_guard lock(mutex);
    lines.clear();
}

bool LogHistory::Matches(const Line& line, const Filter& filter) {
    switch (line.level) {
        case engine::LogLevel::Info:
            if (!filter.info) return false;
            break;
        case engine::LogLevel::Warning:
            if (!filter.warning) return false;
            break;
        case engine::LogLevel::Error:
        case engine::LogLevel::Exception:
            if (!filter.error) return false;
            break;
    }
    // An empty filter text matches every line that passed the level check.
    return ContainsIgnoringCase(line.message, filter.text) || ContainsIgnoringCase(line.context, filter.text);
}

std::vector<LogHistory::Line> LogHistory::Lines(const Filter& filter) const {
    std::lock_guard lock(mutex);
    std::vector<Line> out;
    for (const Line& line : lines)
        if (Matches(line, filter)) out.push_back(line);
    return out;
}

// Counts all kept lines, whatever the console's filter hides.
LogHistory::Counts LogHistory::CountByLevel() const {
    std::lock_guard lock(mutex);
    Counts counts;
    for (const Line& line : lines) {
        if (line.level == engine::LogLevel::Info)
            ++counts.info;
        else if (line.level == engine::LogLevel::Warning)
            ++counts.warning;
        else
            ++counts.error;
    }
    return counts;
}

std::string LogHistory::Format(const Line& line) {
    std::string text = "[" + std::string(engine::LogLevelName(line.level)) + "] ";
    if (!line.context.empty()) text += line.context + ": ";
    return text + line.message;
}

std::string LogHistory::FormatAll(const std::vector<Line>& lines) {
    std::string text;
    for (const Line& line : lines) text += Format(line) + "\n";
    return text;
}

}  // namespace blockfall
