#pragma once
// The lines typed into the console, browsed with the up and down keys as in a shell: up walks to
// older lines, down back to newer ones and finally to an empty line.
#include <string>
#include <vector>

namespace blockfall {

class CommandHistory {
public:
    static constexpr size_t CAPACITY = 100;  // lines kept

    // Remembers a line run; blank lines and a repeat of the last line are not kept twice.
    void Add(const std::string& line);
    // The line one older than the one shown (the newest at first); the oldest stays put.
    std::string Previous();
    // The line one newer; past the newest, an empty line.
    std::string Next();
    const std::vector<std::string>& Lines() const { return lines; }

private:
    std::vector<std::string> lines;  // oldest first
    size_t position = 0;             // lines.size() while no line is shown
};

}  // namespace blockfall
