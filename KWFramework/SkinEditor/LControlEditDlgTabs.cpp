// The control editor's set-up and its class and layout tabs: binding the
// named children, loading a descriptor into the tabs, reading the tabs back
// and the fonts the font panel shows inherited values from.

#include "KWFramework/SkinEditor/LControlEditDlg.h"

#include "KWFramework/Application/LFrameworkApp.h"
#include "KWFramework/Application/MainNotificationQueue.h"
#include "KWFramework/ControlBase/ApplicationServices.h"
#include "KWFramework/ControlBase/DescriptorOperations.h"
#include "KWFramework/ControlBase/LAppSkin.h"
#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LControlFactory.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/ControlBase/LMenuDescriptor.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/SkinEditor/LAppEditDlg.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LComboBox.h"
#include "KWFramework/SkinEditor/LControlEditStringPropertyPanel.h"
#include "KWFramework/SkinEditor/LFontSelectionPanel.h"
#include "KWFramework/Controls/LLabel.h"
#include "KWFramework/SkinEditor/LLookEditPanel.h"
#include "KWFramework/Controls/LMainMenu.h"
#include "KWFramework/Controls/LPanel.h"
#include "KWFramework/SkinEditor/LRenameSkinDlg.h"
#include "KWFramework/Controls/LScrollView.h"
#include "KWFramework/SkinEditor/LSizeOrPositionPanel.h"
#include "KWFramework/Controls/LTabControl.h"
#include "KWFramework/Controls/LTextBox.h"
#include "KWFramework/SkinEditor/SkinEditorWindows.h"
#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/ObjectBase/TypeName.h"
#include "KWFramework/Renderer/LFont.h"
#include "KWFramework/Utilities/Storage/TextFormatter.h"

#include <string>

namespace KW {

namespace {

// Initialize looks up the dialog's children by name and registers handlers on those it finds;
// later code tests the stored pointers, since a child may be absent. LoadDescriptor then copies
// the live descriptor into mWorkingDescriptorRCPtr and fills the tabs from that copy. A user's
// change comes back through OnValueChange or OnControlEvent, and ApplyLayoutAndFont writes the
// layout and font panels into the working copy. The mUpdating flag separates the two directions:
// while a load is filling the controls, OnValueChange ignores what they report. The font methods
// read the running control when one is set and otherwise work down the skin from mAncestorNames.
const RCPtr<LControl>& ControlEditorNoControl()
{
    // Being static, the null pointer outlives the call, so a reference to it can be returned.
    static const RCPtr<LControl> none;
    return none;
}

const RCPtr<LControl>& ControlEditorPage(const RCPtr<LTabControl>& tabs, const char16_t* name)
{
    // Without a tab control the page is simply null, so callers need no check of their own before
    // asking for one.
    return tabs ? tabs->GetPage(WideString(name)) : ControlEditorNoControl();
}

// The text of the control's own string-table entry; empty without one.
WideString ControlEditorOwnString(const LControl* control, const char16_t* id)
{
    // The result of GetString is not tested: an id it does not fill leaves the text as it was
    // built here, empty.
    WideString text;
    if (control != nullptr && control->GetStringTable())
        control->GetStringTable()->GetString(id, text);
    return text;
}

// A skin text used as a format with two text arguments: only those two are
// filled.
WideString ControlEditorFormat2(const WideString& format, const WideString& first, const WideString& second)
{
    // The size given to Format must stay equal to the buffer's length in characters, so change
    // both together. The text is then moved into a string of its own, as the buffer ends with the
    // call.
    char16_t buffer[1024];
    const FormatArg args[] = {FormatArg(first.GetText()), FormatArg(second.GetText())};
    TextFormatter::Format(buffer, 1024, format.GetView(), args);
    return WideString(buffer);
}

// The system's default font as a request.
RCPtr<LFontDescriptor> ControlEditorDefaultFont()
{
    RCPtr<LFontDescriptor> font;
    LFontDescriptor::Create(font);
    WideString family;
    // These values only initialise the output arguments. They reach the font only through a source
    // that reports success; if both fail, the font keeps what Create gave it, not 9.0.
    float size = 9.0f;
    std::int32_t style = 0;
    // The two sources report success differently: the application returns a result code, where
    // zero or more is success, and the application services return a truth value. The second is
    // asked only if the first is absent or fails.
    if (gFrameworkApp != nullptr && gFrameworkApp->GetSystemFont(family, size, style) >= 0) {
        font->SetFamily(family);
        font->SetSize(size);
        font->SetStyle(style);
    } else if (GetApplicationServices().GetSystemFont(family, size, style)) {
        font->SetFamily(family);
        font->SetSize(size);
        font->SetStyle(style);
    }
    return font;
}

// The base font with each set field of the override laid over it.
RCPtr<LFontDescriptor> ControlEditorApplyOverride(const RCPtr<LFontDescriptor>& base,
                                                  const RCPtr<LFontDescriptor>& over)
{
    // The result is a new object in every case, so callers can keep using the base afterwards and
    // neither argument is changed. A null base starts from a fresh descriptor, and a null override
    // returns the plain copy.
    RCPtr<LFontDescriptor> result;
    if (base)
        base->Clone(result);
    else
        LFontDescriptor::Create(result);
    if (!over)
        return result;
    // Each field has its own mark for "not set": an empty family, kFontStyleNotRequested, a size
    // of 0 or kOverflowNotRequested. A marked field leaves the base's value standing.
    if (!over->GetFamily().IsEmpty())
        result->SetFamily(over->GetFamily());
    if (over->GetStyle() != kFontStyleNotRequested)
        result->SetStyle(over->GetStyle());
    // A relative size is a factor on the base's size, which the result still holds at this point.
    // With a base of 10, a relative 1.5 gives 15, while an absolute 12 gives 12 whatever the base.
    if (over->GetSize() != 0.0f)
        result->SetSize(over->IsSizeRelative() ? over->GetSize() * result->GetSize() : over->GetSize());
    if (over->GetXOverflow() != kOverflowNotRequested)
        result->SetXOverflow(over->GetXOverflow());
    if (over->GetYOverflow() != kOverflowNotRequested)
        result->SetYOverflow(over->GetYOverflow());
    return result;
}

// A control's font as a request: family, style and size.
RCPtr<LFontDescriptor> ControlEditorControlFont(const LControl* control)
{
    RCPtr<LFontDescriptor> font;
    LFontDescriptor::Create(font);
    // A control without a resolved font gives a descriptor just as Create made it, not null, so
    // callers can read it without a test.
    if (control != nullptr && control->GetFont()) {
        const LFont& resolved = *control->GetFont();
        font->SetFamily(resolved.GetFamily());
        font->SetStyle(resolved.GetStyle());
        font->SetSize(resolved.GetSize());
    }
    return font;
}

const RCPtr<LApplicationDescriptor>& ControlEditorDescription()
{
    static const RCPtr<LApplicationDescriptor> none;
    const RCPtr<LControlFactory>& factory = GetCurrentControlFactory();
    return factory ? factory->GetApplicationDescriptor() : none;
}

} // namespace

// The base class result is kept and returned at the end but does not stop the set-up. Children
// must be bound before handlers are registered, because RegisterHandlers skips null senders and a
// child bound later would never be heard.
KWRESULT LControlEditDlg::Initialize()
{
    const KWRESULT result = LDialog::Initialize();
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    if (!mNotificationHandlerRCPtr)
        return result;
    BindChildren();
    RegisterHandlers();
    // The window may have been given before the handlers existed.
    RegisterMenuHandlers();
    return result;
}

// The pages are found first, because most of the other children are looked up beneath their own
// page rather than beneath the dialog.
void LControlEditDlg::BindChildren()
{
    mMainMenuRCPtr = FindChildAs<LMainMenu>(this, u"mainMenu");
    if (mMainMenuRCPtr)
        mMainMenuRCPtr->SetMenuItemUpdater(GetMenuItemUpdater());
    mTabControlRCPtr = FindChildAs<LTabControl>(this, u"tabControl");
    mClassPageRCPtr = ControlEditorPage(mTabControlRCPtr, u"class");
    mViewChildrenPanelRCPtr = FindChildAs<LPanel>(mClassPageRCPtr.Get(), u"panelViewChildren");
    mLayoutPageRCPtr = ControlEditorPage(mTabControlRCPtr, u"layout");
    mLookListPageRCPtr = ControlEditorPage(mTabControlRCPtr, u"looklist");
    // The page is used as a plain control elsewhere, so the extent is set only if it really is a
    // scroll view.
    if (auto* looks = dynamic_cast<LScrollView*>(mLookListPageRCPtr.Get()))
        looks->SetAutoClientExtent(2, 0, 5);

    const LControl* layout = mLayoutPageRCPtr.Get();
    // The group is held by a counted pointer while its raw pointer serves the four button lookups
    // below.
    const RCPtr<LControl> appearance = layout != nullptr ? layout->GetChild(u"appearance") : RCPtr<LControl>();
    mClipToParentRCPtr = FindChildAs<LButton>(appearance.Get(), u"buttonClipToParent");
    mIsVisibleRCPtr = FindChildAs<LButton>(appearance.Get(), u"buttonIsVisible");
    mIsEnabledRCPtr = FindChildAs<LButton>(appearance.Get(), u"buttonIsEnabled");
    mIsScaledRCPtr = FindChildAs<LButton>(appearance.Get(), u"buttonIsScaled");
    mFontRCPtr = FindChildAs<LFontSelectionPanel>(layout, u"font");
    mXMinSizeRCPtr = FindChildAs<LSizeOrPositionPanel>(layout, u"xMinSizeToControl");
    mXMaxSizeRCPtr = FindChildAs<LSizeOrPositionPanel>(layout, u"xMaxSizeToControl");
    mXSizeRCPtr = FindChildAs<LSizeOrPositionPanel>(layout, u"xSizeToControl");
    mXPositionRCPtr = FindChildAs<LSizeOrPositionPanel>(layout, u"xPosition");
    mYMinSizeRCPtr = FindChildAs<LSizeOrPositionPanel>(layout, u"yMinSizeToControl");
    mYMaxSizeRCPtr = FindChildAs<LSizeOrPositionPanel>(layout, u"yMaxSizeToControl");
    mYSizeRCPtr = FindChildAs<LSizeOrPositionPanel>(layout, u"ySizeToControl");
    mYPositionRCPtr = FindChildAs<LSizeOrPositionPanel>(layout, u"yPosition");

    const LControl* classPage = mClassPageRCPtr.Get();
    mClassNameRCPtr = FindChildAs<LTextBox>(classPage, u"textBoxClassName");
    // The box is for display only. RenameControlClass changes the name through a dialog and reads
    // the old class name back from this box, so its text must always be the current name.
    if (mClassNameRCPtr)
        mClassNameRCPtr->SetReadOnly(true);
    mRenameClassRCPtr = FindChildAs<LButton>(classPage, u"renameClassButton");
    mCreateParamsPanelRCPtr = FindChildAs<LControlEditStringPropertyPanel>(classPage, u"createParamsEditPanel");
    mStringsPanelRCPtr = FindChildAs<LControlEditStringPropertyPanel>(classPage, u"strings");
    // This is the same child as mViewChildrenPanelRCPtr, found by the same name but held as the
    // panel type that can list child controls.
    mChildrenPanelRCPtr = FindChildAs<LControlEditStringPropertyPanel>(classPage, u"panelViewChildren");

    const LControl* looks = mLookListPageRCPtr.Get();
    mSkinNameRCPtr = FindChildAs<LComboBox>(looks, u"comboTextBoxSkin");
    if (mSkinNameRCPtr)
        mSkinNameRCPtr->SetTextReadOnly(true);
    mActiveSuffixesRCPtr = FindChildAs<LComboBox>(looks, u"comboBoxShowActiveSuffixes");
    mIsExternalFileRCPtr = FindChildAs<LButton>(looks, u"buttonIsExternalFile");
    mAddRemoveSelectLookRCPtr = looks != nullptr ? looks->GetChild(u"panelAddRemoveSelectLook") : RCPtr<LControl>();
    const LControl* lookSelection = mAddRemoveSelectLookRCPtr.Get();
    mNumLooksRCPtr = FindChildAs<LLabel>(lookSelection, u"labelNumLooks");
    mSelectedLookRCPtr = FindChildAs<LComboBox>(lookSelection, u"comboBoxSelectedLook");
    mLookNameRCPtr = FindChildAs<LComboBox>(lookSelection, u"comboBoxLookName");
    mEditLookListRCPtr = FindChildAs<LButton>(lookSelection, u"buttonEditLookList");
    mRenameSkinRCPtr = FindChildAs<LButton>(looks, u"buttonRenameSkin");
    // The inner tab control has the same name as the dialog's own. Searching beneath the look page
    // is what tells the two apart.
    mLookTabControlRCPtr = FindChildAs<LTabControl>(looks, u"tabControl");
    // The cast leaves the pointer null when the page is absent or is not a look panel, and
    // RegisterHandlers then skips it.
    mOriginalLookRCPtr = RCPtr<LLookEditPanel>(
        dynamic_cast<LLookEditPanel*>(ControlEditorPage(mLookTabControlRCPtr, u"originalLook").Get()));
    mOverrideLookRCPtr = RCPtr<LLookEditPanel>(
        dynamic_cast<LLookEditPanel*>(ControlEditorPage(mLookTabControlRCPtr, u"overrideLook").Get()));
}

// Edits of values go to OnValueChange, which is silent during a load. Clicks and choices go to
// OnControlEvent, which is not. Moving a control from one to the other therefore changes whether
// filling it in code can trigger its action.
void LControlEditDlg::RegisterHandlers()
{
    const RCPtr<Handler> handler = mNotificationHandlerRCPtr;
    const auto from = [](LControl* control) { return RCPtr<LNotificationDistributor>(control); };
    // A child the description lacks makes its registration fail quietly.
    const auto bind = [&](Handler::MemberFunction function, LControl* sender, const char16_t* id) {
        if (sender != nullptr)
            handler->RegisterForNotification(function, from(sender), id);
    };
    // The members have different pointer types. Casting each to LControl* gives the braced list
    // the single element type that the loop needs.
    for (LControl* panel : {static_cast<LControl*>(mXMinSizeRCPtr.Get()), static_cast<LControl*>(mXMaxSizeRCPtr.Get()),
                            static_cast<LControl*>(mXSizeRCPtr.Get()), static_cast<LControl*>(mXPositionRCPtr.Get()),
                            static_cast<LControl*>(mYMinSizeRCPtr.Get()), static_cast<LControl*>(mYMaxSizeRCPtr.Get()),
                            static_cast<LControl*>(mYSizeRCPtr.Get()), static_cast<LControl*>(mYPositionRCPtr.Get())})
        bind(&LControlEditDlg::OnValueChange, panel, u"NID_VALUE_CHANGE");
    for (LControl* control :
         {static_cast<LControl*>(mClipToParentRCPtr.Get()), static_cast<LControl*>(mIsVisibleRCPtr.Get()),
          static_cast<LControl*>(mIsEnabledRCPtr.Get()), static_cast<LControl*>(mIsScaledRCPtr.Get()),
          static_cast<LControl*>(mFontRCPtr.Get())})
        bind(&LControlEditDlg::OnValueChange, control, u"NID_VALUE_CHANGE");
    for (LControl* panel : {static_cast<LControl*>(mCreateParamsPanelRCPtr.Get()),
                            static_cast<LControl*>(mStringsPanelRCPtr.Get()),
                            static_cast<LControl*>(mChildrenPanelRCPtr.Get())})
        bind(&LControlEditDlg::OnValueChange, panel, u"NID_VALUE_CHANGE");
    // Text confirmed in the box and an entry picked from its list are two notifications, but both
    // end in OnSkinChosen.
    bind(&LControlEditDlg::OnControlEvent, mSkinNameRCPtr.Get(), u"NID_TEXTBOX_VALIDATED");
    bind(&LControlEditDlg::OnControlEvent, mSkinNameRCPtr.Get(), u"NID_SELECTION_CHANGE");
    for (LControl* button : {static_cast<LControl*>(mIsExternalFileRCPtr.Get()),
                             static_cast<LControl*>(mEditLookListRCPtr.Get()),
                             static_cast<LControl*>(mRenameSkinRCPtr.Get())})
        bind(&LControlEditDlg::OnControlEvent, button, u"NID_LEFT_CLICK");
    bind(&LControlEditDlg::OnControlEvent, mSelectedLookRCPtr.Get(), u"NID_SELECTION_CHANGE");
    // Unlike the selected look above, the look name goes to OnValueChange, so setting it during a
    // load is ignored. OnValueChange then picks it out by sender and passes it to
    // OnLookNameChange.
    bind(&LControlEditDlg::OnValueChange, mLookNameRCPtr.Get(), u"NID_SELECTION_CHANGE");
    for (LControl* panel : {static_cast<LControl*>(mOriginalLookRCPtr.Get()),
                            static_cast<LControl*>(mOverrideLookRCPtr.Get())}) {
        bind(&LControlEditDlg::OnValueChange, panel, u"NID_VALUE_CHANGE");
        bind(&LControlEditDlg::OnCopyTextDescriptor, panel, u"NID_COPY_TEXT_DESCRIPTOR_REQ");
    }
    bind(&LControlEditDlg::OnControlEvent, mRenameClassRCPtr.Get(), u"NID_LEFT_CLICK");
    // These requests are sent through the application's main queue, so they can come from outside
    // this dialog's own children.
    const RCPtr<LNotificationDistributor> mainQueue(GetMainNotificationQueue().Get());
    for (const char16_t* id : {u"NID_CONTROL_EDIT_DLG_UPDATE_AND_RESKIN_REQ",
                               u"NID_CONTROL_EDIT_DLG_UPDATE_RESKIN_AND_RELOAD_REQ",
                               u"NID_CONTROL_EDIT_DLG_DESCRIPTOR_UPDATED"})
        handler->RegisterForNotification(&LControlEditDlg::OnEditNotification, mainQueue, id);
    bind(&LControlEditDlg::OnLookTabSelected, mLookTabControlRCPtr.Get(), u"NID_TAB_SELECTED");

    // The look name's own menu: renaming the look.
    if (mLookNameRCPtr) {
        const RCPtr<LMenuDescriptor> menu(new LMenuDescriptor());
        // Choosing this item sends NID_RENAME_COMPONENT, which the registration below leads to
        // OnRenameLook. The two ids must stay the same.
        menu->AddItem(0, WideString(u"Rename Look..."), WideString(u"NID_RENAME_COMPONENT"), true, false);
        mLookNameRCPtr->SetContextMenu(menu);
        mLookNameRCPtr->SetMenuTarget(RCPtr<LNotificationReceiver>(this));
        // The flag limits this to one added count, however often the handlers are registered.
        if (!mMenuTargetHeld) {
            AddInternalCount();
            mMenuTargetHeld = true;
        }
    }
    // This registration and the one for exported edits are required: a failure throws, where the
    // results of the others are ignored. The error text names Initialize, the method that calls
    // this one.
    if (Failed(handler->RegisterForNotificationFromAny(&LControlEditDlg::OnRenameLook, u"NID_RENAME_COMPONENT")))
        ThrowFailedResult(FormatFailedResult(E_FAIL, " : " + KW_WHERE_STRING("KW::LControlEditDlg::Initialize")));
    const KWRESULT exported =
        handler->RegisterForNotification(&LControlEditDlg::OnAppEditsExported, mainQueue, u"NID_APP_EDITS_EXPORTED");
    if (Failed(exported))
        ThrowFailedResult(FormatFailedResult(exported, " : " + KW_WHERE_STRING("KW::LControlEditDlg::Initialize")));
    handler->RegisterForNotification(&LControlEditDlg::OnDialogClosing, RCPtr<LNotificationDistributor>(this),
                                     u"NID_DIALOG_CLOSING");
}

// --- Loading -------------------------------------------------------------------------------------

KWRESULT LControlEditDlg::LoadDescriptor(const RCPtr<LControlDescriptor>& descriptor)
{
    // Failure leaves the earlier working descriptor in place: a null argument or one with no live
    // counterpart returns E_FAIL before anything is replaced.
    if (!descriptor)
        return E_FAIL;
    // The dialog holds a reference to itself until the method returns, so nothing released by the
    // calls below can destroy it midway.
    const RCPtr<LControl> hold(this);
    // The argument may be the working descriptor, which is replaced below.
    const RCPtr<LControlDescriptor> given = descriptor;
    // Filling the panels can make them report a value change. With the flag set OnValueChange
    // returns at once; otherwise a load would ask for an update of what it is still loading. Each
    // way out from here must clear it again.
    mUpdating = true;
    const RCPtr<LControlDescriptor> live = given->FindCurrentInstance();
    if (!live) {
        mUpdating = false;
        return E_FAIL;
    }
    // Whatever was passed in, the copy is taken from the live descriptor, so changes made since
    // the argument was created are included. The tables, layout and font are then replaced by
    // copies of their own, so that editing them does not write into the live descriptor.
    RCPtr<LControlDescriptor> working = live->Clone(live->GetInstanceName());
    working->SetStringTable(CopyStringTable(ConstRCPtr<LStringTable>(live->GetStringTable().Get())));
    working->SetCreateParams(live->GetCreateParams() ? MakeCreateParamTable(live->GetCreateParams()->GetEntries())
                                                     : RCPtr<LCreateParamTable>());
    if (live->GetLayout())
        working->SetLayoutDescriptor(live->GetLayout()->Clone());
    if (live->GetFont()) {
        RCPtr<LFontDescriptor> font;
        live->GetFont()->Clone(font);
        working->SetFont(font);
    }
    working->SetFontInheritsFromParent(live->GetFontInheritsFromParent());
    // The skin's clone leaves out where the skin is kept, its file of its
    // own and its suffixes: the editor shows it, and a save, a branch and a
    // snapshot put back must keep it. The control keeps its skin, stored as
    // the live one is; the sub-controls are the live skin's own, shared.
    if (working->GetSkin() && live->GetSkin())
        working->GetSkin()->CopyStorage(*live->GetSkin());
    mWorkingDescriptorRCPtr = working;

    ShowInfoLabel(working->GetClassName(), working->GetInstanceName(), mRuntimeControlRCPtr.Get());

    // An empty owner class name marks a control that sits directly in a window. It has no parent
    // descriptor, so its sibling list stays empty.
    const bool topLevel = working->GetOwnerClassName().IsEmpty();
    StringArray siblings;
    if (!topLevel) {
        const RCPtr<LControlDescriptor> parent = working->FindOwnerDescriptor();
        if (parent && parent->GetSkin() && parent->GetSkin()->GetSubControls()) {
            const SubControlList& list = *parent->GetSkin()->GetSubControls();
            // Only siblings that stand before this control are offered, in list order. With
            // sub-controls A, B and C, editing C lists A and B, and editing A lists none. A null
            // entry adds an empty name, so positions in the two lists still match.
            for (std::uint32_t i = 0; i < list.GetCount(); ++i) {
                const WideString name = list.GetAt(i) ? list.GetAt(i)->GetInstanceName() : WideString();
                if (name == working->GetInstanceName())
                    break;
                siblings.Add(name);
            }
        }
    }
    // This must come before FillLayoutTab, which passes mSubControlNames to the minimum and
    // maximum size panels.
    ReadSubControlNames();
    RebuildChildMenu();
    FillLayoutTab(topLevel, siblings);

    if (mFontRCPtr) {
        RCPtr<LFontDescriptor> parentFont;
        RCPtr<LFontDescriptor> applicationFont;
        GetInheritedFonts(parentFont, applicationFont);
        // A top-level control is always shown as not inheriting from a parent, whatever its
        // descriptor holds.
        mFontRCPtr->SetFont(working->GetFont(), applicationFont, parentFont,
                            topLevel ? false : working->GetFontInheritsFromParent());
    }
    if (mClassNameRCPtr)
        mClassNameRCPtr->SetText(working->GetClassName());

    // The panel shares the working descriptor's own table when there is one. Otherwise it gets a
    // new empty table, held by this member only; the working descriptor still has none. The string
    // table below follows the same pattern.
    mCreateParamsCopyRCPtr = working->GetCreateParams() ? working->GetCreateParams()
                                                        : MakeCreateParamTable(CreateParamMap());
    if (mCreateParamsPanelRCPtr)
        mCreateParamsPanelRCPtr->SetCreateParams(mCreateParamsCopyRCPtr);
    mStringTableCopyRCPtr = working->GetStringTable() ? working->GetStringTable() : MakeStringTable(StringTableMap());
    if (mStringsPanelRCPtr)
        mStringsPanelRCPtr->SetStringTable(mStringTableCopyRCPtr);
    if (mChildrenPanelRCPtr)
        mChildrenPanelRCPtr->SetChildControls(working);
    RefreshLookTab();
    // A control that now holds another sub-control list (another skin,
    // taken here or given by another editor) keeps a record of it beside
    // the snapshot before anything is edited there.
    if (mSnapshotDescriptorRCPtr)
        KeepChildList(mSnapshotChildLists, *working);
    mUpdating = false;
    return 0;
}

// The working descriptor must be set before this is called, as it is used without a test. One
// without a layout leaves the tab showing what it showed before.
void LControlEditDlg::FillLayoutTab(bool topLevel, const StringArray& siblingNames)
{
    LLayoutDescriptor* layout = mWorkingDescriptorRCPtr->GetLayout().Get();
    if (layout == nullptr)
        return;
    if (mClipToParentRCPtr)
        mClipToParentRCPtr->SetOn(layout->clip);
    if (mIsVisibleRCPtr)
        mIsVisibleRCPtr->SetOn(layout->visible);
    if (mIsEnabledRCPtr)
        mIsEnabledRCPtr->SetOn(layout->enabled);
    if (mIsScaledRCPtr)
        mIsScaledRCPtr->SetOn(layout->scaled);
    // A top-level control is placed by its window: it is never docked.
    if (topLevel) {
        // This writes to the working layout, which is a clone, so the live one keeps its docking.
        // It has to happen before SetPosition reads the values.
        layout->x.position.docked = false;
        layout->y.position.docked = false;
    }
    const auto caption = [](const RCPtr<LSizeOrPositionPanel>& panel, const char16_t* labelName,
                            const WideString& text) {
        if (const RCPtr<LControl> label = panel ? panel->GetChild(labelName) : RCPtr<LControl>())
            label->SetText(text);
    };
    if (mXPositionRCPtr)
        mXPositionRCPtr->SetPosition(layout->x.position, siblingNames, topLevel);
    if (mXSizeRCPtr)
        mXSizeRCPtr->SetSize(layout->x.size, siblingNames, topLevel);
    // Positions and sizes refer to siblings, but the minimum and maximum refer to the control's
    // own sub-controls, hence the different name list.
    if (mXMinSizeRCPtr)
        mXMinSizeRCPtr->SetMinMaxSize(layout->x.minSize, mSubControlNames);
    if (mXMaxSizeRCPtr) {
        caption(mXMaxSizeRCPtr, u"labelSizeToControl", WideString(u"X Max Size To Control"));
        mXMaxSizeRCPtr->SetMinMaxSize(layout->x.maxSize, mSubControlNames);
    }
    if (mYPositionRCPtr) {
        // The Y position and Y size captions come from the panel's own string table, so an id not
        // found there gives an empty caption. The minimum and maximum captions are fixed texts.
        caption(mYPositionRCPtr, u"labelPositionToControl",
                ControlEditorOwnString(mYPositionRCPtr.Get(), u"LABEL_Y_POSITION"));
        mYPositionRCPtr->SetPosition(layout->y.position, siblingNames, topLevel);
    }
    if (mYSizeRCPtr) {
        caption(mYSizeRCPtr, u"labelSizeToControl",
                ControlEditorOwnString(mYSizeRCPtr.Get(), u"LABEL_Y_SIZE_TO_CONTROL"));
        mYSizeRCPtr->SetSize(layout->y.size, siblingNames, topLevel);
    }
    if (mYMinSizeRCPtr) {
        caption(mYMinSizeRCPtr, u"labelSizeToControl", WideString(u"Y Min Size To Control"));
        mYMinSizeRCPtr->SetMinMaxSize(layout->y.minSize, mSubControlNames);
    }
    if (mYMaxSizeRCPtr) {
        caption(mYMaxSizeRCPtr, u"labelSizeToControl", WideString(u"Y Max Size To Control"));
        mYMaxSizeRCPtr->SetMinMaxSize(layout->y.maxSize, mSubControlNames);
    }
}

// The label's format receives the control's name first and then the class with its C++ type. Class
// "Button" with a running KW::LButton gives "Button  {KW::LButton}" as the second text.
void LControlEditDlg::ShowInfoLabel(const WideString& className, const WideString& controlName,
                                    const LControl* runtime)
{
    const RCPtr<LControl> label = GetChild(u"controlInfoLabel");
    if (!label)
        return;
    WideString kind = className;
    kind += WideString(u"  {");
    if (runtime != nullptr) {
        // Applying typeid to the object rather than the pointer yields the class it was created
        // as, not LControl.
        std::string type = KW::GetTypeName(typeid(*runtime));
        // Some compilers put "class " before the name. Searching backwards from position 0 can
        // match only at the very start, so "class KW::LButton" loses its first six characters and
        // other names stay whole.
        if (type.rfind("class ", 0) == 0)
            type.erase(0, 6);
        WideString wideType;
        wideType.AssignNarrow(type.c_str());
        kind += wideType;
    } else {
        kind += WideString(u"<No Runtime Control Being Edited>");
    }
    kind += WideString(u"}");
    label->SetText(ControlEditorFormat2(ControlEditorOwnString(label.Get(), u"LABEL"), controlName, kind));
}

// Once a control is set, the font methods take their values from it instead of from the skin. The
// tabs are not reloaded here; only the label changes. A null control is refused and the earlier
// one stays.
KWRESULT LControlEditDlg::SetRuntimeControl(const RCPtr<LControl>& control)
{
    if (!control)
        return E_FAIL;
    mRuntimeControlRCPtr = control;
    const RCPtr<LControlDescriptor>& descriptor = control->GetDescriptor();
    ShowInfoLabel(descriptor ? descriptor->GetClassName() : WideString(),
                  descriptor ? descriptor->GetInstanceName() : control->GetName(), control.Get());
    return 0;
}

// --- Fonts -------------------------------------------------------------------------------------------

void LControlEditDlg::GetInheritedFonts(RCPtr<LFontDescriptor>& parentFont,
                                        RCPtr<LFontDescriptor>& applicationFont) const
{
    if (mRuntimeControlRCPtr) {
        applicationFont = ControlEditorDefaultFont();
        const RCPtr<LControl>& parent = mRuntimeControlRCPtr->GetParent();
        // A running control without a parent uses the application font as its parent font; both
        // outputs then refer to the same object.
        parentFont = parent ? ControlEditorControlFont(parent.Get()) : applicationFont;
        return;
    }
    ComputeAncestorFonts(parentFont, applicationFont);
}

void LControlEditDlg::ComputeAncestorFonts(RCPtr<LFontDescriptor>& parentFont,
                                           RCPtr<LFontDescriptor>& applicationFont) const
{
    // The first ancestor name is an application skin, the second a top-level control in it, and
    // each later one a sub-control of the one before. {"Main", "dlg", "panel"} leads to panel
    // inside dlg inside skin Main. The list must end at the parent, since GetEffectiveFont adds
    // the control's own font itself. Both outputs stay null if no skin is found.
    parentFont = nullptr;
    applicationFont = nullptr;
    const RCPtr<LApplicationDescriptor>& description = ControlEditorDescription();
    if (!description || mAncestorNames.GetCount() == 0)
        return;
    RCPtr<LAppSkin> appSkin;
    // The search runs from the end, so the last of several skins with the same name wins. Testing
    // before the decrement lets the unsigned index stop at zero, and an empty list is never
    // entered.
    for (std::uint32_t i = description->mAppSkins.GetCount(); i-- > 0;) {
        const RCPtr<LAppSkin>& each = description->mAppSkins.GetAt(i);
        if (each && each->GetNameText() == mAncestorNames.GetAt(0)) {
            appSkin = each;
            break;
        }
    }
    if (!appSkin)
        return;
    const RCPtr<LFontDescriptor> base = ControlEditorApplyOverride(ControlEditorDefaultFont(), appSkin->GetFont());
    // The application font is a separate copy, because without further ancestors the parent font
    // is the base object itself.
    base->Clone(applicationFont);
    RCPtr<LFontDescriptor> font = base;
    RCPtr<LControlDescriptor> at;
    for (std::uint32_t i = 1; i < mAncestorNames.GetCount(); ++i) {
        const WideString& name = mAncestorNames.GetAt(i);
        if (i == 1) {
            const RCPtrArray<LControlDescriptor>& top = appSkin->GetControlDescriptors();
            at = nullptr;
            for (std::uint32_t j = top.GetCount(); j-- > 0;)
                if (top.GetAt(j) && top.GetAt(j)->GetInstanceName() == name) {
                    at = top.GetAt(j);
                    break;
                }
        } else {
            const RCPtr<LSkinDescriptor> skin = at ? at->GetSkin() : RCPtr<LSkinDescriptor>();
            const std::int32_t index = skin ? skin->FindSubControl(name) : -1;
            // A name that is not found gives index -1 and a null descriptor, which ends the walk
            // below.
            at = index >= 0 ? skin->GetSubControls()->GetAt(static_cast<std::uint32_t>(index))
                            : RCPtr<LControlDescriptor>();
        }
        // If the chain breaks off, the parent font is the one gathered from the ancestors found so
        // far.
        if (!at)
            break;
        // Relative sizes multiply on the way down: from a base of 10, a factor of 1.5 and then one
        // of 0.5 give 15 and then 7.5.
        font = ControlEditorApplyOverride(font, at->GetFont());
    }
    parentFont = font;
}

void LControlEditDlg::GetEffectiveFont(RCPtr<LFontDescriptor>& font) const
{
    // The running control's font is already resolved, so laying the descriptor's font over it
    // would apply a relative size twice.
    if (mRuntimeControlRCPtr) {
        font = ControlEditorControlFont(mRuntimeControlRCPtr.Get());
        return;
    }
    RCPtr<LFontDescriptor> parentFont;
    RCPtr<LFontDescriptor> applicationFont;
    ComputeAncestorFonts(parentFont, applicationFont);
    // Without an application skin to start from (an editor whose running
    // control went away), the system's default font stands in.
    if (!parentFont)
        parentFont = ControlEditorDefaultFont();
    font = ControlEditorApplyOverride(parentFont, mWorkingDescriptorRCPtr ? mWorkingDescriptorRCPtr->GetFont()
                                                                          : RCPtr<LFontDescriptor>());
}

// --- Applying ---------------------------------------------------------------------------------------

void LControlEditDlg::ApplyLayoutAndFont()
{
    // A working descriptor must exist before this is called. Everything is gathered in a copy of
    // its layout and set in one step, and a part whose panel is absent keeps its earlier value.
    LControlDescriptor& working = *mWorkingDescriptorRCPtr;
    RCPtr<LLayoutDescriptor> layout =
        working.GetLayout() ? working.GetLayout()->Clone() : RCPtr<LLayoutDescriptor>(new LLayoutDescriptor());
    if (mXPositionRCPtr)
        mXPositionRCPtr->GetPosition(layout->x.position);
    if (mYPositionRCPtr)
        mYPositionRCPtr->GetPosition(layout->y.position);
    if (mXSizeRCPtr)
        mXSizeRCPtr->GetSize(layout->x.size);
    if (mYSizeRCPtr)
        mYSizeRCPtr->GetSize(layout->y.size);
    if (mXMinSizeRCPtr)
        mXMinSizeRCPtr->GetMinMaxSize(layout->x.minSize);
    if (mXMaxSizeRCPtr)
        mXMaxSizeRCPtr->GetMinMaxSize(layout->x.maxSize);
    if (mYMinSizeRCPtr)
        mYMinSizeRCPtr->GetMinMaxSize(layout->y.minSize);
    if (mYMaxSizeRCPtr)
        mYMaxSizeRCPtr->GetMinMaxSize(layout->y.maxSize);
    const auto on = [](const RCPtr<LButton>& button, bool fallback) {
        // A button's state is a number, read as on from 0.5 upwards. Without the button the
        // layout's present value is kept.
        return button ? button->GetValue() >= 0.5 : fallback;
    };
    layout->clip = on(mClipToParentRCPtr, layout->clip);
    layout->visible = on(mIsVisibleRCPtr, layout->visible);
    layout->enabled = on(mIsEnabledRCPtr, layout->enabled);
    layout->scaled = on(mIsScaledRCPtr, layout->scaled);
    working.SetLayoutDescriptor(layout);

    if (mFontRCPtr) {
        RCPtr<LFontDescriptor> request;
        bool fromParent = false;
        mFontRCPtr->GetFont(request, fromParent);
        RCPtr<LFontDescriptor> font;
        // The panel's font is cloned so that the working descriptor does not share an object with
        // the panel. If the panel returns none, a fresh descriptor is stored rather than null.
        if (request)
            request->Clone(font);
        else
            LFontDescriptor::Create(font);
        working.SetFont(font);
        working.SetFontInheritsFromParent(fromParent);
    }
}

NHRESULT LControlEditDlg::OnValueChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr)
{
    if (mUpdating)
        return 0;
    const RCPtr<LControl> hold(this);
    // The control is cast to the distributor base before comparing, so that both sides point to
    // the same base part of the object.
    if (mLookNameRCPtr && distributor.Get() == static_cast<LNotificationDistributor*>(mLookNameRCPtr.Get()))
        return OnLookNameChange();
    // Only a change from the child list passes true to RequestUpdate; changes to values, strings
    // or looks pass false.
    const bool children =
        mChildrenPanelRCPtr && distributor.Get() == static_cast<LNotificationDistributor*>(mChildrenPanelRCPtr.Get());
    RequestUpdate(children);
    return 0;
}

NHRESULT LControlEditDlg::OnControlEvent(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr)
{
    const RCPtr<LControl> hold(this);
    const LNotificationDistributor* sender = distributor.Get();
    const auto is = [sender](const LControl* control) {
        // The null test keeps an absent child from matching a null sender.
        return control != nullptr && sender == static_cast<const LNotificationDistributor*>(control);
    };
    if (is(mRenameClassRCPtr.Get()))
        RenameControlClass();
    else if (is(mSkinNameRCPtr.Get()))
        OnSkinChosen();
    else if (is(mSelectedLookRCPtr.Get()))
        OnSelectedLookChange();
    else if (is(mEditLookListRCPtr.Get()))
        EditLookList();
    else if (is(mRenameSkinRCPtr.Get()))
        RenameOrBranchSkin();
    else if (is(mIsExternalFileRCPtr.Get()))
        ShowExternalFileFlag();
    // The return value is 1 whether or not a branch matched the sender.
    return 1;
}

void LControlEditDlg::RenameControlClass()
{
    if (!mWorkingDescriptorRCPtr || !mClassNameRCPtr)
        return;
    WideString newName;
    {
        // The block limits the life of the window and dialog, so their pointers are released
        // before the rename starts changing descriptors.
        const RCPtr<LRootWindow> window = CreateEditorDialog(u"dialogRenameSkin", kFrameSystemMenu);
        const RCPtr<LRenameSkinDlg> dialog(window ? dynamic_cast<LRenameSkinDlg*>(window->GetRootControl().Get())
                                                  : nullptr);
        if (!dialog)
            return;
        StringArray names;
        GetControlClassNames(names);
        dialog->SetupForRename(WideString(u"Control Class"), mClassNameRCPtr->GetText(), names);
        // Only a result of 1 accepts the new name; any other ends the rename with nothing changed.
        if (dialog->RunModal() != 1)
            return;
        dialog->GetNewName(newName);
    }
    // The empty test must come first, because taking the front of an empty view is undefined. A
    // name starting with an asterisk is dropped without a message.
    if (newName.IsEmpty() || newName.GetView().front() == u'*')
        return;
    // The namespace is needed to reach the free function, as the member of the same name would
    // hide it. The old name is read from the box here, so the box may be changed only afterwards.
    KW::RenameControlClass(mClassNameRCPtr->GetText(), newName, DescriptorList());
    mClassNameRCPtr->SetText(newName);
    // The working copy was made before the rename, so it is loaded afresh from the live descriptor
    // before saving.
    LoadDescriptor(mWorkingDescriptorRCPtr);
    SaveFromControlEditor();
}

} // namespace KW
