#pragma once

#include "KWFramework/ControlBase/SkinStorage/JsonDescriptionReader.h"
#include "KWFramework/ControlBase/SkinStorage/JsonDocument.h"
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"

#include <map>

namespace KW {

class LApplicationDescriptor;
class LLookDescriptorBase;
class LNonClientList;
class LVisualPartDescriptor;

// The JSON storage of the application description, as the control factory
// uses it: the description is read from the location, a skin folder or "::"
// for the program's own resources. The back end keeps the control skins of
// the description's "controls" from the last successful load, and the reason
// of the last failed load, which it also writes to the debug log.
//
// Single items and lists come from the skin folder's item files; with the
// empty skin source root none exist, so the loaders give null and the lists
// are empty. Saving is refused. The control factory owns one; GUI thread only.
class JsonSkinStorageBackend {
public:
    JsonSkinStorageBackend() = default;
    JsonSkinStorageBackend(const JsonSkinStorageBackend&) = delete;
    JsonSkinStorageBackend& operator=(const JsonSkinStorageBackend&) = delete;
    virtual ~JsonSkinStorageBackend();

    // Keeps the text up to its first NUL, adding no separator.
    void SetLocation(const WideString& location);
    const WideString& GetLocation() const { return mLocation; }

    // Reads the description file name below the location. The control skin
    // cache is replaced whatever the result: empty after a failure.
    virtual KWRESULT LoadApplicationDescriptor(RCPtr<LApplicationDescriptor>& descriptor, const WideString& name);
    virtual KWRESULT LoadLook(RCPtr<LLookDescriptorBase>& look, const WideString& name);
    virtual KWRESULT LoadNonClientList(RCPtr<LNonClientList>& list, const WideString& name);
    virtual KWRESULT LoadPart(RCPtr<LVisualPartDescriptor>& part, const WideString& name);
    virtual KWRESULT GetLookNames(StringArray& names);
    virtual KWRESULT GetNonClientListNames(StringArray& names);
    virtual KWRESULT GetPartNames(StringArray& names);
    virtual KWRESULT GetImageNames(StringArray& names);
    virtual KWRESULT GetImageFilePath(WideString& path, const WideString& imageName);
    virtual KWRESULT SaveApplicationDescriptor(const RCPtr<LApplicationDescriptor>& descriptor,
                                               const WideString& name);

    const ControlSkinMap& GetControlSkinCache() const { return mControlSkinCache; }
    // Why the last load failed; empty after a successful one.
    const JsonLoadError& GetLastLoadError() const { return mLastLoadError; }

private:
    WideString mLocation;
    ControlSkinMap mControlSkinCache;
    JsonLoadError mLastLoadError;
};

} // namespace KW
