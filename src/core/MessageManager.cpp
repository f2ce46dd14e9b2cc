#include "src/core/MessageManager.h"

#include "engine/core/Log.h"
#include "src/core/Singleton.h"

namespace blockfall {
namespace {

std::string Quoted(const std::string& query) { return "\"" + query + "\""; }

void ReportMissing(const char* kind, const std::string& query) {
    engine::Log::Error(std::string("No listeners for ") + kind + " query " + Quoted(query));
}

}  // namespace

MessageManager::~MessageManager() { Singleton::ClearInstance(this); }

void MessageManager::Awake() {
    Singleton::SetInstance(this);
    voidListeners.clear();
    boolListeners.clear();
    intListeners.clear();
    sceneObjectListeners.clear();
}

template <class R>
void MessageManager::Store(std::unordered_map<std::string, std::function<R()>>& table, const std::string& query,
                           std::function<R()> provider) {
    if (table.contains(query)) {
        engine::Log::Error("There is already a listener for query " + Quoted(query));
        return;
    }
    table.emplace(query, std::move(provider));
}

template void MessageManager::Store<void>(std::unordered_map<std::string, std::function<void()>>&, const std::string&,
                                          std::function<void()>);
template void MessageManager::Store<bool>(std::unordered_map<std::string, std::function<bool()>>&, const std::string&,
                                          std::function<bool()>);
template void MessageManager::Store<int>(std::unordered_map<std::string, std::function<int()>>&, const std::string&,
                                         std::function<int()>);
template void MessageManager::Store<engine::SceneObject*>(
    std::unordered_map<std::string, std::function<engine::SceneObject*()>>&, const std::string&,
    std::function<engine::SceneObject*()>);

void MessageManager::AskVoid(const std::string& query) {
    auto it = voidListeners.find(query);
    if (it == voidListeners.end()) return ReportMissing("void", query);
    it->second();
}

bool MessageManager::AskBool(const std::string& query) {
    auto it = boolListeners.find(query);
    if (it == boolListeners.end()) {
        ReportMissing("bool", query);
        return false;
    }
    return it->second();
}

int MessageManager::AskInt(const std::string& query) {
    auto it = intListeners.find(query);
    if (it == intListeners.end()) {
        ReportMissing("int", query);
        return 0;
    }
    return it->second();
}

bool MessageManager::AskBoolIfAnswered(const std::string& query, bool fallback) const {
    auto it = boolListeners.find(query);
    return it == boolListeners.end() ? fallback : it->second();
}

int MessageManager::AskIntIfAnswered(const std::string& query, int fallback) const {
    auto it = intListeners.find(query);
    return it == intListeners.end() ? fallback : it->second();
}

engine::SceneObject* MessageManager::AskSceneObject(const std::string& query) {
    auto it = sceneObjectListeners.find(query);
    if (it == sceneObjectListeners.end()) {
        ReportMissing("SceneObject", query);
        return nullptr;
    }
    return it->second();
}

}  // namespace blockfall
