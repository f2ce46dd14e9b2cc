#pragma once
// Small helpers on arrays and lists.
#include <iterator>
#include <string>
#include <utility>

#include "engine/core/Log.h"

namespace blockfall {

class KCollection {
public:
    // Exchanges entries i and j; an index outside the list logs an error and changes nothing.
    template <class List>
    static void Swap(List& list, int i, int j) {
        const auto count = static_cast<int>(std::size(list));
        if (i < 0 || j < 0 || i >= count || j >= count) {
            engine::Log::Error("KCollection::Swap: index " + std::to_string(i < 0 || i >= count ? i : j) +
                               " is outside a list of " + std::to_string(count));
            return;
        }
        using std::swap;
        swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
    }
};

}  // namespace blockfall
