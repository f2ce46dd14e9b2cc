/*
 * Runs the review as a routine started with the component, one step after another, and then
 * destroys the scene object that carries it.
 */
#include "src/services/social/InAppReviewFlow.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "sdk/review/InAppReview.h"

namespace blockfall {

void InAppReviewFlow::Start() { StartRoutine(Run()); }

engine::Routine InAppReviewFlow::Run() {
    for (int i = 0; i < FRAMES_BEFORE_REQUEST; ++i) co_await engine::NextFrame{};
    sdk::InAppReview::ReviewInfo info;
    std::string error = sdk::InAppReview::RequestReviewFlow(info);
    if (error.empty()) {
        // Reuses the error variable, so the single check below reports whichever step failed; the
        // launch is skipped when the request gave no information.
        error = sdk::InAppReview::LaunchReviewFlow(info);
        if (error.empty()) co_await engine::NextFrame{};
    }
    if (!error.empty()) engine::Log::Error(ERROR_PREFIX + error);
    // The object goes in every case, so a failed review leaves nothing behind.
    GetWorld().Destroy(&GetSceneObject());
}

}  // namespace blockfall
