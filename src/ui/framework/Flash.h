#pragma once
// The full-screen white flash shown at a win.
#include "src/ui/framework/UiElement.h"

namespace blockfall {

class Flash : public UiElement {};

}  // namespace blockfall
