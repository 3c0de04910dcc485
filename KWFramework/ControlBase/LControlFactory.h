#pragma once

#include "KWFramework/ControlBase/ControlCreateFunction.h"
#include "KWFramework/ControlBase/ISkinItemSource.h"
#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/ControlBase/StringTableEntry.h"
#include "KWFramework/Utilities/Storage/RectT.h"
#include "KWFramework/Utilities/Storage/StringArrayT.h"

#include <cstdint>
#include <map>
#include <memory>

namespace KW {

class JsonSkinStorageBackend;
class LLayoutDescriptor;
class LLookDescriptorBase;
class LNonClientList;
class LVisualPartDescriptor;
class XmlSkinStorageBackend;

// How the current description was loaded.
enum SkinStorageKind : std::int32_t {
    SkinStorageNone = 0,
    SkinStorageXml = 1,
    SkinStorageJson = 2,
};

// The one object through which the application description becomes
// controls: it owns the registry of control classes, the loaded description
// with the index of the current application skin, and the two storage back
// ends. GUI thread only.
class LControlFactory : public virtual LRefCountedObject, public ISkinItemSource {
public:
    static RCPtr<LControlFactory> Create(const WideString& appName);
    ~LControlFactory() override;

    // Tries the JSON back end at the location ("::" for the embedded
    // description, else a folder), else the XML stores; chooses the
    // language. The skin index becomes 0. The result is the JSON back end's
    // when it succeeded, else the XML route's.
    KWRESULT LoadApplicationDescriptor(const WideString& location, std::uint32_t language);
    const RCPtr<LApplicationDescriptor>& GetApplicationDescriptor() const { return mDescriptorRCPtr; }
    // The skin editor's apply; always 0.
    KWRESULT SetApplicationDescriptor(const RCPtr<LApplicationDescriptor>& descriptor);
    // E_FAIL while the skin folder is empty (always, in this system).
    KWRESULT SaveApplicationDescriptor(const RCPtr<LApplicationDescriptor>& descriptor);
    // The framework's built-in table; the same object for every call.
    static RCPtr<LStringTable> GetBuiltInStringTable();

    // Always 0; the first registration of a name wins.
    KWRESULT RegisterControlClass(const WideString& className, ControlCreateFunction function);
    // 0 and the creator; throws the runtime error, with the class name as its
    // detail, for a name that is not registered.
    KWRESULT GetControlCreateFunction(const WideString& className, ControlCreateFunction& function) const;

    // The current (or given) skin's top-level descriptor of that name
    // (case-sensitive); null without description or current skin.
    RCPtr<LControlDescriptor> FindTopLevelDescriptor(const WideString& name, const LAppSkin* skin = nullptr) const;
    // Control creation (ControlFactoryCreation.cpp). Each answers the new
    // control in the out pointer, or null; an unregistered class raises the
    // runtime error of GetControlCreateFunction. Creation that nests
    // deeper than kMaxCreationDepth descriptors raises a runtime error
    // naming the descriptor's identifier and keeps nothing of that tree.
    static constexpr std::int32_t kMaxCreationDepth = 256;
    RCPtr<LControl>& CreateControl(RCPtr<LControl>& control, const RCPtr<LControlDescriptor>& descriptor,
                                   const RCPtr<LControl>& parent) const;
    RCPtr<LControl>& CreateRootControl(RCPtr<LControl>& control, const RCPtr<LControlDescriptor>& descriptor,
                                       const RCPtr<LRootWindow>& rootWindow) const;
    RCPtr<LControl>& CreateTopLevelControl(RCPtr<LControl>& control, const WideString& name,
                                           const RCPtr<LRootWindow>& rootWindow, const LAppSkin* skin = nullptr) const;
    // E_FAIL for null or when the current skin has no descriptor of the
    // control's name; else the control's SetDescriptor result.
    KWRESULT ApplySkinDescriptor(const RCPtr<LControl>& control) const;
    // The named child's table, or null.
    static RCPtr<LStringTable>& GetChildStringTable(RCPtr<LStringTable>& table, const RCPtr<LControl>& control,
                                                    const WideString& childName);

    RCPtr<LControlDescriptor> FindControlDescriptor(const WideString& name, const LAppSkin* skin = nullptr) const
    {
        return FindTopLevelDescriptor(name, skin);
    }
    // A clone of the descriptor under the instance name, given the layout.
    RCPtr<LControlDescriptor>& MakeDescriptorWithLayout(RCPtr<LControlDescriptor>& out,
                                                        const RCPtr<LControlDescriptor>& descriptor,
                                                        const RCPtr<LLayoutDescriptor>& layout,
                                                        const WideString& instanceName) const;

    // 0 without description.
    std::int32_t GetSkinCount() const;
    // Stores the index unchecked; an index outside the skins counts as no
    // current skin.
    KWRESULT SetCurrentSkinIndex(std::int32_t index);
    std::int32_t GetCurrentSkinIndex() const { return mCurrentSkinIndex; }
    // The current skin; null when there is none.
    RCPtr<LAppSkin> GetCurrentSkin() const;
    RCPtr<LStringTable> GetCurrentStringTable() const;
    // E_FAIL without current skin; 1 when the skin has no font or the font
    // gave nothing; else 0. Outputs are written as far as the font sets them
    // (the size always, 9.0 below 1.0).
    KWRESULT GetSkinFont(WideString& family, float& size, std::int32_t& style) const;

    // The storage back ends, for the skin editor and the item registries:
    // images from the back end that loaded the description, stored looks,
    // lists and parts always from the JSON back end.
    KWRESULT GetSkinImageNames(StringArray& names) const;
    KWRESULT GetImageFilePath(WideString& path, const WideString& imageName) const;
    KWRESULT GetLookNames(StringArray& names) override;
    KWRESULT GetNonClientListNames(StringArray& names) override;
    KWRESULT GetPartNames(StringArray& names) override;
    KWRESULT LoadLook(RCPtr<LLookDescriptorBase>& look, const WideString& name) override;
    KWRESULT LoadNonClientList(RCPtr<LNonClientList>& list, const WideString& name) override;
    KWRESULT LoadPart(RCPtr<LVisualPartDescriptor>& part, const WideString& name) override;

    // The names of the three XML stores at a location: "::APP_STRINGS",
    // "::FRAMEWORK_STRINGS" and "::APP_SKINS" for exactly "::", else the
    // files "StringTables.xml", "FrameworkStrings.xml" and "Skins.xml" in
    // the location as a folder.
    static void GetXmlStoreNames(const WideString& location, WideString& appStrings, WideString& frameworkStrings,
                                 WideString& skins);

    const WideString& GetAppName() const { return mAppName; }
    std::uint32_t GetLanguage() const { return mLanguage; }
    std::int32_t GetStorageKind() const { return mStorageKind; }
    const WideString& GetSkinFolder() const { return mSkinFolder; }
    JsonSkinStorageBackend& GetJsonBackend() const { return *mJsonBackend; }
    XmlSkinStorageBackend& GetXmlBackend() const { return *mXmlBackend; }

private:
    explicit LControlFactory(const WideString& appName);

    KWRESULT LoadXmlApplicationDescriptor(const WideString& location, std::uint32_t language);

    WideString mAppName;
    std::uint32_t mLanguage = 0xFFFFFFFFu;
    RCPtr<LApplicationDescriptor> mDescriptorRCPtr;
    std::int32_t mCurrentSkinIndex = -1;
    std::map<WideString, ControlCreateFunction, StringTableIdLess> mCreateFunctions;
    std::int32_t mStorageKind = SkinStorageNone;
    std::unique_ptr<XmlSkinStorageBackend> mXmlBackend;
    std::unique_ptr<JsonSkinStorageBackend> mJsonBackend;
    WideString mSkinFolder;
};

// The process-wide current factory: what the skin model reads when it needs
// "the current application description" or the storage back ends; it is
// also the current skin item source. The application's start-up sets it and
// its shutdown clears it; while it is empty those queries find nothing.
// GUI thread only.
void SetCurrentControlFactory(const RCPtr<LControlFactory>& factory);
const RCPtr<LControlFactory>& GetCurrentControlFactory();

// Whether a root window made from the layout gets a sizing border.
bool IsResizableLayout(const LLayoutDescriptor& layout);

// Where a root window made from the layout goes: its client area on the
// screen, solved against the active root window (else the first one) with
// the virtual screen as parent, that window's client size, the pointer and
// its DPI scale; each coordinate rounded half away from zero and kept
// within 32 bits. E_FAIL, with the rectangle untouched, while no root
// window exists.
KWRESULT ComputeRootWindowRect(const LLayoutDescriptor& layout, RectT<int>& rect);

} // namespace KW
