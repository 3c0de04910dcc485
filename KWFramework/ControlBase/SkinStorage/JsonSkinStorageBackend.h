#pragma once

#include "KWFramework/ControlBase/SkinStorage/JsonDescriptionReader.h"
#include "KWFramework/ControlBase/SkinStorage/JsonDocument.h"
#include "KWFramework/ControlBase/SkinStorage/SkinItemFiles.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"

#include <map>
#include <string>
#include <vector>

namespace KW {

class LApplicationDescriptor;
class LLookDescriptorBase;
class LNonClientList;
class LVisualPartDescriptor;

// The JSON storage of the application description, as the control factory
// uses it: the description is read from the location, a skin folder or "::"
// for the program's own resources. The back end keeps the control skins of
// the description's "controls" from the last successful load, and the reason
// of the last failed load. It writes neither a failed load's nor a failed
// save's reason to the log: its caller tells them, once.
//
// Single items and lists come from the skin folder's item files; with the
// empty skin source root none exist, so the loaders give null and the lists
// are empty. A save writes the description as JSON files below the location
// and then the string-table id header; the control factory refuses it while
// the root is empty. The control factory owns one; GUI thread only.
class JsonSkinStorageBackend {
public:
    JsonSkinStorageBackend() = default;
    JsonSkinStorageBackend(const JsonSkinStorageBackend&) = delete;
    JsonSkinStorageBackend& operator=(const JsonSkinStorageBackend&) = delete;
    ~JsonSkinStorageBackend();

    // Keeps the text up to its first NUL, adding no separator.
    void SetLocation(const WideString& location);
    const WideString& GetLocation() const { return mLocation; }

    // Reads the description file name below the location. The control skin
    // cache is replaced whatever the result: empty after a failure.
    KWRESULT LoadApplicationDescriptor(RCPtr<LApplicationDescriptor>& descriptor, const WideString& name);
    KWRESULT LoadLook(RCPtr<LLookDescriptorBase>& look, const WideString& name);
    KWRESULT LoadNonClientList(RCPtr<LNonClientList>& list, const WideString& name);
    KWRESULT LoadPart(RCPtr<LVisualPartDescriptor>& part, const WideString& name);
    KWRESULT GetLookNames(StringArray& names);
    KWRESULT GetNonClientListNames(StringArray& names);
    KWRESULT GetPartNames(StringArray& names);
    KWRESULT GetImageNames(StringArray& names);
    KWRESULT GetImageFilePath(WideString& path, const WideString& imageName);
    // Writes the description's files below the location and the string-id
    // header below the skin source root, all of them or none: 0, 1 when the
    // header already held its text, E_FAIL when nothing was written.
    KWRESULT SaveApplicationDescriptor(const RCPtr<LApplicationDescriptor>& descriptor,
                                       const WideString& name);

    const ControlSkinMap& GetControlSkinCache() const { return mControlSkinCache; }
    // Why the last load failed; empty after a successful one.
    const JsonLoadError& GetLastLoadError() const { return mLastLoadError; }
    // Why the last save failed, for the user: the files the loader could not
    // read back, or the file or folder that could not be written or put in
    // place with the system's reason, and which files that left changed.
    // Empty after a save that wrote its files.
    const std::string& GetLastSaveRefusal() const { return mLastSaveRefusal; }
    // What the last save kept aside, one sentence per file ("The control
    // skin file X could not be read; it was kept as X.unreadable."); empty
    // when it kept nothing.
    const std::vector<std::string>& GetLastSaveKeptAside() const { return mLastSaveKeptAside; }

private:
    // A save that failed before any file was written: the reason, the
    // exception's text or null when there is none, for the caller.
    void NoteSaveFailure(const char* reason) noexcept;

    WideString mLocation;
    ControlSkinMap mControlSkinCache;
    SkinItemFileStore mItemFiles;
    JsonLoadError mLastLoadError;
    std::string mLastSaveRefusal;
    std::vector<std::string> mLastSaveKeptAside;
};

} // namespace KW
