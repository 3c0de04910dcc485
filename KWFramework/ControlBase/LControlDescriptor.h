#pragma once

#include "KWFramework/ControlBase/ControlCreateFunction.h"
#include "KWFramework/ControlBase/LControlIdentifier.h"
#include "KWFramework/ControlBase/LCreateParamTable.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/ControlBase/LSkinDescriptor.h"
#include "KWFramework/ControlBase/LStringTable.h"

#include <cstdint>

namespace KW {

class LAppSkin;
class LFont;
class LFontDescriptor;

// One named control of the application description: the class to create,
// its identifier (instance name and owner skin), its skin descriptor (looks
// and sub-controls), layout, creation parameters, string table and font.
//
// Every descriptor is entered in the process-wide registry of descriptors,
// in creation order, with an internal reference; the last outside release
// takes it out. The queries that need "the current application description"
// read the current control factory (LControlFactory::GetCurrent); without
// one they find nothing. GUI thread only.
class LControlDescriptor : public virtual LRefCountedObject {
public:
    // The identifier is made from the owner class and skin when the owner
    // skin is not empty. The font is a new default request whose overflows
    // are 0 (clip).
    LControlDescriptor(const WideString& className, const WideString& instanceName, const WideString& ownerClass,
                       const WideString& ownerSkin);
    // A top-level descriptor of an application skin.
    LControlDescriptor(const WideString& className, const WideString& instanceName, const LAppSkin* appSkin);
    ~LControlDescriptor() override;

    const RCPtr<LControlIdentifier>& GetIdentifier() const { return mIdentifier; }
    // Empty without identifier.
    const WideString& GetInstanceName() const;
    const WideString& GetOwnerClassName() const;
    const WideString& GetOwnerSkinName() const;
    // E_INVALIDARG for null; also makes it the skin descriptor's owner.
    KWRESULT SetIdentifier(const RCPtr<LControlIdentifier>& identifier);
    // Takes the owner skin identifier of the application skin; nothing for
    // a null skin or a descriptor without identifier.
    void SetOwnerAppSkin(const LAppSkin* appSkin);

    // A new instance name under the same owner skin: the descriptor and its
    // skin descriptor get the interned identifier of the new name.
    // E_INVALIDARG for an empty name or a descriptor without identifier; 1
    // when the name is unchanged (exact comparison); else 0.
    KWRESULT SetName(const WideString& name);

    const WideString& GetClassName() const { return mClassName; }
    // A new class: the shared skin descriptor is given the skin identifier
    // of (new class, its skin name) in place, so every descriptor of that
    // skin sees the class. The class name is taken back from the interned
    // identifier. E_INVALIDARG for an empty name; 1 when unchanged (exact
    // comparison); else 0.
    KWRESULT SetClassName(const WideString& className);

    const RCPtr<LSkinDescriptor>& GetSkin() const { return mSkin; }
    // Gives the descriptor a skin: its own clone when it must own the
    // children or has an identifier of its own. E_INVALIDARG for null.
    KWRESULT SetSkin(const RCPtr<LSkinDescriptor>& skin);
    // Takes the class and the skin object themselves, the skin neither
    // cloned nor given another owner: a descriptor put back as it was.
    void ReplaceClassAndSkin(const WideString& className, const RCPtr<LSkinDescriptor>& skin)
    {
        mClassName = className;
        mSkin = skin;
    }

    const RCPtr<LLayoutDescriptor>& GetLayout() const { return mLayout; }
    // E_INVALIDARG for null; 1 when equal to the current one; else 0.
    KWRESULT SetLayoutDescriptor(const RCPtr<LLayoutDescriptor>& layout);
    // Takes the layout object itself, also one equal to the current one:
    // a copy that must not share the layout it was cloned with.
    void ReplaceLayout(const RCPtr<LLayoutDescriptor>& layout) { mLayout = layout; }

    const RCPtr<LCreateParamTable>& GetCreateParams() const { return mCreateParams; }
    void SetCreateParams(const RCPtr<LCreateParamTable>& table) { mCreateParams = table; }
    const RCPtr<LStringTable>& GetStringTable() const { return mStringTable; }
    void SetStringTable(const RCPtr<LStringTable>& table) { mStringTable = table; }
    ControlCreateFunction GetCreateFunction() const { return mCreateFunction; }
    void SetCreateFunction(ControlCreateFunction function) { mCreateFunction = function; }
    const RCPtr<LFontDescriptor>& GetFont() const { return mFont; }
    void SetFont(const RCPtr<LFontDescriptor>& font);
    bool GetFontInheritsFromParent() const { return mFontInheritsFromParent; }
    void SetFontInheritsFromParent(bool inherits) { mFontInheritsFromParent = inherits; }

    // A new descriptor of the same class under the instance name (this
    // one's when empty), with a clone of the skin descriptor sharing its
    // sub-control list; layout, tables and font shared.
    RCPtr<LControlDescriptor> Clone(const WideString& instanceName) const;
    bool IsEqual(const LControlDescriptor* other) const;

    // Inserts into the skin's sub-control list in order, before the entries
    // that compare equal; the result is the index. E_INVALIDARG for null or
    // for an entry whose own tree holds this list (nothing changes); E_FAIL
    // without a skin descriptor.
    KWRESULT InsertSubControl(const RCPtr<LControlDescriptor>& descriptor);
    // Inserts a clone of the descriptor, owned by this class and skin name.
    KWRESULT AddSubControl(const RCPtr<LControlDescriptor>& descriptor);
    // Writes the orders into the named sub-control's layout and sorts the
    // list again. S_FALSE when it had those orders already; E_FAIL when no
    // sub-control has that name or it has no layout.
    KWRESULT SetSubControlOrders(const WideString& instanceName, std::int32_t lOrder, std::int32_t tabStop,
                                 std::int32_t zOrder);

    // The descriptor of the owner class and skin in the current
    // description, depth first; null for a top-level descriptor.
    RCPtr<LControlDescriptor> FindOwnerDescriptor() const;
    // The current description's application skin named by the owner skin,
    // for a top-level descriptor; null otherwise.
    RCPtr<LAppSkin> GetOwnerAppSkin() const;
    // The descriptor that now stands under this identifier in its owner.
    RCPtr<LControlDescriptor> FindCurrentInstance() const;

    // The font a control of this descriptor uses when it does not inherit
    // its parent's: the system font at 9 points scaled for the root window,
    // with this descriptor's request applied (ControlFactoryCreation.cpp).
    RCPtr<LFont> ResolveFont(const RCPtr<LRootWindow>& rootWindow) const;

    // The sub-controls first, then this descriptor's table.
    KWRESULT SetLanguage(std::uint32_t currentLanguage, std::uint32_t secondLanguage);

    KWRESULT ReleaseInternalReferences() override;

    // The registry of descriptors, in creation order.
    static std::uint32_t GetRegisteredCount();
    static const RCPtr<LControlDescriptor>& GetRegistered(std::uint32_t index);

private:
    void Register();

    RCPtr<LControlIdentifier> mIdentifier;
    WideString mClassName;
    RCPtr<LSkinDescriptor> mSkin;
    RCPtr<LLayoutDescriptor> mLayout;
    RCPtr<LCreateParamTable> mCreateParams;
    RCPtr<LStringTable> mStringTable;
    ControlCreateFunction mCreateFunction = nullptr;
    RCPtr<LFontDescriptor> mFont;
    bool mFontInheritsFromParent = false;
};

// The sub-control order: lOrder, then instance name (ordinal); descriptors
// without a layout after all with one.
bool SubControlLess(const LControlDescriptor& a, const LControlDescriptor& b);

// Whether the descriptor's own sub-control tree holds the list: adding the
// descriptor to that list would make the tree cyclic.
bool SubControlTreeHolds(const LControlDescriptor& descriptor, const SubControlList* list);
// The same for several descriptors at once; each list below them is walked
// once, however many of them share it.
bool SubControlTreesHold(const RCPtrArray<LControlDescriptor>& descriptors, const SubControlList* list);

} // namespace KW
