#pragma once

#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>
#include <map>
#include <vector>

namespace KW {

class LLookDescriptorBase;
class LNonClientList;
class LVisualPartDescriptor;

// Looks, non-client lists and parts kept in files of their own in the shared
// folders of the skin source root ("<name>.lkd", ".ncl", ".vpt"), and the
// images of its two image folders. Below the empty root every lookup finds
// nothing and every list is empty, without touching the file system.
//
// An item loaded once stays cached for the life of the store, even when its
// file changes; the file's existence is checked first, so a deleted file
// loads null. A failed load caches nothing and is tried again next time.
// Nothing is reported. GUI thread only.
class SkinItemFileStore {
public:
    SkinItemFileStore();
    SkinItemFileStore(const SkinItemFileStore&) = delete;
    SkinItemFileStore& operator=(const SkinItemFileStore&) = delete;
    ~SkinItemFileStore();

    // Parts' image files are sought in location/Images.
    void SetLocation(const WideString& location) { mLocation = location; }

    RCPtr<LLookDescriptorBase> LoadLook(const WideString& name);
    RCPtr<LNonClientList> LoadNonClientList(const WideString& name);
    RCPtr<LVisualPartDescriptor> LoadPart(const WideString& name);

    // Names without extension, sorted; empty when the folder cannot be read.
    static void GetLookNames(StringArray& names);
    static void GetNonClientListNames(StringArray& names);
    static void GetPartNames(StringArray& names);
    // The .png names of root/Images and root/SharedComponents/Images, sorted
    // by UTF-16 code units, each once.
    static void GetImageNames(StringArray& names);
    // root/Images/<name> when that exists, else the shared one, else "".
    static WideString GetImageFilePath(const WideString& name);

    // The regular files directly in the folder whose extension (from the last
    // '.') is exactly the given one, sorted; with or without the extension.
    // An absent or unreadable folder gives none.
    enum class Extension { Keep, Drop };
    static std::vector<WideString> ListFolderItems(const WideString& folder, const WideString& dotExtension,
                                                   Extension extension);

private:
    WideString mLocation;
    std::map<WideString, RCPtr<LLookDescriptorBase>> mLookCache;
    std::map<WideString, RCPtr<LNonClientList>> mNonClientListCache;
    std::map<WideString, RCPtr<LVisualPartDescriptor>> mPartCache;
};

} // namespace KW
