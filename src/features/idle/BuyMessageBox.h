#pragma once
// The buy box of a building: its name, its picture, what it pays and its price on the buy
// button, which works only while the balance pays for it.
#include <string>

#include "src/ui/framework/UiElement.h"

namespace blockfall {

class BuyMessageBox : public UiElement {
public:
    std::string unitId;

    // Fills the box for `unitId`.
    void Fill();
    void OnHide() override;
    bool HandleBackButton() override;

    void OnBuyButtonPressed();
    void OnBackgroundPressed();
    void OnCloseClicked();
    bool IsBuyButtonInteractable() const;
};

}  // namespace blockfall
