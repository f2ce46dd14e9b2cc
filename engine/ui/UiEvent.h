#pragma once
// A list of callbacks added at run time. Invoking walks a copy, so a callback may add or remove
// callbacks (its own included); one removed during the walk is not called afterwards.
#include <algorithm>
#include <functional>
#include <vector>

namespace engine {

template <class... Args>
class UiEvent {
public:
    using Callback = std::function<void(Args...)>;

    // Adds a callback; the answer removes it again through Remove.
    int Add(Callback callback) {
        entries.push_back({++lastId, std::move(callback)});
        return lastId;
    }
    void Remove(int id) {
        std::erase_if(entries, [id](const Entry& entry) { return entry.id == id; });
    }
    void Clear() { entries.clear(); }
    bool IsEmpty() const { return entries.empty(); }
    size_t Count() const { return entries.size(); }

    void Invoke(Args... args) {
        const std::vector<Entry> snapshot = entries;
        for (const Entry& entry : snapshot) {
            const bool present =
                std::any_of(entries.begin(), entries.end(), [&](const Entry& live) { return live.id == entry.id; });
            if (present && entry.callback) entry.callback(args...);
        }
    }

private:
    struct Entry {
        int id;
        Callback callback;
    };
    std::vector<Entry> entries;
    int lastId = 0;
};

}  // namespace engine
