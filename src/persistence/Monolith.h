#pragma once
// The cloud copy's one saved game, "monolith.bin": every save file packed together. Layout, in the
// encodings of the save files: the string "MONOLITH", an int32 format version (1), an int32 count
// N, then N entries of a string file name, an int32 byte length L and L bytes (the file's complete
// contents). Entries are in the order the files first joined the cloud copy.
//
// Unpacking is all or nothing: a wrong header or version, a count or length the bytes cannot
// hold, a cut entry, a bad name or bytes left over reject the whole monolith, so a damaged cloud
// copy is never half applied.
#include <optional>
#include <string>
#include <vector>

#include "src/persistence/SaveBytes.h"

namespace blockfall {

class Monolith {
public:
    static constexpr const char* FILE_NAME = "monolith.bin";
    static constexpr const char* HEADER = "MONOLITH";
    static constexpr int VERSION = 1;

    struct Entry {
        std::string name;
        SaveBytes data;
    };
    using Entries = std::vector<Entry>;

    static SaveBytes Pack(const Entries& entries);
    // The entries of a sound monolith (none for empty bytes); nullopt with `error` saying what is wrong.
    static std::optional<Entries> Unpack(const SaveBytes& bytes, std::string& error);
};

}  // namespace blockfall
