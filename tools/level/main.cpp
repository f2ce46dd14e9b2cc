// blockfall-level: compiles, inspects, plays and pictures level files, and makes the shipped set.
#include <charconv>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/files/Files.h"
#include "engine/files/Lzma.h"
#include "src/levels/LevelFormat.h"
#include "tools/level/LevelCompiler.h"
#include "tools/level/LevelDesigns.h"
#include "tools/level/LevelSource.h"
#include "tools/level/LevelVerifier.h"

namespace {

namespace fs = std::filesystem;
using blockfall::LevelType;
namespace lt = blockfall::leveltools;

#ifndef BLOCKFALL_SOURCE_ASSETS
// Used when the build does not define the folder. Being relative, it is looked up from the
// directory the tool is started in.
#define BLOCKFALL_SOURCE_ASSETS "assets"
#endif

constexpr const char* USAGE =
    "Usage: blockfall-level dump FILE.lvl --type common|bonus|challenge\n"
    "       blockfall-level compile SOURCE.json|.vox|.png -o FILE.lvl [--type common|bonus|challenge]\n"
    "                       [--lethal I,J,...] [--pixel-size N] [--palette BlockPalettes.json]\n"
    "       blockfall-level verify [FILE.lvl... | --all] [--type T] [--jobs N] [--sample N] [--seed N] [--assets DIR]\n"
    "       blockfall-level show FILE.lvl -o PICTURE.png [--type T] [--frames N] [--seed N] [--assets DIR]\n"
    "       blockfall-level generate STREAMING_ASSETS_DIR [--sources LEVELS_DIR] [--check] [--report]\n"
    "\n"
    "compile: a JSON source is written exactly as it stands; a MagicaVoxel model becomes 1x1x1 blocks\n"
    "  (palette indices listed by --lethal become lethal); a PNG becomes a flat bonus picture in the\n"
    "  nearest bonus colours. Prints what it made as one JSON line.\n"
    "verify: the built-in player plays each level from a fresh state; one JSON line per level; exit\n"
    "  status 1 when a level is not won. --all plays the shipped set (--sample N: every Nth of it).\n"
    "show: a picture of the level as it stands before the first touch.\n"
    "generate: writes every shipped level file (hand-written sources under LEVELS_DIR, by default the\n"
    "  folder \"levels\" beside STREAMING_ASSETS_DIR, the rest from the built-in designs); --check\n"
    "  compares instead of writing and exits 1 when a file differs; --report prints what each file holds.\n";

// Returns the exit status, so a command can report and leave in one statement. Status 2 stands for
// a wrong command line, while 1 is used for work that failed.
int UsageError(const std::string& message) {
    std::cerr << "blockfall-level: " << message << "\n" << USAGE;
    return 2;
}

nlohmann::ordered_json Triple(const engine::Vec3& v) {
    return nlohmann::ordered_json::array({v.x, v.y, v.z});
}

// The whole text has to be a number: "12x", an empty text, a leading blank or plus sign and a
// value too large for int are all refused. The range is tested after the value is stored, so with
// limits 1 to 4 the text "5" returns false but leaves 5 in value. Callers must not use it after a
// failure.
bool ParseInt(const std::string& text, int& value, int min, int max) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= min && value <= max;
}

// An unknown name clears the type, so an earlier valid choice does not survive a failed call.
bool ParseType(const std::string& name, std::optional<LevelType>& type) {
    type = lt::LevelTypeFromName(name);
    return type.has_value();
}

bool WriteStream(const fs::path& file, const std::vector<uint8_t>& stream, std::string& error) {
    // A view over the bytes without a copy. The size is passed along because a compressed stream
    // may contain zero bytes, which would end a plain C string early.
    const std::string_view contents(reinterpret_cast<const char*>(stream.data()), stream.size());
    return engine::WriteFileAtomically(file, contents, error);
}

// The level type has to come from the caller, because the decoder needs it to read the data.
// Everything is decoded before the first line is printed, so a damaged file gives an error and no
// partial output.
int Dump(const std::string& file, LevelType type) {
    std::optional<std::string> bytes = engine::ReadFile(file);
    if (!bytes) {
        std::cerr << "blockfall-level: " << file << ": cannot be read\n";
        return 1;
    }
    blockfall::DecodedLevel level;
    try {
        const auto* begin = reinterpret_cast<const uint8_t*>(bytes->data());
        const std::vector<uint8_t> data = engine::DecompressLzmaAlone({begin, bytes->size()});
        level = blockfall::LevelFormat::Decode(data, type);
    } catch (const std::exception& e) {
        std::cerr << "blockfall-level: " << file << ": " << e.what() << "\n";
        return 1;
    }
    // The value that belongs to the whole level comes first on a line of its own, followed by one
    // line for each block in decoded order.
    std::cout << nlohmann::ordered_json{{"defaultYRotation", level.defaultYRotation}}.dump() << "\n";
    for (const blockfall::LevelBlock& block : level.blocks) {
        nlohmann::ordered_json line;
        line["position"] = Triple(block.position);
        line["euler"] = Triple(block.euler);
        line["scale"] = Triple(block.scale);
        line["type"] = block.type;
        line["colored"] = block.colored;
        line["colorIndex"] = block.colorIndex;
        std::cout << line.dump() << "\n";
    }
    return 0;
}

int DumpCommand(const std::vector<std::string>& args) {
    std::string file;
    std::optional<LevelType> type;
    // Starts at 1 because the first argument is the command's own name. The other commands do the
    // same.
    for (size_t i = 1; i < args.size(); ++i) {
        // An option at the very end without a value does not match here and falls through to the
        // last branch, where it is reported as unexpected.
        if (args[i] == "--type" && i + 1 < args.size()) {
            if (!ParseType(args[++i], type)) return UsageError("unknown level type '" + args[i] + "'");
        } else if (file.empty() && args[i].rfind("--", 0) != 0) {
            file = args[i];
        } else {
            return UsageError("unexpected argument '" + args[i] + "'");
        }
    }
    if (file.empty() || !type) return UsageError("dump needs a file and --type");
    return Dump(file, *type);
}

int CompileCommand(const std::vector<std::string>& args) {
    std::string source, output;
    lt::CompileOptions options;
    // Set before the arguments are read, so that --palette can replace it.
    options.palette = fs::path(BLOCKFALL_SOURCE_ASSETS) / "config" / "BlockPalettes.json";
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "-o" && hasValue) {
            output = args[++i];
        } else if (arg == "--type" && hasValue) {
            if (!ParseType(args[++i], options.type)) return UsageError("unknown level type '" + args[i] + "'");
        } else if (arg == "--lethal" && hasValue) {
            std::string list = args[++i];
            // The loop runs while start is at most the length, not just below it, so an empty last
            // entry is seen and refused. For "3,7" it reads "3" from 0 and "7" from 2, then stops
            // with start at 4. For "3," it reads "3", then an empty text at 2, which is a usage
            // error.
            for (size_t start = 0; start <= list.size();) {
                const size_t comma = std::min(list.find(',', start), list.size());
                int index = 0;
                if (!ParseInt(list.substr(start, comma - start), index, 1, 255))
                    return UsageError("--lethal needs palette indices 1..255 separated by commas, not '" + list + "'");
                options.lethalPaletteIndices.insert(index);
                start = comma + 1;
            }
        } else if (arg == "--pixel-size" && hasValue) {
            if (!ParseInt(args[++i], options.pixelSize, 1, 4)) return UsageError("--pixel-size needs 1 to 4");
        } else if (arg == "--palette" && hasValue) {
            options.palette = args[++i];
        } else if (source.empty() && arg.rfind("-", 0) != 0) {
            source = arg;
        } else {
            return UsageError("unexpected argument '" + arg + "'");
        }
    }
    if (source.empty() || output.empty()) return UsageError("compile needs a source and -o FILE.lvl");
    lt::CompiledLevel level;
    try {
        // Compiling comes before the output is touched, so a source with an error leaves an
        // existing level file as it was.
        level = lt::CompileSource(source, options);
    } catch (const lt::CompileError& e) {
        std::cerr << "blockfall-level: " << source << ": " << e.what() << "\n";
        return 1;
    }
    std::string error;
    if (!WriteStream(output, level.stream, error)) {
        std::cerr << "blockfall-level: " << output << ": " << error << "\n";
        return 1;
    }
    nlohmann::ordered_json report;
    // The JSON type keeps insertion order, so the source and the output file lead the line and the
    // compiler's own figures follow.
    report["source"] = source;
    report["file"] = output;
    const nlohmann::ordered_json made = lt::Report(level);
    for (const auto& [key, value] : made.items()) report[key] = value;
    std::cout << report.dump() << "\n";
    return 0;
}

// Options shared by verify and show.
struct PlayArguments {
    std::vector<std::string> files;
    std::optional<LevelType> type;
    bool all = false;
    // Zero means no sampling was asked for. A value of 1 has the same effect, since every level is
    // then kept.
    int sample = 0;
    // Frames that pass before the picture is taken. Only show uses this.
    int frames = 120;
    std::string output;
    lt::VerifyOptions options;
};

// An empty result means the arguments were fine and the command goes on. A value is the exit
// status to return, with the message already printed. Both commands accept the full set of
// options, and those that belong to the other one have no effect.
std::optional<int> ParsePlayArguments(const std::vector<std::string>& args, PlayArguments& out) {
    out.options.assets = BLOCKFALL_SOURCE_ASSETS;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        int seed = 0;
        if (arg == "--all") {
            out.all = true;
        } else if (arg == "--type" && hasValue) {
            if (!ParseType(args[++i], out.type)) return UsageError("unknown level type '" + args[i] + "'");
        } else if (arg == "--jobs" && hasValue) {
            if (!ParseInt(args[++i], out.options.jobs, 1, 64)) return UsageError("--jobs needs 1 to 64");
        } else if (arg == "--sample" && hasValue) {
            if (!ParseInt(args[++i], out.sample, 1, 1000)) return UsageError("--sample needs a positive number");
        } else if (arg == "--frames" && hasValue) {
            if (!ParseInt(args[++i], out.frames, 1, 100000)) return UsageError("--frames needs a positive number");
        } else if (arg == "--seed" && hasValue) {
            // Read into an int because ParseInt works on one. The limit of 1 << 30, or 1073741824,
            // fits both int and the unsigned seed, so the conversion loses nothing.
            if (!ParseInt(args[++i], seed, 0, 1 << 30)) return UsageError("--seed needs a non-negative number");
            out.options.seed = static_cast<uint32_t>(seed);
        } else if (arg == "--assets" && hasValue) {
            out.options.assets = args[++i];
        } else if (arg == "-o" && hasValue) {
            out.output = args[++i];
        } else if (arg.rfind("-", 0) != 0) {
            out.files.push_back(arg);
        } else {
            return UsageError("unexpected argument '" + arg + "'");
        }
    }
    return std::nullopt;
}

int VerifyCommand(const std::vector<std::string>& args) {
    PlayArguments play;
    if (std::optional<int> status = ParsePlayArguments(args, play)) return *status;
    // Exactly one of the two has to be given. With --all and files both sides are true, with
    // neither both are false, and either way they are equal and refused.
    if (play.all == !play.files.empty()) return UsageError("verify needs level files or --all");
    std::vector<lt::VerifyTarget> targets;
    if (play.all) {
        std::string error;
        targets = lt::ShippedTargets(play.options.assets, error);
        // The error text decides, not the list, since an empty list alone does not show that the
        // configuration failed to load.
        if (!error.empty()) {
            std::cerr << "blockfall-level: " << error << "\n";
            return 1;
        }
        if (play.sample > 1) {
            std::vector<lt::VerifyTarget> every;
            // Starts with the first target and counts through the joined list of common, bonus and
            // challenge levels, not through each type apart. With 12 targets and a sample of 5 it
            // keeps indices 0, 5 and 10.
            for (size_t i = 0; i < targets.size(); i += static_cast<size_t>(play.sample)) every.push_back(targets[i]);
            targets = every;
        }
        // The bar goes to standard error, so it does not mix with the JSON lines on standard
        // output.
        play.options.progress = true;
    } else {
        for (const std::string& file : play.files) targets.push_back(lt::TargetForFile(file, play.type));
    }
    return lt::VerifyAll(targets, play.options, std::cout);
}

int ShowCommand(const std::vector<std::string>& args) {
    PlayArguments play;
    if (std::optional<int> status = ParsePlayArguments(args, play)) return *status;
    // A picture shows a single level, so more than one file is refused rather than letting later
    // ones overwrite the same output.
    if (play.files.size() != 1 || play.output.empty())
        return UsageError("show needs one level file and -o PICTURE.png");
    std::string error;
    if (!lt::ScreenshotLevel(lt::TargetForFile(play.files[0], play.type), play.options, play.output, play.frames,
                             error)) {
        std::cerr << "blockfall-level: " << play.files[0] << ": " << error << "\n";
        return 1;
    }
    return 0;
}

int GenerateCommand(const std::vector<std::string>& args) {
    std::string streaming, sources;
    bool check = false, report = false;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--report")
            report = true;
        else if (args[i] == "--sources" && i + 1 < args.size())
            sources = args[++i];
        else if (args[i] == "--check")
            check = true;
        else if (streaming.empty() && args[i].rfind("-", 0) != 0)
            streaming = args[i];
        else
            return UsageError("unexpected argument '" + args[i] + "'");
    }
    if (streaming.empty()) return UsageError("generate needs the streaming-assets folder");
    if (sources.empty()) {
        fs::path folder = fs::path(streaming).lexically_normal();
        // A path with a closing slash has an empty last part, and its parent is the same folder
        // without the slash. Without this step the sources would be looked for in
        // "assets/StreamingAssets/levels" instead of "assets/levels".
        if (folder.filename().empty()) folder = folder.parent_path();  // "assets/StreamingAssets/"
        sources = (folder.parent_path() / "levels").string();
    }
    std::vector<blockfall::designs::ShippedFile> files;
    try {
        // The complete set is built in memory first, so a mistake in one source stops the command
        // before any level file is written.
        files = blockfall::designs::BuildShippedSet(sources);
    } catch (const std::exception& e) {
        std::cerr << "blockfall-level: " << e.what() << "\n";
        return 1;
    }
    int differing = 0;
    for (const blockfall::designs::ShippedFile& file : files) {
        const fs::path path = fs::path(streaming) / file.address;
        // Independent of the mode: the report is printed for each file whether it is then compared
        // or written.
        if (report) {
            nlohmann::ordered_json line{{"file", file.address}, {"origin", file.origin}};
            const nlohmann::ordered_json made = lt::Report(file.level);
            for (const auto& [key, value] : made.items()) line[key] = value;
            std::cout << line.dump() << "\n";
        }
        if (check) {
            const std::optional<std::string> existing = engine::ReadFile(path);
            const std::string_view wanted(reinterpret_cast<const char*>(file.level.stream.data()),
                                          file.level.stream.size());
            // A file that is missing or cannot be read counts as different, as does one that
            // differs in a single byte.
            if (!existing || *existing != wanted) {
                std::cout << "differs: " << file.address << " (from " << file.origin << ")\n";
                ++differing;
            }
            // Skips the writing below, so a check leaves the folder unchanged.
            continue;
        }
        std::string error;
        if (!WriteStream(path, file.level.stream, error)) {
            std::cerr << "blockfall-level: " << path.string() << ": " << error << "\n";
            // Stops at the first file that cannot be written. Files written before it stay in
            // place, and running the command again writes the whole set anew.
            return 1;
        }
    }
    if (check) {
        // With 40 files of which 3 differ, this prints "37 of 40" and the status is 1, so a script
        // can rely on the exit status alone.
        std::cout << files.size() - static_cast<size_t>(differing) << " of " << files.size()
                  << " level files are up to date\n";
        return differing == 0 ? 0 : 1;
    }
    std::cout << "wrote " << files.size() << " level files under " << streaming << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Drops the program's name, so the command is at index 0. The list is passed on whole, which
    // is why the commands start reading at index 1.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help") {
        std::cout << USAGE;
        // The same text is printed in both cases, but a call without arguments counts as a wrong
        // command line, while asking for help succeeds.
        return args.empty() ? 2 : 0;
    }
    if (args[0] == "dump") return DumpCommand(args);
    if (args[0] == "compile") return CompileCommand(args);
    if (args[0] == "verify") return VerifyCommand(args);
    if (args[0] == "show") return ShowCommand(args);
    if (args[0] == "generate") return GenerateCommand(args);
    return UsageError("unknown command '" + args[0] + "'");
}
