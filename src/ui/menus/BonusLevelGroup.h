#pragma once
// The "Bonus level" badge shown for a moment at the start of a bonus level.
#include "src/ui/framework/UiElement.h"

namespace blockfall {

class BonusLevelGroup : public UiElement {};

}  // namespace blockfall
