#pragma once
// The island's own UI manager, with its own canvas over the game's: the island menu, the
// decorations panel, the buy box and the overlays of prize and build markers over the 3D island.
// While the island is open it takes the back key ("IdleHandleBackButtonPress").
#include <string>

#include "src/ui/framework/UiManagerBase.h"

namespace blockfall {

class IdleUiManager : public UiManagerBase {
public:
    static inline IdleUiManager* instance = nullptr;

    ~IdleUiManager() override;

    void ShowBuyMessageBox(const std::string& unitId);
    void HideBuyMessageBox();
    void ShowBottomPanel();
    void HideBottomPanel();
    void AddPrizeIndicatorToOverlay(const std::string& unitId);
    void AddBuildIndicatorToOverlay(const std::string& unitId);
    void StopBuildIndicator(const std::string& unitId);
    // The buy box is up.
    bool IsAnyMenuPresent() const;

protected:
    void Awake() override;
    void Init() override;

private:
    void OnIdleInit();
    void OnIdleClosed();
};

}  // namespace blockfall
