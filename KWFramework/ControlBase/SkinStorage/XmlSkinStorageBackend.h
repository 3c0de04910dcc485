#pragma once

#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/RCPtrArray.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"

#include <cstdint>
#include <map>
#include <utility>

namespace KW {

class LControlDescriptor;
class LStringTable;

// The string tables an XML load gives, by (owner name, table name); the
// application's own table is under (empty, application name).
using XmlStringTableKey = std::pair<WideString, WideString>;
using XmlStringTableMap = std::map<XmlStringTableKey, RCPtr<LStringTable>>;

// The XML skin storage, as the control factory uses it. This stand-in
// answers as an empty store: loads fail with E_FAIL and the lists are empty;
// the XML back end takes its place. GUI thread only.
class XmlSkinStorageBackend {
public:
    explicit XmlSkinStorageBackend(const WideString& appName) : mAppName(appName) {}
    virtual ~XmlSkinStorageBackend();

    const WideString& GetAppName() const { return mAppName; }

    // A folder path or "::" for the embedded resources.
    void SetLocation(const WideString& location) { mLocation = location; }

    // Loads the application strings, then the framework strings.
    virtual KWRESULT LoadStringStores(const WideString& appStrings, const WideString& frameworkStrings,
                                      std::uint32_t language);
    // Loads the skins store.
    virtual KWRESULT LoadResource(const WideString& skins);

    const XmlStringTableMap& GetStringTables() const { return mStringTables; }
    // One control descriptor per skin loaded: its skin identifier holds the
    // skin's name, its sub-controls are the skin's top-level descriptors and
    // its font is the skin's font.
    const RCPtrArray<LControlDescriptor>& GetSkinDescriptors() const { return mSkinDescriptors; }

    virtual KWRESULT GetImageNames(StringArray& names);
    virtual KWRESULT GetImageFilePath(WideString& path, const WideString& imageName);

protected:
    WideString mAppName;
    WideString mLocation;
    XmlStringTableMap mStringTables;
    RCPtrArray<LControlDescriptor> mSkinDescriptors;
};

} // namespace KW
