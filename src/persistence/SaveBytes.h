#pragma once
// The bytes of one save file, as written and read whole.
#include <vector>

namespace blockfall {

using SaveBytes = std::vector<unsigned char>;

}  // namespace blockfall
