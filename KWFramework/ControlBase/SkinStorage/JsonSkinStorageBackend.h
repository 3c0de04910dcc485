#pragma once

#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"

namespace KW {

class LApplicationDescriptor;
class LLookDescriptorBase;
class LNonClientList;
class LVisualPartDescriptor;

// The JSON storage of the application description, as the control factory
// uses it. This stand-in answers as an empty store: loads fail with E_FAIL,
// single items are not found and the name lists are empty; the JSON reader
// and writer take its place. GUI thread only.
class JsonSkinStorageBackend {
public:
    JsonSkinStorageBackend() = default;
    virtual ~JsonSkinStorageBackend() = default;

    // A folder path or "::", kept for the later loads and saves.
    void SetLocation(const WideString& location) { mLocation = location; }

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

private:
    WideString mLocation;
};

} // namespace KW
