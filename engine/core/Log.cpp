/*
 * Builds a log entry once, prints it to standard error when the switch and minimum level allow,
 * then hands it to the registered sinks. The level-named methods funnel into Write, and one
 * mutex-guarded state holds the sinks, the id counter and the stderr settings. LogCapture is a
 * sink with a lifetime: its constructor registers a callback that appends to its own list, its
 * destructor removes it, and the queries read that list under a second mutex.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <cstdio>

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    std::vector<std::pair<int, Log::Sink>> sinks;
    int nextId = 1;
    bool stderrEnabled = true;
    LogLevel minimumStderrLevel = LogLevel::Info;
};

// Built on first use, so code that logs during static initialisation still finds a constructed
// state.
LogState& State() {
    static LogState state;
    return state;
}

}  // namespace

// Write prints the result with %s through data(), so each case must return a null-terminated
// literal.
std::string_view LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
        case LogLevel::Exception: return "exception";
    }
    return "info";
}

void Log::Info(std::string_view message, std::string_view context) { Write(LogLevel::Info, message, context); }
void Log::Warning(std::string_view message, std::string_view context) { Write(LogLevel::Warning, message, context); }
void Log::Error(std::string_view message, std::string_view context) { Write(LogLevel::Error, message, context); }
void Log::Exception(std::string_view message, std::string_view context) {
    Write(LogLevel::Exception, message, context);
}

void Log::Write(LogLevel level, std::string_view message, std::string_view context) {
    LogEntry entry{level, std::string(message), std::string(context)};
    std::vector<Sink> sinks;
    bool toStderr = false;
    {
        LogState& state = State();
        std::lock_guard lock(state.mutex);
        // Sinks are copied under the lock and called after its release: the mutex is not
        // recursive, so a sink that logs or adds a sink would otherwise deadlock.
        for (auto& [id, sink] : state.sinks) sinks.push_back(sink);
        // Relies on LogLevel being declared in rising severity. The minimum applies to stderr
        // alone; sinks get lower levels too.
        toStderr = state.stderrEnabled && level >= state.minimumStderrLevel;
    }
    if (toStderr) {
        if (entry.context.empty())
            std::fprintf(stderr, "[%s] %s\n", LogLevelName(level).data(), entry.message.c_str());
        else
            std::fprintf(stderr, "[%s] %s (%s)\n", LogLevelName(level).data(), entry.message.c_str(),
                         entry.context.c_str());
    }
    for (auto& sink : sinks) sink(entry);
}

int Log::AddSink(Sink sink) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    int id = state.nextId++;
    state.sinks.emplace_back(id, std::move(sink));
    return id;
}

void Log::RemoveSink(int id) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    // Matching by id rather than position keeps the other ids good after a removal; an unknown id
    // removes nothing.
    std::erase_if(state.sinks, [id](const auto& entry) { return entry.first == id; });
}

void Log::SetStderrEnabled(bool enabled) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.stderrEnabled = enabled;
}

void Log::SetMinimumStderrLevel(LogLevel level) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.minimumStderrLevel = level;
}

LogCapture::LogCapture(bool silenceStderr) : restoreStderr(silenceStderr) {
    if (silenceStderr) Log::SetStderrEnabled(false);
    sinkId = Log::AddSink([this](const LogEntry& entry) {
        // Write calls sinks without holding the log's mutex, so threads logging at once can arrive
        // here together.
        std::lock_guard lock(mutex);
        entries.push_back(entry);
    });
}

LogCapture::~LogCapture() {
    Log::RemoveSink(sinkId);
    if (restoreStderr) Log::SetStderrEnabled(true);
}

std::vector<LogEntry> LogCapture::Entries() const {
    std::lock_guard lock(mutex);
    return entries;
}

std::vector<std::string> LogCapture::Messages(LogLevel level) const {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    for (const auto& entry : entries)
        if (entry.level == level) out.push_back(entry.message);
    return out;
}

// Takes no lock itself, because Count locks the same non-recursive mutex.
bool LogCapture::Contains(LogLevel level, std::string_view message) const { return Count(level, message) > 0; }

int LogCapture::Count(LogLevel level, std::string_view message) const {
    std::lock_guard lock(mutex);
    return static_cast<int>(std::count_if(entries.begin(), entries.end(), [&](const LogEntry& entry) {
        return entry.level == level && entry.message == message;
    }));
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex);
    entries.clear();
}

}  // namespace engine
