#include "src/core/ReusableObject.h"

namespace blockfall {

// Out of line so the class's virtual table lives in one translation unit.
ReusableObject::~ReusableObject() = default;

}  // namespace blockfall
