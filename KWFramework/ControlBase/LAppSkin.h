#pragma once

#include "KWFramework/ControlBase/AppSkinName.h"
#include "KWFramework/ControlBase/LControlIdentifier.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/Utilities/Storage/LTaggableObject.h"
#include "KWFramework/Utilities/Storage/RCPtrArray.h"

namespace KW {

class LControlDescriptor;
class LFontDescriptor;

// One complete variant of the user interface: a name, a default font, a
// string table (the application table while it is the current skin) and the
// top-level control descriptors ("mainControl", "toolTip", ...).
// GUI thread only.
class LAppSkin : public LTaggableObject {
public:
    LAppSkin(const AppSkinName& name, const RCPtr<LFontDescriptor>& font, const RCPtr<LStringTable>& table);
    ~LAppSkin() override;

    // The name without suffixes.
    WideString ToString() const override { return mName.name; }

    const AppSkinName& GetName() const { return mName; }
    // A new name (name and suffixes copied). Every top-level descriptor is
    // re-keyed under the new name text: its identifier, and its skin
    // descriptor's owner, become (empty class, new name text, its instance
    // name); one without an instance name keeps its identifier.
    void SetName(const AppSkinName& name);
    // The name text, suffixes included: the owner skin name of the
    // top-level descriptors.
    WideString GetNameText() const { return mName.ToString(); }
    // MakeControlIdentifier("-App-", name text, "-Root-").
    RCPtr<LControlIdentifier> GetRootIdentifier() const;

    // The skin name under which the skin was read from a skin file of its
    // own, empty for a skin kept inside the description. A rename leaves it:
    // a save then moves the file to the new name.
    const WideString& GetSkinFileName() const { return mSkinFileName; }
    void SetSkinFileName(const WideString& name) { mSkinFileName = name; }

    const RCPtr<LFontDescriptor>& GetFont() const { return mFontRCPtr; }
    void SetFont(const RCPtr<LFontDescriptor>& font);
    const RCPtr<LStringTable>& GetStringTable() const { return mStringTableRCPtr; }
    void SetStringTable(const RCPtr<LStringTable>& table) { mStringTableRCPtr = table; }

    RCPtrArray<LControlDescriptor>& GetControlDescriptors() { return mControlDescriptors; }
    const RCPtrArray<LControlDescriptor>& GetControlDescriptors() const { return mControlDescriptors; }

private:
    AppSkinName mName;
    WideString mSkinFileName;
    RCPtr<LFontDescriptor> mFontRCPtr;
    RCPtr<LStringTable> mStringTableRCPtr;
    RCPtrArray<LControlDescriptor> mControlDescriptors;
};

// A new skin holding copies of the name and of the descriptor list; every
// top-level descriptor is then told its skin (SetOwnerAppSkin).
RCPtr<LAppSkin> MakeAppSkin(const AppSkinName& name, const RCPtr<LFontDescriptor>& font,
                            const RCPtr<LStringTable>& table, const RCPtrArray<LControlDescriptor>& descriptors);

} // namespace KW
