/*
 * Assembles font bytes in memory by growing strings and writing big-endian numbers into them. A
 * FaceSpec holds just its name entries, and Build lays them out for a given start position,
 * because table offsets count from the start of the whole file and not of the face. MakeCollection
 * passes each face the position it will land on, while a face on its own is built at 0.
 */
#pragma once

// Builds small sfnt font files for the font-file tests: faces with a table
// directory ('head' then 'name') and chosen name records, and collections
// of such faces. Only what the font file scan reads is filled in.

#include <cstdint>
#include <string>
#include <vector>

namespace SfntTest {

struct NameEntry {
    std::uint16_t platform;
    std::uint16_t encoding;
    std::uint16_t language;
    std::uint16_t nameId;
    // Stored as given, so the caller must encode it for the platform: UTF-16 big-endian for 3,
    // single bytes for 1.
    std::string bytes;
};

// Overwrites two bytes that must already exist; it never grows the string. 0x0409 becomes 04 09.
inline void PutU16(std::string& bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<char>(value >> 8);
    bytes[at + 1] = static_cast<char>(value & 0xFF);
}

inline void PutU32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    PutU16(bytes, at, static_cast<std::uint16_t>(value >> 16));
    PutU16(bytes, at + 2, static_cast<std::uint16_t>(value & 0xFFFF));
}

inline std::uint32_t GetU32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    // The cast keeps a byte of 0x80 or more from being sign-extended over the bits already
    // gathered.
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// ASCII or Latin-1 text as UTF-16 big-endian bytes.
inline std::string Utf16Be(const std::string& text)
{
    std::string bytes;
    for (unsigned char c : text) {
        bytes.push_back('\0');
        bytes.push_back(static_cast<char>(c));
    }
    return bytes;
}

struct FaceSpec {
    std::vector<NameEntry> names;
    bool withName = true;

    // The face's bytes when it starts at base in its file.
    std::string Build(std::uint32_t base) const
    {
        const std::uint16_t tables = withName ? 2 : 1;
        // A header of 12 bytes and 16 for each table. With both tables that is 44, so 'head'
        // starts at base + 44 and 'name' at base + 48.
        const std::uint32_t directory = 12 + 16u * tables;
        const std::uint32_t head = base + directory;
        const std::uint32_t name = head + 4;
        std::string storage;
        std::string records;
        for (const NameEntry& entry : names) {
            std::string record(12, '\0');
            PutU16(record, 0, entry.platform);
            PutU16(record, 2, entry.encoding);
            PutU16(record, 4, entry.language);
            PutU16(record, 6, entry.nameId);
            PutU16(record, 8, static_cast<std::uint16_t>(entry.bytes.size()));
            // Taken before the entry's bytes are appended, so it is where they will begin. Length
            // and offset have 16 bits, which bounds the text of all names together.
            PutU16(record, 10, static_cast<std::uint16_t>(storage.size()));
            records += record;
            storage += entry.bytes;
        }
        std::string nameTable(6, '\0');
        PutU16(nameTable, 2, static_cast<std::uint16_t>(names.size()));
        // Strings start after the 6-byte header and the 12-byte records: at 30 for two names.
        PutU16(nameTable, 4, static_cast<std::uint16_t>(6 + records.size()));
        nameTable += records + storage;

        std::string bytes(directory, '\0');
        PutU32(bytes, 0, 0x00010000);
        PutU16(bytes, 4, tables);
        // A directory entry is tag, checksum, offset and length, four bytes each. The checksum
        // stays 0, and the second entry begins at 28.
        bytes.replace(12, 4, "head");
        PutU32(bytes, 12 + 8, head);
        PutU32(bytes, 12 + 12, 4);
        if (withName) {
            bytes.replace(28, 4, "name");
            PutU32(bytes, 28 + 8, name);
            PutU32(bytes, 28 + 12, static_cast<std::uint32_t>(nameTable.size()));
        }
        bytes += std::string(4, '\x01');
        if (withName)
            bytes += nameTable;
        return bytes;
    }

    // The base changes offsets but never the length, so 0 serves for measuring.
    std::size_t size() const { return Build(0).size(); }
    operator std::string() const { return Build(0); }
};

inline FaceSpec MakeFace(std::vector<NameEntry> names, bool withName = true) { return {std::move(names), withName}; }

inline FaceSpec WindowsFace(const std::string& family, const std::string& subfamily)
{
    // Platform 3, encoding 1 is Windows Unicode and 0x409 US English; name 1 is the family, name 2
    // the subfamily.
    return MakeFace({{3, 1, 0x409, 1, Utf16Be(family)}, {3, 1, 0x409, 2, Utf16Be(subfamily)}});
}

inline FaceSpec MacFace(const std::string& family, const std::string& subfamily)
{
    return MakeFace({{1, 0, 0, 1, family}, {1, 0, 0, 2, subfamily}});
}

inline FaceSpec BothPlatformsFace(const std::string& family, const std::string& subfamily)
{
    return MakeFace({{1, 0, 0, 1, family},
                     {1, 0, 0, 2, subfamily},
                     {3, 1, 0x409, 1, Utf16Be(family)},
                     {3, 1, 0x409, 2, Utf16Be(subfamily)}});
}

// A collection ("ttcf", version 2 with its 12 trailing bytes) of the faces.
inline std::string MakeCollection(const std::vector<FaceSpec>& faces)
{
    std::string bytes(12 + 4 * faces.size() + 12, '\0');
    bytes.replace(0, 4, "ttcf");
    PutU32(bytes, 4, 0x00020000);
    PutU32(bytes, 8, static_cast<std::uint32_t>(faces.size()));
    for (std::size_t i = 0; i < faces.size(); ++i) {
        // Reads the size before the face is appended, so the entry and the base given to Build
        // agree. The first of two faces starts at 32.
        PutU32(bytes, 12 + 4 * i, static_cast<std::uint32_t>(bytes.size()));
        bytes += faces[i].Build(static_cast<std::uint32_t>(bytes.size()));
    }
    return bytes;
}

} // namespace SfntTest
