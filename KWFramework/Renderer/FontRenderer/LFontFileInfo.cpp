/*
 * Reads the name tables of font files and keeps a process-wide table that maps families and styles
 * to file paths. ScanFonts clears the table, opens each file and passes a range reader to
 * ScanFile, which parses all faces through ReadFaces before it registers any of them. GetFileID
 * then finds the record for a font and fills an empty style from another one, and GetFilePath
 * turns the ID back into a path. IDs are positions in the table, so they hold only until the next
 * Clear or ScanFonts.
 */
#include "KWFramework/Renderer/FontRenderer/LFontFileInfo.h"

#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/Renderer/LFont.h"
#include "KWFramework/Renderer/RendererServices.h"
#include "KWFramework/Utilities/Storage/FileNameText.h"
#include "Platform/Graphics/SystemFontFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <unordered_map>

namespace KW {

namespace {

struct FontFileState {
    // A record's position here equals its mIndex: records are only appended, and are removed only
    // all together.
    std::vector<RCPtr<LFontFileInfo>> table;
    // Keyed by the font object's identity; the font is held so that the key
    // stays its own.
    std::unordered_map<const LFont*, std::pair<ConstRCPtr<LFont>, RCPtr<LFontFileInfo>>> fonts;
    // An empty list that is set differs from nullopt: ScanFonts then succeeds with an empty table.
    std::optional<std::vector<std::string>> testFiles;
};

FontFileState& State()
{
    static FontFileState state;
    return state;
}

constexpr std::uint32_t kCollectionTag = 0x74746366; // "ttcf"
constexpr std::uint64_t kMaxFaces = 1024;

// Font files store numbers with the high byte first, whatever the machine's own order; the bytes
// 00 01 00 00 give 65536.
std::uint32_t ReadU32(const std::uint8_t* bytes)
{
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           bytes[3];
}

std::uint16_t ReadU16(const std::uint8_t* bytes)
{
    return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

// Reads checked against the file's size: a range past the end, or one the
// reader cannot give whole, is a fault of the file.
class CheckedReader {
public:
    CheckedReader(std::uint64_t size, const LFontFileInfo::ReadRange& read) : mSize(size), mRead(read) {}

    bool Read(std::uint64_t offset, void* buffer, std::size_t count) const
    {
        // Comparing with the space left avoids the sum offset + count, which could wrap. With a
        // size of 100, offset 90 and count 20 fail because 20 > 10.
        if (offset > mSize || count > mSize - offset)
            return false;
        return count == 0 || mRead(offset, buffer, count);
    }

private:
    std::uint64_t mSize;
    // A reference, so the reader must not outlive the function object it was given.
    const LFontFileInfo::ReadRange& mRead;
};

struct Naming {
    WideString family;
    WideString subfamily;
};

// The faces of one file, each family and subfamily pair in the order the
// records name them; false at the file's first fault.
bool ReadFaces(std::uint64_t fileSize, const LFontFileInfo::ReadRange& read, std::vector<Naming>& found)
{
    const CheckedReader reader(fileSize, read);
    std::uint8_t header[12];
    if (!reader.Read(0, header, sizeof header))
        return false;
    std::vector<std::uint32_t> faces;
    if (ReadU32(header) == kCollectionTag) {
        // The count comes from the file, so it is capped before memory is allocated for it: each
        // offset takes four bytes, which gives the size / 4 limit. A 400-byte file claiming a
        // million faces is cut to 100, and the read of 400 bytes from offset 12 then fails.
        const std::uint64_t count = std::min<std::uint64_t>({ReadU32(header + 8), fileSize / 4, kMaxFaces});
        std::vector<std::uint8_t> offsets(static_cast<std::size_t>(count) * 4);
        if (!reader.Read(12, offsets.data(), offsets.size()))
            return false;
        for (std::size_t i = 0; i < count; ++i)
            faces.push_back(ReadU32(offsets.data() + 4 * i));
    } else {
        // A file that is not a collection holds one face, whose offset table is at the start.
        faces.push_back(0);
    }

    for (const std::uint32_t face : faces) {
        std::uint8_t offsetTable[12];
        if (!reader.Read(face, offsetTable, sizeof offsetTable))
            return false;
        const std::uint16_t tableCount = ReadU16(offsetTable + 4);
        bool haveName = false;
        std::uint32_t nameOffset = 0;
        for (std::uint32_t i = 0; i < tableCount; ++i) {
            std::uint8_t record[16];
            // The position is worked out in 64 bits, since a face offset near the 32-bit limit
            // would wrap and pass the range check.
            if (!reader.Read(std::uint64_t{face} + 12 + 16 * std::uint64_t{i}, record, sizeof record))
                return false;
            // A tag that starts with a zero byte ends the table directory early.
            if (record[0] == 0)
                break;
            char16_t tag[4];
            // Tags are compared in lower case, so "NAME" is found as well as "name".
            for (int c = 0; c < 4; ++c)
                tag[c] = static_cast<char16_t>(record[c] >= 'A' && record[c] <= 'Z' ? record[c] + 32 : record[c]);
            if (tag[0] == u'n' && tag[1] == u'a' && tag[2] == u'm' && tag[3] == u'e') {
                haveName = true;
                nameOffset = ReadU32(record + 8);
                break;
            }
        }
        // A face without a name table is no fault; the other faces of the file still count.
        if (!haveName)
            continue;

        std::uint8_t nameHeader[6];
        if (!reader.Read(nameOffset, nameHeader, sizeof nameHeader))
            return false;
        const std::uint16_t recordCount = ReadU16(nameHeader + 2);
        const std::uint64_t storage = std::uint64_t{nameOffset} + ReadU16(nameHeader + 4);
        WideString family;
        WideString subfamily;
        bool haveFamily = false;
        bool haveSubfamily = false;
        for (std::uint32_t i = 0; i < recordCount; ++i) {
            std::uint8_t record[12];
            if (!reader.Read(std::uint64_t{nameOffset} + 6 + 12 * std::uint64_t{i}, record, sizeof record))
                return false;
            const std::uint16_t platform = ReadU16(record);
            const std::uint16_t language = ReadU16(record + 4);
            const std::uint16_t nameId = ReadU16(record + 6);
            const std::uint16_t length = ReadU16(record + 8);
            const std::uint16_t offset = ReadU16(record + 10);
            // Records that are not wanted are dropped before their text is read, so a bad range in
            // one of them does not fail the file.
            if (!((platform == 1 && language == 0) || (platform == 3 && language == 0x409)))
                continue;
            if (nameId != 1 && nameId != 2)
                continue;
            std::vector<std::uint8_t> bytes(length);
            if (!reader.Read(storage + offset, bytes.data(), bytes.size()))
                return false;
            std::u16string text;
            if (platform == 1) {
                // Macintosh names are read as Latin-1.
                for (std::uint8_t byte : bytes)
                    text.push_back(static_cast<char16_t>(byte));
            } else {
                // Two bytes make one unit, high byte first; an odd byte at the end is ignored, so
                // five bytes give two units.
                for (std::size_t b = 0; b + 1 < bytes.size(); b += 2)
                    text.push_back(static_cast<char16_t>((bytes[b] << 8) | bytes[b + 1]));
            }
            // A zero unit ends the text, as it would a wide string.
            const std::size_t end = text.find(u'\0');
            if (end != std::u16string::npos)
                text.resize(end);
            if (text.empty())
                continue;
            // The first name of each kind is kept until the pair is complete; later ones are
            // ignored until then.
            if (nameId == 1 && !haveFamily) {
                family = WideString(text.c_str());
                haveFamily = true;
            } else if (nameId == 2 && !haveSubfamily) {
                // Lower case because Register compares with lower-case style names.
                subfamily = WideString(text.c_str()).ToLower();
                haveSubfamily = true;
            }
            // Starting over after a pair lets one face give several, for example when it is named
            // for both platforms.
            if (haveFamily && haveSubfamily) {
                found.push_back({family, subfamily});
                haveFamily = false;
                haveSubfamily = false;
            }
        }
    }
    return true;
}

// Register looks here before it adds a record, so a family has at most one and the direction of
// the search does not change the result. The buffer test comes first and spares the text
// comparison when both strings share one. Returns null when the family is absent.
RCPtr<LFontFileInfo> FindFamily(const WideString& family)
{
    const auto& table = State().table;
    for (auto it = table.rbegin(); it != table.rend(); ++it)
        if ((*it)->GetFamily().UsesSameBuffer(family) || (*it)->GetFamily() == family)
            return *it;
    return nullptr;
}

// The style of a file ID: only bold and italic take part.
int FileStyle(const LFont& font) { return font.GetStyle() & 3; }

} // namespace

void LFontFileInfo::Clear()
{
    // testFiles stays, because ScanFonts calls Clear before it reads that list.
    State().fonts.clear();
    State().table.clear();
}

void LFontFileInfo::SetFontFilesForTesting(std::optional<std::vector<std::string>> files)
{
    // Takes effect at the next ScanFonts; the present table is left alone.
    State().testFiles = std::move(files);
}

KWRESULT LFontFileInfo::ScanFonts()
{
    Clear();
    const std::vector<std::string> files = State().testFiles ? *State().testFiles : Platform::SystemFontFiles();
    // The table has already been emptied here, so a failed scan leaves no old records.
    if (files.empty() && !State().testFiles)
        return E_FAIL;
    for (const std::string& file : files) {
        // Non-blocking, so that a FIFO among the font files never holds the scan.
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        // A file that cannot be opened is skipped and does not make the scan fail.
        if (fd < 0)
            continue;
        struct stat info {};
        // Other kinds of file are left out, as the range checks rely on st_size being the length
        // of the content.
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
            // The file's name is bytes, UTF-8 or not: FreeType opens it by them.
            const WideString path = FileNameText::FromBytes(file);
            ScanFile(path, static_cast<std::uint64_t>(info.st_size),
                     [fd](std::uint64_t offset, void* buffer, std::size_t size) {
                         auto* bytes = static_cast<char*>(buffer);
                         // pread may return fewer bytes than asked, so it is repeated until the
                         // range is whole. A result of 0 means that the file ended early, for
                         // instance because it shrank after fstat.
                         while (size > 0) {
                             const ssize_t got = ::pread(fd, bytes, size, static_cast<off_t>(offset));
                             if (got <= 0)
                                 return false;
                             bytes += got;
                             size -= static_cast<std::size_t>(got);
                             offset += static_cast<std::uint64_t>(got);
                         }
                         return true;
                     });
        }
        ::close(fd);
    }
    return S_OK;
}

void LFontFileInfo::ScanFile(const WideString& path, std::uint64_t fileSize, const ReadRange& read)
{
    std::vector<Naming> found;
    // ReadFaces may have collected some names before it met a fault; they are dropped with the
    // local vector.
    if (!ReadFaces(fileSize, read, found))
        return;
    for (const Naming& naming : found)
        Register(naming.family, naming.subfamily, path);
}

void LFontFileInfo::Register(const WideString& family, const WideString& subfamily, const WideString& path)
{
    RCPtr<LFontFileInfo> record = FindFamily(family);
    if (record == nullptr) {
        auto& table = State().table;
        // The size before push_back is the position that the new record will get.
        record = RCPtr<LFontFileInfo>(new LFontFileInfo(family, static_cast<int>(table.size())));
        table.push_back(record);
    }
    // Any subfamily other than the three below, "regular" among them, goes to slot 0. A later file
    // for the same family and slot replaces the path.
    int slot = 0;
    if (subfamily == u"bold")
        slot = 1;
    else if (subfamily == u"italic")
        slot = 2;
    else if (subfamily == u"bold italic")
        slot = 3;
    record->mPaths[slot] = path;
}

// Only the record is remembered per font; the style is read anew on each call. Example: a family
// at index 2 with just a regular file and a bold font gives style 1. Slot 1 is empty, so the row
// {1, 3, 0, 2} is tried until slot 0 has a path, which is copied to slot 1. The ID is 2 * 4 + 1 =
// 9, and GetFilePath(9) finds the copied path.
int LFontFileInfo::GetFileID(const ConstRCPtr<LFont>& font)
{
    if (font == nullptr)
        ThrowRuntimeError("Runtime Error : " KW_WHERE("KW::LFontFileInfo::GetFileID"));
    auto& fonts = State().fonts;
    auto found = fonts.find(font.Get());
    RCPtr<LFontFileInfo> record;
    if (found != fonts.end()) {
        record = found->second.second;
    } else {
        record = FindFamily(font->GetFamily());
        if (record == nullptr)
            record = FindFamily(GetSystemFontFamily());
        if (record == nullptr)
            ThrowRuntimeError("Runtime Error : " KW_WHERE("KW::LFontFileInfo::GetFileID"));
        fonts.emplace(font.Get(), std::make_pair(font, record));
    }
    // Row = wanted style, entries in order of preference. Register fills a slot in every record it
    // makes, so one of the entries has a path.
    static constexpr int kFallbacks[4][4] = {{0, 1, 2, 3}, {1, 3, 0, 2}, {2, 3, 0, 1}, {3, 1, 2, 0}};
    const int style = FileStyle(*font);
    if (record->mPaths[style].IsEmpty()) {
        for (const int candidate : kFallbacks[style])
            if (!record->mPaths[candidate].IsEmpty()) {
                record->mPaths[style] = record->mPaths[candidate];
                break;
            }
    }
    return record->mIndex * 4 + style;
}

WideString LFontFileInfo::GetFilePath(int fileId)
{
    const auto& table = State().table;
    // The sign needs its own test: -1 / 4 is 0 in C++, which would pass the size test, and -1 % 4
    // would index before the paths.
    if (fileId < 0 || static_cast<std::size_t>(fileId / 4) >= table.size())
        return WideString();
    return table[static_cast<std::size_t>(fileId / 4)]->mPaths[fileId % 4];
}

int LFontFileInfo::GetRecordCount() { return static_cast<int>(State().table.size()); }

ConstRCPtr<LFontFileInfo> LFontFileInfo::GetRecord(int index)
{
    const auto& table = State().table;
    if (index < 0 || static_cast<std::size_t>(index) >= table.size())
        return nullptr;
    return table[static_cast<std::size_t>(index)];
}

} // namespace KW
