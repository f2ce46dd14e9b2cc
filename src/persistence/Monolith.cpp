/*
 * Turns a list of named byte blobs into one flat buffer and back. Pack appends each piece through
 * PutInt and PutString, and Unpack walks the same layout with a Reader whose position moves
 * forward as it reads. A count or length taken from the bytes is checked against what is left
 * before it is used. The entry list is built locally and returned once the last byte is accounted
 * for, so a caller gets the complete list or nothing.
 */
#include "src/persistence/Monolith.h"

#include <cstdint>
#include <set>

namespace blockfall {
namespace {

// Lowest byte first whatever the host's byte order: 258 goes out as 02 01 00 00. The unsigned copy
// lets negative values shift as plain bit patterns.
void PutInt(SaveBytes& out, int value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(bits >> (8 * i)));
}

// The length goes first, seven bits per byte with the lowest group leading; the high bit says
// another length byte follows. A length of 300 becomes AC 02.
void PutString(SaveBytes& out, const std::string& text) {
    auto length = static_cast<uint32_t>(text.size());
    while (length >= 0x80) {
        out.push_back(static_cast<unsigned char>(length | 0x80));
        length >>= 7;
    }
    out.push_back(static_cast<unsigned char>(length));
    out.insert(out.end(), text.begin(), text.end());
}

// Reads the monolith's fields; each read fails (and stays failed) past the end of the data.
class Reader {
public:
    explicit Reader(const SaveBytes& bytes) : data(bytes) {}

    size_t Remaining() const { return data.size() - position; }
    size_t Position() const { return position; }
    std::optional<int> Int() {
        if (Remaining() < 4) return std::nullopt;
        uint32_t value = 0;
        // Starts from the last of the four bytes so that the first one ends up lowest, mirroring
        // PutInt.
        for (int i = 3; i >= 0; --i) value = (value << 8) | data[position + static_cast<size_t>(i)];
        position += 4;
        return static_cast<int>(value);
    }
    std::optional<std::string> String() {
        uint32_t length = 0;
        for (int group = 0;; ++group) {
            if (group == 5 || Remaining() < 1) return std::nullopt;
            const unsigned char byte = data[position++];
            // The fifth byte supplies bits 28 to 30, so anything above 7 would push the length
            // past 2^31 - 1. A set continuation bit fails here too, which ends the loop.
            if (group == 4 && byte > 0x07) return std::nullopt;
            length |= static_cast<uint32_t>(byte & 0x7F) << (7 * group);
            if ((byte & 0x80) == 0) break;
        }
        // Must come before the string is built, or a false length would read beyond the data.
        if (Remaining() < length) return std::nullopt;
        std::string text(reinterpret_cast<const char*>(data.data() + position), length);
        position += length;
        return text;
    }
    // Unlike Int and String this does no check of its own: the caller must make sure that count is
    // no more than Remaining().
    SaveBytes Bytes(size_t count) {
        SaveBytes bytes(data.begin() + static_cast<std::ptrdiff_t>(position),
                        data.begin() + static_cast<std::ptrdiff_t>(position + count));
        position += count;
        return bytes;
    }

private:
    // A reference, not a copy, so the bytes must outlive the reader.
    const SaveBytes& data;
    size_t position = 0;
};

// A save file's name as the saves folder can hold it.
bool IsFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    // Both separators are refused on every platform, so a name stays a single path component.
    for (const char c : name)
        if (c == '/' || c == '\\' || c == '\0') return false;
    return true;
}

}  // namespace

// Names are written as given. The caller must supply distinct plain file names, because Unpack
// rejects the whole buffer over a single bad or repeated one.
SaveBytes Monolith::Pack(const Entries& entries) {
    SaveBytes out;
    PutString(out, HEADER);
    PutInt(out, VERSION);
    PutInt(out, static_cast<int>(entries.size()));
    for (const Entry& entry : entries) {
        PutString(out, entry.name);
        PutInt(out, static_cast<int>(entry.data.size()));
        out.insert(out.end(), entry.data.begin(), entry.data.end());
    }
    return out;
}

std::optional<Monolith::Entries> Monolith::Unpack(const SaveBytes& bytes, std::string& error) {
    if (bytes.empty()) return Entries{};
    Reader reader(bytes);
    const std::optional<std::string> header = reader.String();
    if (!header || *header != HEADER) {
        error = "Monolith file header invalid";
        return std::nullopt;
    }
    const std::optional<int> version = reader.Int();
    if (!version || *version != VERSION) {
        error = version ? "Monolith format version " + std::to_string(*version) + " is not known"
                        : "Monolith cut after its header";
        return std::nullopt;
    }
    const std::optional<int> count = reader.Int();
    // An entry takes at least five bytes (an empty name's length and an int32), which bounds the count.
    constexpr size_t MIN_ENTRY_BYTES = 5;
    // Dividing what is left avoids a product that could overflow: with 12 bytes left, a count of 3
    // is refused because 12 / 5 is 2.
    if (!count || *count < 0 || static_cast<size_t>(*count) > reader.Remaining() / MIN_ENTRY_BYTES) {
        error = count ? "Monolith file count " + std::to_string(*count) + " does not fit its " +
                            std::to_string(bytes.size()) + " bytes"
                      : "Monolith cut before its file count";
        return std::nullopt;
    }
    Entries entries;
    std::set<std::string> names;
    for (int i = 0; i < *count; ++i) {
        // Taken before the reads, since a String that fails may already have moved the position.
        const size_t at = reader.Position();
        const std::optional<std::string> name = reader.String();
        const std::optional<int> length = name ? reader.Int() : std::nullopt;
        if (!name || !length) {
            error = "Monolith entry " + std::to_string(i) + " cut at byte " + std::to_string(at);
            return std::nullopt;
        }
        if (!IsFileName(*name) || !names.insert(*name).second) {
            error = "Monolith entry " + std::to_string(i) + " has a bad or repeated file name";
            return std::nullopt;
        }
        // Establishes the bound that Bytes relies on.
        if (*length < 0 || static_cast<size_t>(*length) > reader.Remaining()) {
            error = "Monolith entry \"" + *name + "\" claims " + std::to_string(*length) + " bytes, " +
                    std::to_string(reader.Remaining()) + " are left";
            return std::nullopt;
        }
        entries.push_back({*name, reader.Bytes(static_cast<size_t>(*length))});
    }
    if (reader.Remaining() != 0) {
        error = "Monolith has " + std::to_string(reader.Remaining()) + " bytes after its last entry";
        return std::nullopt;
    }
    return entries;
}

}  // namespace blockfall
