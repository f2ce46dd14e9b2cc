// blockfall-saves dump [--data-dir DIR | FILE]: prints every save file, decoded with its field
// names, as one JSON object per line; a cloud copy's monolith.bin is unpacked and each file in it
// decoded. Reads only; never changes a file.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/files/Files.h"
#include "src/persistence/GameSave.h"
#include "src/persistence/Monolith.h"
#include "tools/saves/SaveFileLayouts.h"

namespace {

namespace fs = std::filesystem;
using blockfall::GameSave;
using nlohmann::ordered_json;

constexpr const char* USAGE =
    "Usage: blockfall-saves dump [--data-dir DIR | FILE]\n"
    "  Prints each save file of DIR/Saves (default: the game's persistent data folder), or FILE alone,\n"
    "  as one JSON line: {\"file\":NAME,\"version\":V,\"fields\":{...}}, with \"error\" for a file\n"
    "  that cannot be read in full. FILE may be a cloud copy's monolith.bin: a line for the monolith\n"
    "  ({\"file\":\"monolith.bin\",\"files\":N}), then one for each file in it, with \"in\":\"monolith.bin\".\n"
    "  Exit status 1 when any file had an error.\n";

// Two lowercase digits per byte, high half first and no separators, so 0x4F becomes "4f". The loop
// variable is unsigned so that a byte from 0x80 up still gives an index of 0..15 after the shift.
std::string Hex(const blockfall::SaveBytes& bytes) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : bytes) {
        text += DIGITS[byte >> 4];
        text += DIGITS[byte & 0x0F];
    }
    return text;
}

// One file's bytes as a JSON object; `failed` is set when the file could not be read in full.
ordered_json DescribeBytes(const std::string& name, const blockfall::SaveBytes& bytes, bool& failed,
                           const std::string& container = "") {
    ordered_json line;
    line["file"] = name;
    if (!container.empty()) line["in"] = container;
    if (bytes.empty()) {
        line["error"] = "the file is 0 bytes";
        failed = true;
        return line;
    }
    // The reads come before the checks further down: the leftover bytes and the read errors
    // describe the state that ReadSaveFields leaves in `save`.
    GameSave save(bytes, name);
    line["version"] = save.GetVersion();
    std::optional<ordered_json> fields = blockfall::tools::ReadSaveFields(name, save);
    if (!fields) {
        // Without a layout the raw data goes out as hex, so the line still shows what the file
        // holds.
        line["bytes"] = Hex(save.GetData());
        line["error"] = "no known layout for this file";
        failed = true;
        return line;
    }
    line["fields"] = *fields;
    // Leftover bytes are reported but are no error: a file with them and no read errors leaves
    // `failed` as it was.
    if (save.RemainingBytes() > 0) line["trailingBytes"] = save.RemainingBytes();
    if (!save.GetReadErrors().empty()) {
        std::string errors;
        // Errors join into one string, "a" and "b" giving "a; b"; the fields stay in the line
        // beside it.
        for (const std::string& error : save.GetReadErrors()) errors += (errors.empty() ? "" : "; ") + error;
        line["error"] = errors;
        failed = true;
    }
    return line;
}

// The lines of one file: a save file's one, or a monolith's and then one per file packed in it.
std::vector<ordered_json> Describe(const fs::path& file, bool& failed) {
    // The bare file name picks both the layout and the monolith case, so a monolith under another
    // name is treated as a single save file.
    const std::string name = file.filename().string();
    std::optional<std::string> contents = engine::ReadFile(file);
    // A directory given as FILE passes the existence check in main and is turned away here.
    if (!contents || fs::is_directory(file)) {
        failed = true;
        return {ordered_json{{"file", name}, {"error", "cannot be read"}}};
    }
    const blockfall::SaveBytes bytes(contents->begin(), contents->end());
    if (name != blockfall::Monolith::FILE_NAME) return {DescribeBytes(name, bytes, failed)};
    std::string error;
    const std::optional<blockfall::Monolith::Entries> entries = blockfall::Monolith::Unpack(bytes, error);
    if (!entries) {
        failed = true;
        return {ordered_json{{"file", name}, {"error", error}}};
    }
    std::vector<ordered_json> lines = {ordered_json{{"file", name}, {"files", entries->size()}}};
    // A packed file that fails sets `failed` but does not stop the loop, so the ones after it
    // still get their lines.
    for (const blockfall::Monolith::Entry& entry : *entries) lines.push_back(DescribeBytes(entry.name, entry.data, failed, name));
    return lines;
}

// Applies to the folder scan only; a FILE named on the command line skips it. "progress.bin.tmp"
// is left out, while the backup "progress.bin1" is kept.
bool IsSaveFile(const fs::directory_entry& entry) {
    // Temporary files of an interrupted write are not save files.
    return entry.is_regular_file() && entry.path().extension() != ".tmp";
}

}  // namespace

// Returns 0 when all went well, 1 when a file or folder could not be read in full, and 2 for
// missing or bad arguments.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::cout << USAGE;
        return args.empty() ? 2 : 0;
    }
    // The argument count tells the forms apart: one is the default folder, two is a FILE, three is
    // --data-dir DIR. A lone --data-dir is refused so that it isn't taken for a file name.
    if (args[0] != "dump" || args.size() > 3 || (args.size() == 3 && args[1] != "--data-dir") ||
        (args.size() == 2 && args[1] == "--data-dir")) {
        std::cerr << "blockfall-saves: bad arguments\n" << USAGE;
        return 2;
    }
    engine::Log::SetStderrEnabled(false);  // read errors are reported in the JSON lines

    std::vector<fs::path> files;
    if (args.size() == 2) {
        files.push_back(args[1]);
        if (!fs::exists(files.back())) {
            std::cerr << "blockfall-saves: " << args[1] << ": no such file\n";
            return 1;
        }
    } else {
        const fs::path dataDir = args.size() == 3 ? fs::path(args[2]) : engine::Paths::Defaults(".").persistentData;
        const fs::path saves = dataDir / GameSave::SAVES_FOLDER;
        std::error_code ec;
        if (!fs::is_directory(saves, ec)) {
            std::cerr << "blockfall-saves: " << saves.string() << ": no saves folder\n";
            return 1;
        }
        // A folder that can't be opened gives an end iterator, so the body doesn't run and the
        // check of `ec` below reports the reason.
        for (const fs::directory_entry& entry : fs::directory_iterator(saves, ec))
            if (IsSaveFile(entry)) files.push_back(entry.path());
        if (ec) {
            std::cerr << "blockfall-saves: " << saves.string() << ": " << ec.message() << "\n";
            return 1;
        }
        // Directory order is unspecified; sorting keeps the output the same from run to run.
        std::sort(files.begin(), files.end());
    }
    // Shared by all the files and never reset, so one bad file makes the exit status 1 while the
    // rest are still printed.
    bool failed = false;
    for (const fs::path& file : files)
        for (const ordered_json& line : Describe(file, failed)) std::cout << line.dump() << "\n";
    return failed ? 1 : 0;
}
