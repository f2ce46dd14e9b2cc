#pragma once
#include "engine/scene/Scene.h"

namespace blockfall {

// The connectivity overlay: "NoInternetOverlay" with its own canvas over every screen (below the
// scene transition's), whose "Elements" cover the screen and take its touches while shown.
void BuildNoInternetOverlay(engine::Scene& scene);

}  // namespace blockfall
