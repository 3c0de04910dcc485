#pragma once

#include "KWFramework/Utilities/Storage/StringArrayT.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace KW {

// The control skin files (*.skn) of the class folders, each folder listed
// once, on its first search: a load that looks up many control skins pays
// one listing per folder instead of one per lookup. Files added or removed
// after a folder was listed are not seen; an index lives for one load.
// GUI thread only.
class SkinFileIndex {
public:
    // The file that best fits the class, skin and suffixes, as
    // SkinUtils::FindSkinFile gives it; empty suffixes are removed from the
    // caller's array.
    WideString FindSkinFile(const WideString& className, const WideString& skinName, StringArray& suffixes);
    // The search of SkinUtils::FindBestSkinFile over the listed folders.
    WideString FindBestSkinFile(const WideString& skinName, StringArray& suffixes, const StringArray& folders);

private:
    struct Folder {
        StringArray paths;
        StringArray fileNames;
        // Case-folded skin name -> the files, in listing order, whose name
        // begins with that skin name followed by ".skn" or "--".
        std::unordered_map<std::u16string, std::vector<std::uint32_t>> filesBySkin;
    };
    const Folder& Listing(const WideString& folder);

    std::map<WideString, Folder> mFolders;
};

} // namespace KW
