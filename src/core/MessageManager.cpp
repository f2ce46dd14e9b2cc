/*
 * Keeps one table of callbacks per answer type and calls the matching one when a query is asked.
 * Listen picks the table from the provider's return type and Store fills it. Each Ask method
 * searches only its own table, so one query name can exist once per type. A plain Ask without a
 * provider logs an error, while the IfAnswered pair quietly returns the caller's fallback.
 */
#include "src/core/MessageManager.h"

#include "engine/core/Log.h"
#include "src/core/Singleton.h"

namespace blockfall {
namespace {

std::string Quoted(std::string_view query) {
    std::string quoted;
    quoted.reserve(query.size() + 2);
    quoted.append(1, '"').append(query).append(1, '"');
    return quoted;
}

void ReportMissing(const char* kind, std::string_view query) {
    engine::Log::Error(std::string("No listeners for ") + kind + " query " + Quoted(query));
}

}  // namespace

MessageManager::~MessageManager() { Singleton::ClearInstance(this); }

void MessageManager::Awake() {
    Singleton::SetInstance(this);
    // Drops providers registered before this point, so Listen has to come after Awake.
    voidListeners.clear();
    boolListeners.clear();
    intListeners.clear();
    sceneObjectListeners.clear();
}

template <class R>
void MessageManager::Store(Table<R>& table, const std::string& query, std::function<R()> provider) {
    // The first provider keeps the query; a later one is reported and discarded.
    if (table.contains(query)) {
        engine::Log::Error("There is already a listener for query " + Quoted(query));
        return;
    }
    table.emplace(query, std::move(provider));
}

// Listen is defined in the header but Store's body is here, so other files link against these four
// instantiations. A further answer type needs its own line.
template void MessageManager::Store<void>(Table<void>&, const std::string&, std::function<void()>);
template void MessageManager::Store<bool>(Table<bool>&, const std::string&, std::function<bool()>);
template void MessageManager::Store<int>(Table<int>&, const std::string&, std::function<int()>);
template void MessageManager::Store<engine::SceneObject*>(Table<engine::SceneObject*>&, const std::string&,
                                                          std::function<engine::SceneObject*()>);

void MessageManager::AskVoid(std::string_view query) {
    auto it = voidListeners.find(query);
    if (it == voidListeners.end()) return ReportMissing("void", query);
    it->second();
}

bool MessageManager::AskBool(std::string_view query) {
    auto it = boolListeners.find(query);
    if (it == boolListeners.end()) {
        ReportMissing("bool", query);
        // A caller can't tell this false from a provider's real one; only the log shows the
        // difference.
        return false;
    }
    return it->second();
}

int MessageManager::AskInt(std::string_view query) {
    auto it = intListeners.find(query);
    if (it == intListeners.end()) {
        ReportMissing("int", query);
        return 0;
    }
    return it->second();
}

bool MessageManager::AskBoolIfAnswered(std::string_view query, bool fallback) const {
    auto it = boolListeners.find(query);
    return it == boolListeners.end() ? fallback : it->second();
}

int MessageManager::AskIntIfAnswered(std::string_view query, int fallback) const {
    auto it = intListeners.find(query);
    return it == intListeners.end() ? fallback : it->second();
}

engine::SceneObject* MessageManager::AskSceneObject(std::string_view query) {
    auto it = sceneObjectListeners.find(query);
    if (it == sceneObjectListeners.end()) {
        ReportMissing("SceneObject", query);
        return nullptr;
    }
    return it->second();
}

}  // namespace blockfall
