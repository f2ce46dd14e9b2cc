/*
 * Keeps a bounded list of lines and a browsing position that Previous and Next move through it.
 */
#include "src/devtools/CommandHistory.h"

#include <algorithm>
#include <cctype>

namespace blockfall {

void CommandHistory::Add(const std::string& line) {
    const bool blank = std::all_of(line.begin(), line.end(), [](unsigned char c) { return std::isspace(c); });
    if (!blank && (lines.empty() || lines.back() != line)) {
        lines.push_back(line);
        if (lines.size() > CAPACITY) lines.erase(lines.begin());
    }
    // Each Add, even of a blank line, ends browsing, so the next Previous returns the newest line.
    position = lines.size();
}

std::string CommandHistory::Previous() {
    if (lines.empty()) return {};
    if (position > 0) --position;
    return lines[position];
}

std::string CommandHistory::Next() {
    if (position < lines.size()) ++position;
    return position < lines.size() ? lines[position] : std::string();
}

}  // namespace blockfall
