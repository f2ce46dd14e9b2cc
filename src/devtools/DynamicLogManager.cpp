/*
 * Shows a column of text labels whose contents come from functions called again at the end of each
 * frame. Awake finds or builds the canvas and keeps its first label as a template, AddLog pairs a
 * function with a label, and Arrange places the rows after each change. A routine started on
 * activation drives Refresh. The order of `logs` is the order on the screen, while ids only
 * identify entries.
 */
#include "src/devtools/DynamicLogManager.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "src/core/Singleton.h"
#include "src/devtools/SafeAreaIndicator.h"

namespace blockfall::KInternal {

DynamicLogManager::~DynamicLogManager() {
    Singleton::ClearInstance(this);
}

void DynamicLogManager::Awake() {
    Singleton::SetInstance(this);
    engine::World& world = GetWorld();
    engine::SceneObject& self = GetSceneObject();
    // An existing hierarchy of this name is used as it is, and its first child supplies the look
    // of all labels.
    if (!self.Find("DynamicLogCanvas/Logs")) {
        engine::SceneObject& canvas = world.CreateObject("DynamicLogCanvas", &self);
        canvas.AddComponent<engine::Canvas>()->sortingOrder = SORTING_ORDER;
        engine::SceneObject& logsObject = world.CreateObject("Logs", &canvas);
        logsObject.AddComponent<engine::RectTransform>()->Stretch();
        logsObject.AddComponent<SafeAreaIndicator>();
        engine::SceneObject& label = world.CreateObject("Text", &logsObject);
        label.AddComponent<engine::RectTransform>();
        engine::Text* text = label.AddComponent<engine::Text>();
        text->fontSize = FONT_SIZE;
        text->alignment = engine::TextAnchor::MIDDLE_LEFT;
        text->wrap = false;
        text->raycastTarget = false;
    }
    logsParent = self.Find("DynamicLogCanvas/Logs");
    if (logsParent && !logsParent->Children().empty())
        textTemplate = logsParent->Children().front()->GetComponent<engine::Text>();
    if (logsParent) logsParent->SetActive(false);  // shown with the first log
    if (textTemplate) textTemplate->GetSceneObject().SetActive(false);
}

void DynamicLogManager::OnEnable() {
    // Deactivating the manager stops its routine: each activation starts the refresh again.
    StartRoutine(RefreshEveryFrame());
}

// The first log takes the template itself; further ones get new labels with its settings. Colour
// and position are left to AddLog and Arrange.
engine::Text* DynamicLogManager::MakeLabel() {
    if (!logsParent || !textTemplate) return nullptr;
    if (!templateInUse) {
        templateInUse = true;
        textTemplate->GetSceneObject().SetActive(true);
        return textTemplate;
    }
    engine::SceneObject& copy = GetWorld().CreateObject("Text", logsParent);
    copy.AddComponent<engine::RectTransform>();
    engine::Text* text = copy.AddComponent<engine::Text>();
    text->fontSize = textTemplate->fontSize;
    text->alignment = textTemplate->alignment;
    text->wrap = textTemplate->wrap;
    text->font = textTemplate->font;
    text->raycastTarget = false;
    return text;
}

int DynamicLogManager::AddLog(TextProducer log, engine::Color color) {
    if (!log) {
        engine::Log::Error("DynamicLogManager: a log needs a function giving its text", GetName());
        return -1;
    }
    engine::Text* label = MakeLabel();
    if (!label) {
        engine::Log::Error("DynamicLogManager: no \"DynamicLogCanvas/Logs\" to show logs in", GetName());
        return -1;
    }
    label->color = color;
    if (logs.empty()) logsParent->SetActive(true);
    // Ids count up from 0 and are not reused after a removal. A refused log uses none up.
    logs.push_back({nextId, std::move(log), label});
    Arrange();
    return nextId++;
}

void DynamicLogManager::RemoveLog(int id) {
    const auto found = std::find_if(logs.begin(), logs.end(), [id](const Entry& e) { return e.id == id; });
    if (found == logs.end()) return;
    if (engine::Text* label = found->label.Get()) {
        // The template must outlive its log because MakeLabel still reads it. After logs 0, 1 and
        // 2, removing 0 frees it, and the next log gets id 3 with the template as its label in the
        // third row.
        if (label == textTemplate) {
            // Kept hidden for the next log: later labels are copies of it.
            templateInUse = false;
            label->GetSceneObject().SetActive(false);
        } else {
            GetWorld().Destroy(&label->GetSceneObject());
        }
    }
    logs.erase(found);
    Arrange();
}

void DynamicLogManager::SetColor(int id, engine::Color color) {
    if (engine::Text* label = GetLabel(id)) label->color = color;
}

engine::Text* DynamicLogManager::GetLabel(int id) const {
    for (const Entry& entry : logs)
        if (entry.id == id) return entry.label.Get();
    return nullptr;
}

void DynamicLogManager::Arrange() {
    for (size_t i = 0; i < logs.size(); ++i) {
        engine::Text* label = logs[i].label.Get();
        // A label destroyed elsewhere leaves its row blank, as the log still counts in `i`.
        if (!label) continue;
        if (engine::RectTransform* rect = label->GetComponent<engine::RectTransform>()) {
            // Full width rows from the top, in the order the logs were added.
            rect->anchorMin = engine::Vec2(0.0f, 1.0f);
            rect->anchorMax = engine::Vec2(1.0f, 1.0f);
            rect->pivot = engine::Vec2(0.5f, 1.0f);
            // Each row sits 36 units below the one before: the third, with i = 2, is at -72.
            rect->anchoredPosition = engine::Vec2(0.0f, -LINE_HEIGHT * static_cast<float>(i));
            // With anchors stretched across the parent, -16 makes the row 16 units narrower than
            // it, 8 on each side.
            rect->sizeDelta = engine::Vec2(-16.0f, LINE_HEIGHT);
        }
    }
}

void DynamicLogManager::Refresh() {
    // By id: a producer may add or remove logs while they are refreshed.
    std::vector<int> ids;
    for (const Entry& entry : logs) ids.push_back(entry.id);
    for (int id : ids) {
        // Looked up afresh each time, since an earlier producer may have removed this log or moved
        // the entries in the vector.
        const auto found = std::find_if(logs.begin(), logs.end(), [id](const Entry& e) { return e.id == id; });
        if (found == logs.end()) continue;
        // Both are copied because the producer may change `logs` while it runs, which would leave
        // `found` dangling and could destroy the function being called.
        const TextProducer producer = found->producer;
        const engine::Handle<engine::Text> label = found->label;
        std::string text;
        try {
            text = producer();
        } catch (const std::exception& e) {
            // The error becomes the log's text, so one failing producer stops neither the other
            // logs nor the routine.
            text = std::string("(failed: ") + e.what() + ")";
        }
        // The producer may have removed its own log, and the label with it.
        if (label) label->text = text;
    }
}

engine::Routine DynamicLogManager::RefreshEveryFrame() {
    while (true) {
        // Waiting comes first, so a new log's text appears at the end of a frame, after that
        // frame's updates.
        co_await engine::EndOfFrame{};
        Refresh();
    }
}

}  // namespace blockfall::KInternal
