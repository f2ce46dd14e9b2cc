#pragma once
// The log lines the console window shows: every engine log line from the moment it is made, the
// oldest dropped past a cap. Lines may arrive from any thread (the save writer logs too).
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"

namespace blockfall {

class LogHistory {
public:
    struct Line {
        uint64_t id;  // counts up from 1; stays with the line while older ones are dropped
        engine::LogLevel level;
        std::string message;
        std::string context;
    };
    // What the console shows: the levels ticked, and lines containing `text` (any case).
    struct Filter {
        bool info = true, warning = true, error = true;  // error covers exceptions
        std::string text;
    };
    static constexpr size_t DEFAULT_CAPACITY = 2000;  // lines

    // Starts listening to the engine log.
    explicit LogHistory(size_t capacity = DEFAULT_CAPACITY);
    ~LogHistory();
    LogHistory(const LogHistory&) = delete;
    LogHistory& operator=(const LogHistory&) = delete;

    void Add(const engine::LogEntry& entry);
    void Clear();
    // The kept lines passing `filter`, oldest first.
    std::vector<Line> Lines(const Filter& filter) const;
    // Counts of kept lines by level: info, warning, error (with exceptions).
    struct Counts {
        int info = 0, warning = 0, error = 0;
    };
    Counts CountByLevel() const;

    static bool Matches(const Line& line, const Filter& filter);
    // A line as copied to the clipboard: "[warning] Context: message".
    static std::string Format(const Line& line);
    // The lines, one per row, for the clipboard.
    static std::string FormatAll(const std::vector<Line>& lines);

private:
    mutable std::mutex mutex;
    std::deque<Line> lines;
    size_t capacity;
    uint64_t nextId = 1;
    int sinkId = 0;
};

}  // namespace blockfall
