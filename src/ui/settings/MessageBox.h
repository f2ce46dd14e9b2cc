#pragma once
// A short notice in a box ("Box/Text"), closed by its button or the back key.
#include <string>

#include "src/ui/framework/UiElement.h"

namespace blockfall {

class MessageBox : public UiElement {
public:
    // Writes the notice; the UI manager's "ShowMessage" shows the box and calls this.
    void ShowMessage(const std::string& text);
    // Hides the box through the main UI manager (animated, no fade).
    void Hide();
    bool HandleBackButton() override;

    std::string GetMessage() const;
};

}  // namespace blockfall
