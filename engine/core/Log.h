#pragma once
// Engine log: four levels, formatted to standard error, plus pluggable sinks (tests capture lines).
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error, Exception };

std::string_view LogLevelName(LogLevel level);

struct LogEntry {
    LogLevel level;
    std::string message;
    std::string context;  // object or module the line is about; may be empty
};

class Log {
public:
    using Sink = std::function<void(const LogEntry&)>;

    static void Info(std::string_view message, std::string_view context = {});
    static void Warning(std::string_view message, std::string_view context = {});
    static void Error(std::string_view message, std::string_view context = {});
    // An exception caught at a boundary (listener, loading step, SDK callback): logged, never rethrown.
    static void Exception(std::string_view message, std::string_view context = {});
    static void Write(LogLevel level, std::string_view message, std::string_view context = {});

    // Sinks receive every line; the returned id removes the sink again.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);
    // Standard error printing; off in tests that only want captures, off for --quiet.
    static void SetStderrEnabled(bool enabled);
    static void SetMinimumStderrLevel(LogLevel level);
};

// Collects log lines while alive; used by tests to assert exact messages.
class LogCapture {
public:
    explicit LogCapture(bool silenceStderr = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> Entries() const;
    std::vector<std::string> Messages(LogLevel level) const;
    bool Contains(LogLevel level, std::string_view message) const;
    int Count(LogLevel level, std::string_view message) const;
    void Clear();

private:
    mutable std::mutex mutex;
    std::vector<LogEntry> entries;
    int sinkId;
    bool restoreStderr;
};

}  // namespace engine
