#pragma once

#include "KWFramework/ObjectBase/ConstRCPtr.h"
#include "KWFramework/ObjectBase/KWResult.h"
#include "KWFramework/ObjectBase/LRefCountedObject.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace KW {

class LFont;

// One font family of the installed font files, with the file of each of
// its four styles (0 regular, 1 bold, 2 italic, 3 bold italic). The font
// file table holds one record per family in the order the scan met them;
// a font's file ID is record index × 4 + style, where only the bold and
// italic bits of the font's style count.
//
// The table is process-wide: ScanFonts rebuilds it (the FreeType font
// renderer runs it once when it is made) and Clear empties it. GUI thread
// only; nothing here locks.
class LFontFileInfo : public LRefCountedObject {
public:
    // Reads a range of a font file into buffer; false when the range cannot
    // be read whole.
    using ReadRange = std::function<bool(std::uint64_t offset, void* buffer, std::size_t size)>;

    // Rebuilds the table from every installed TrueType file and collection
    // (the files of SetFontFilesForTesting when set); E_FAIL when the font
    // system lists no file.
    static KWRESULT ScanFonts();
    // Empties the table and the font-to-file map.
    static void Clear();
    // Adds the faces of one file, read through read, to the table. Font
    // files are outside input: a file that claims more than it holds, or
    // whose counts or offsets point outside it, adds nothing at all.
    static void ScanFile(const WideString& path, std::uint64_t fileSize, const ReadRange& read);
    // The file list ScanFonts reads instead of the installed fonts; nullopt
    // restores the installed fonts.
    static void SetFontFilesForTesting(std::optional<std::vector<std::string>> files);

    // The file ID of a font, remembered per font object. A family without a
    // file falls back to the system font's family; without a record for
    // either it throws a runtime error.
    static int GetFileID(const ConstRCPtr<LFont>& font);
    // The path of a file ID; empty for an ID outside the table.
    static WideString GetFilePath(int fileId);

    static int GetRecordCount();
    // A record of the table, or null past its end.
    static ConstRCPtr<LFontFileInfo> GetRecord(int index);

    const WideString& GetFamily() const { return mFamily; }
    // The path of a style 0 to 3; empty until a file or a fallback fills it.
    const WideString& GetPath(int style) const { return mPaths[style & 3]; }
    int GetIndex() const { return mIndex; }

private:
    LFontFileInfo(const WideString& family, int index) : mFamily(family), mIndex(index) {}
    static void Register(const WideString& family, const WideString& subfamily, const WideString& path);

    WideString mFamily;
    WideString mPaths[4];
    int mIndex = 0;
};

} // namespace KW
