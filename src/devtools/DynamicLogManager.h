#pragma once
// Live read-outs on the screen: each log is a function whose text is shown, refreshed at the end of
// every frame, one label per line from the top of the safe area.
//
//   int id = KInternal::DynamicLogManager::instance->AddLog([&] { return "speed " + std::to_string(v); });
//   ...; KInternal::DynamicLogManager::instance->RemoveLog(id);
//
// A log keeps the id it was given however many logs are removed before it.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace engine {
class Text;
}

namespace blockfall::KInternal {

class DynamicLogManager : public engine::Component {
public:
    static inline DynamicLogManager* instance = nullptr;
    using TextProducer = std::function<std::string()>;
    static constexpr float LINE_HEIGHT = 36.0f;  // canvas units
    static constexpr float FONT_SIZE = 28.0f;    // canvas units
    static constexpr int SORTING_ORDER = 950;    // over the screens, under the scene transition overlay

    ~DynamicLogManager() override;

    // Shows `log`'s text from now on; answers the log's id. An empty producer is refused with -1.
    int AddLog(TextProducer log, engine::Color color = engine::Color(1.0f));
    // Removes the log and its label; unknown ids are ignored.
    void RemoveLog(int id);
    // Recolours the log's label; unknown ids are ignored.
    void SetColor(int id, engine::Color color);
    int LogCount() const { return static_cast<int>(logs.size()); }
    // The label showing the log; null for unknown ids.
    engine::Text* GetLabel(int id) const;

protected:
    void Awake() override;
    void OnEnable() override;

private:
    struct Entry {
        int id;
        TextProducer producer;
        engine::Handle<engine::Text> label;
    };
    engine::Text* MakeLabel();
    void Arrange();
    void Refresh();
    engine::Routine RefreshEveryFrame();

    std::vector<Entry> logs;
    engine::SceneObject* logsParent = nullptr;  // "DynamicLogCanvas/Logs"
    engine::Text* textTemplate = nullptr;       // its first child, used by the first log
    bool templateInUse = false;
    int nextId = 0;
};

}  // namespace blockfall::KInternal
