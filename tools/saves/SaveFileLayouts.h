#pragma once
// The field layout of every save file the game writes, read through the modules' own readers so the
// dump always matches the game. A module with a save file adds one line to the table.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "src/persistence/GameSave.h"

namespace blockfall::tools {

// The file's fields by name, read from `save` in file order; nullopt when the file is unknown.
// `fileName` is the file's own name; a backup ("progress.bin1") reads as its original.
std::optional<nlohmann::ordered_json> ReadSaveFields(const std::string& fileName, GameSave& save);

}  // namespace blockfall::tools
