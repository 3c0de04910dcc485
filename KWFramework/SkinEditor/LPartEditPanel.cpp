/*
 * Binds the controls of the skin editor's part panel, fills them from a visual part and builds a
 * matching part from them after an edit. Initialize has to succeed first: it looks up the
 * children, sets mBound and registers the handlers, and the operations that touch the controls
 * check that flag. User edits arrive in OnPartControlChange, which adjusts the number ranges,
 * calls SetPart for a picked name or GetPart for another edit, and then sends one change report.
 * mUpdating marks changes made by the code itself, so the notifications they cause are not
 * reported as edits. SetExpanded and SetCollapsed decide which sections take up height, following
 * the expand button and the two section switches.
 */
#include "KWFramework/SkinEditor/LPartEditPanel.h"

#include "KWFramework/Application/LFrameworkApp.h"
#include "KWFramework/ControlBase/LColorizer.h"
#include "KWFramework/ControlBase/LControlFactory.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/ControlBase/LMenuDescriptor.h"
#include "KWFramework/ControlBase/LMenuItemDescriptor.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/ControlBase/LVisualPartDescriptor.h"
#include "KWFramework/ControlBase/ResizeType.h"
#include "KWFramework/ControlBase/SkinLog.h"
#include "KWFramework/ControlBase/SkinNames.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/SkinEditor/LColorizerEditPanel.h"
#include "KWFramework/Controls/LComboBox.h"
#include "KWFramework/Controls/LListBox.h"
#include "KWFramework/Controls/LNumericUpDown.h"
#include "KWFramework/SkinEditor/SkinEditorWindows.h"
#include "KWFramework/Notification/CAutoNotificationDisabler.h"
#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/Utilities/Graphics/LBitmap.h"
#include "KWFramework/Utilities/Storage/File.h"

#include <stdexcept>
#include <string>

namespace KW {

namespace {

// Axis index passed to the placement, grow and shrink calls; it matches the layout's y entry used
// in PartPanelTakeRoom.
constexpr std::int32_t kPartPanelHeightAxis = 1;
// Upper end of the size and offset ranges while no loaded image sets a tighter one.
constexpr std::int32_t kPartPanelNoImageLimit = 9999;
constexpr std::int32_t kPartPanelRenameLine = 111;

// A part panel inside another panel takes no room while it is hidden, and
// the height its skin gives it (which its skin may keep down to what its
// rows need) when it is shown again. A panel that is a window keeps its size.
void PartPanelTakeRoom(LControl& panel, bool room)
{
    // Without a parent the panel is a window of its own, so its size is left alone.
    if (!panel.GetParent())
        return;
    PositionSpec position;
    SizeSpec size;
    // The current placement is read first because SetAxisPlacement takes position and size
    // together; the position goes back unchanged and the size alone is replaced below.
    if (panel.GetAxisPlacement(kPartPanelHeightAxis, position, size) < 0)
        return;
    const RCPtr<LControlDescriptor>& descriptor = panel.GetDescriptor();
    if (!room) {
        // A size of its own kind with offset 0 gives the panel no height, whatever its skin asks
        // for.
        size.kind = SizeSelf;
        size.absOffset = 0.0;
    } else if (descriptor && descriptor->GetLayout()) {
        // Starts again from the skin's layout rather than from the current size, which an earlier
        // hide has set to 0. The layout holds unscaled units, so a height of 200 at a scale factor
        // of 1.5 becomes 300; the multiplication changes the local copy, not the shared
        // descriptor.
        size = descriptor->GetLayout()->y.size;
        size.absOffset *= panel.GetScaleFactor();
    } else {
        // With no layout to read the height from, the present placement stays.
        return;
    }
    panel.SetAxisPlacement(kPartPanelHeightAxis, position, size);
}

// The child of that name and class; a missing one is named in the debug log
// and ends the set-up with a runtime error.
template <class T>
RCPtr<T> BindPartPanelChild(const LControl* in, const char16_t* name)
{
    // The last argument is the class name handed to the shared binding helper along with the
    // child's name.
    return BindChildAs<T>(in, name, "LPartEditPanel");
}

// A number entry's value as an integer, halves away from zero.
std::int32_t PartPanelNumber(const LControl& upDown)
{
    // The control holds its value normalized to its range, so it is converted back to a number
    // first. Rounding comes before the cast because the cast truncates: a result of 63.9999 would
    // otherwise become 63 instead of 64.
    return static_cast<std::int32_t>(RoundHalfAway(upDown.ValueFromNormalized(upDown.GetValue())));
}

// Turns a control into the counted distributor pointer that registering and muting expect as the
// sender.
RCPtr<LNotificationDistributor> PartPanelSource(LControl* control)
{
    return RCPtr<LNotificationDistributor>(control);
}

} // namespace

LPartEditPanel::LPartEditPanel(const RCPtr<LControl>& parent, const WideString& name)
    : LControlLevel(parent, name)
{
}

// Drops the references in a set order, the controls first and the inherited notification handler
// last.
LPartEditPanel::~LPartEditPanel()
{
    mHeaderRCPtr = nullptr;
    mNameCollapseButtonRCPtr = nullptr;
    mExpandCollapseRCPtr = nullptr;
    mPartNameRCPtr = nullptr;
    mPartEditorRCPtr = nullptr;
    mAlphaMaskHeaderRCPtr = nullptr;
    mAlphaMaskEditorRCPtr = nullptr;
    mUsesAlphaMaskRCPtr = nullptr;
    mColorizerRCPtr = nullptr;
    mImageHeaderRCPtr = nullptr;
    mImageEditorRCPtr = nullptr;
    mUsesImageFileRCPtr = nullptr;
    mXRCPtr = nullptr;
    mYRCPtr = nullptr;
    mPartSizeRCPtr = nullptr;
    mWidthRCPtr = nullptr;
    mHeightRCPtr = nullptr;
    mResizeTypePanelRCPtr = nullptr;
    mResizeTypeRCPtr = nullptr;
    mImageFileRCPtr = nullptr;
    mNotificationHandlerRCPtr = nullptr;
}

KWRESULT LPartEditPanel::ReleaseInternalReferences()
{
    // Undoes the menu registration made in Initialize. The flag is cleared at once, so a second
    // call cannot drop the internal count twice, and a panel whose Initialize stopped before the
    // menu step has nothing to undo.
    if (mMenuTargetHeld) {
        mMenuTargetHeld = false;
        DropInternalCount();
        if (mPartNameRCPtr)
            mPartNameRCPtr->SetMenuTarget(nullptr);
    }
    return LPanel::ReleaseInternalReferences();
}

KWRESULT LPartEditPanel::Initialize()
{
    const KWRESULT base = LPanel::Initialize();
    if (base < 0)
        return base;
    try {
        // The handler is made before the binding starts because the registrations below go through
        // it; a failed allocation is turned into a result code here.
        mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    } catch (const std::exception&) {
        return E_FAIL;
    }
    // Keeps the panel alive until the method returns, even if a notification raised on the way
    // releases the owner's reference. The other methods hold themselves for the same reason.
    const RCPtr<LControl> hold(this);
    const RCPtr<Handler> handler = mNotificationHandlerRCPtr;
    try {
        // Containers are bound before their contents, since each lookup starts from a parent found
        // earlier. The first child that cannot be bound throws and leaves the rest null.
        mHeaderRCPtr = BindPartPanelChild<LPanel>(this, u"panelHeader");
        mNameCollapseButtonRCPtr = BindPartPanelChild<LPanel>(this, u"panelNameCollapseButton");
        mPartEditorRCPtr = BindPartPanelChild<LPanel>(this, u"panelPartEditor");
        mImageHeaderRCPtr = BindPartPanelChild<LPanel>(mPartEditorRCPtr.Get(), u"paneImageSettingsHeader");
        mUsesImageFileRCPtr = BindPartPanelChild<LButton>(mImageHeaderRCPtr.Get(), u"buttonUsesImageFile");
        mImageEditorRCPtr = BindPartPanelChild<LPanel>(mPartEditorRCPtr.Get(), u"panelImageSettingsEditor");
        mPartSizeRCPtr = BindPartPanelChild<LPanel>(mPartEditorRCPtr.Get(), u"panelPartSize");
        mResizeTypePanelRCPtr = BindPartPanelChild<LPanel>(mPartEditorRCPtr.Get(), u"panelResizeType");
        mAlphaMaskHeaderRCPtr = BindPartPanelChild<LPanel>(mPartEditorRCPtr.Get(), u"panelAlphaMaskSettingsHeader");
        mAlphaMaskEditorRCPtr = BindPartPanelChild<LPanel>(mPartEditorRCPtr.Get(), u"panelAlphaMaskSetingsEditor");
        mUsesAlphaMaskRCPtr = BindPartPanelChild<LButton>(mAlphaMaskHeaderRCPtr.Get(), u"buttonUsesAlphaMask");
        mPartNameRCPtr = BindPartPanelChild<LComboBox>(mNameCollapseButtonRCPtr.Get(), u"comboTextBoxPartName");
        mExpandCollapseRCPtr = BindPartPanelChild<LButton>(mNameCollapseButtonRCPtr.Get(), u"buttonExpandCollapse");
        mExpandCollapseRCPtr->SetAutoValueSet(true);
        handler->RegisterForNotification(&LPartEditPanel::OnExpandCollapseChange,
                                         PartPanelSource(mExpandCollapseRCPtr.Get()), u"NID_VALUE_CHANGE");
        mWidthRCPtr = BindPartPanelChild<LNumericUpDown>(mPartSizeRCPtr.Get(), u"numericUpDownWidth");
        mHeightRCPtr = BindPartPanelChild<LNumericUpDown>(mPartSizeRCPtr.Get(), u"numericUpDownHeight");
        mImageFileRCPtr = BindPartPanelChild<LComboBox>(mImageEditorRCPtr.Get(), u"comboBoxImageFile");
        const RCPtr<LControl> offset = BindPartPanelChild<LControl>(mImageEditorRCPtr.Get(), u"xyValuesPanelOffset");
        mXRCPtr = BindPartPanelChild<LNumericUpDown>(offset.Get(), u"numericUpDownX");
        mYRCPtr = BindPartPanelChild<LNumericUpDown>(offset.Get(), u"numericUpDownY");
        mResizeTypeRCPtr = BindPartPanelChild<LComboBox>(mResizeTypePanelRCPtr.Get(), u"comboBoxResizeType");
        mColorizerRCPtr = BindPartPanelChild<LColorizerEditPanel>(mPartEditorRCPtr.Get(), u"colorizorPanel");
        // The switch is normally found in the colorizer panel's header. If it is not there, a
        // direct child of that name is required; the call is made for its exception, and its
        // result is not kept.
        if (GetColorizerSwitch() == nullptr)
            BindPartPanelChild<LButton>(mColorizerRCPtr.Get(), u"buttonEnabled");

        // Filling the ranges and the image list counts as an update by the code, not as an edit.
        mUpdating = true;
        for (LNumericUpDown* number : {mWidthRCPtr.Get(), mHeightRCPtr.Get(), mXRCPtr.Get(), mYRCPtr.Get()})
            number->SetValueRange(0.0, kPartPanelNoImageLimit, 0);
        StringArray images;
        // Without a current control factory the image list stays empty.
        if (const RCPtr<LControlFactory>& factory = GetCurrentControlFactory())
            factory->GetSkinImageNames(images);
        mImageFileRCPtr->SetItems(images);
        mImageFileRCPtr->SetSelectedIndex(0);
        mUpdating = false;
        // Set before the senders are registered, so OnPartControlChange finds the panel ready from
        // its first notification.
        mBound = true;

        for (LControl* sender : {static_cast<LControl*>(mPartNameRCPtr.Get()), static_cast<LControl*>(mXRCPtr.Get()),
                                 static_cast<LControl*>(mYRCPtr.Get()), static_cast<LControl*>(mWidthRCPtr.Get()),
                                 static_cast<LControl*>(mHeightRCPtr.Get()),
                                 static_cast<LControl*>(mResizeTypeRCPtr.Get()),
                                 static_cast<LControl*>(mImageFileRCPtr.Get()),
                                 static_cast<LControl*>(mColorizerRCPtr.Get()),
                                 static_cast<LControl*>(mUsesImageFileRCPtr.Get()),
                                 static_cast<LControl*>(mUsesAlphaMaskRCPtr.Get())}) {
            // Combo boxes announce a choice as a selection change, while the number boxes,
            // switches and colorizer panel announce a value change; one handler serves both kinds.
            const bool isCombo = dynamic_cast<LComboBox*>(sender) != nullptr;
            handler->RegisterForNotification(&LPartEditPanel::OnPartControlChange, PartPanelSource(sender),
                                             isCombo ? u"NID_SELECTION_CHANGE" : u"NID_VALUE_CHANGE");
        }

        const RCPtr<LMenuDescriptor> menu(new LMenuDescriptor());
        menu->AddItem(0, WideString(u"Rename Part..."), WideString(u"NID_RENAME_COMPONENT"), true, false);
        mPartNameRCPtr->SetContextMenu(menu);
        // The name box now refers to this panel while the panel refers to the name box. Counting
        // that reference as internal and recording it in mMenuTargetHeld lets
        // ReleaseInternalReferences break the cycle; the three steps belong together.
        mPartNameRCPtr->SetMenuTarget(RCPtr<LNotificationReceiver>(this));
        AddInternalCount();
        mMenuTargetHeld = true;
        // Registered for any sender rather than for one bound control; OnRenamePart therefore
        // checks the notification itself before it acts.
        if (Failed(handler->RegisterForNotificationFromAny(&LPartEditPanel::OnRenamePart, u"NID_RENAME_COMPONENT")))
            ThrowFailedResult(FormatFailedResult(
                E_FAIL, " : " + FormatWhere("KW::LPartEditPanel::Initialize", __FILE__, kPartPanelRenameLine)));
    } catch (const std::runtime_error&) {
        // Binding errors end up here. Clearing mBound makes later calls return E_FAIL instead of
        // using children that may be null.
        mUpdating = false;
        mBound = false;
        return E_FAIL;
    }
    return 0;
}

// Looks the switch up on each call and returns null when the colorizer panel, its header or the
// button is missing, or when the button has another class. Callers have to test the result.
LButton* LPartEditPanel::GetColorizerSwitch() const
{
    if (!mColorizerRCPtr)
        return nullptr;
    const RCPtr<LControl>& header = mColorizerRCPtr->GetChild(u"panelHeader");
    return header ? dynamic_cast<LButton*>(header->GetChild(u"buttonEnabled").Get()) : nullptr;
}

// Relies on the caller having checked mBound. The result is empty when the image switch is off, no
// name is chosen, there is no factory or the factory cannot resolve the name; callers treat these
// cases alike, as a part without an image.
WideString LPartEditPanel::GetImagePath() const
{
    WideString path;
    if (!mUsesImageFileRCPtr->IsOn())
        return path;
    const WideString name = mImageFileRCPtr->GetText();
    const RCPtr<LControlFactory>& factory = GetCurrentControlFactory();
    // A failed lookup may have written to the path, so it is cleared to keep empty as the one sign
    // of no image.
    if (factory && !name.IsEmpty() && Failed(factory->GetImageFilePath(path, name)))
        path.Clear();
    return path;
}

void LPartEditPanel::FillPartNames()
{
    StringArray names;
    GetPartNames(names, false);
    mPartNameRCPtr->SetItems(names);
}

KWRESULT LPartEditPanel::SetPart(const RCPtr<LVisualPartDescriptor>& given)
{
    if (!mBound)
        return E_FAIL;
    const RCPtr<LControl> hold(this);
    // From here to the end of the method, notifications from the controls still update the
    // sections but do not build a part or send a report.
    mUpdating = true;
    RCPtr<LVisualPartDescriptor> part = given;
    if (!part)
        part = MakePartFromColorizer(MakeColorizer(ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f)), 16, 16, kResizeTile, 1.0f,
                                     ImageSource());
    // The ranges of the part shown before would cut this part's values:
    // they are opened first, and an image narrows them again below.
    mWidthRCPtr->SetValueRange(1, kPartPanelNoImageLimit, 0);
    mHeightRCPtr->SetValueRange(1, kPartPanelNoImageLimit, 0);
    mXRCPtr->SetValueRange(0, kPartPanelNoImageLimit, 0);
    mYRCPtr->SetValueRange(0, kPartPanelNoImageLimit, 0);
    mWidthRCPtr->SetScaledValue(part->GetWidth());
    mHeightRCPtr->SetScaledValue(part->GetHeight());

    FillPartNames();
    // An automatic name is shown as text with no entry selected; another name is shown by
    // selecting its entry in the list just refilled.
    if (IsAutomaticName(part->GetName())) {
        mPartNameRCPtr->SetSelectedIndex(-1);
        mPartNameRCPtr->SetText(part->GetName());
    } else if (const RCPtr<LListBox> list = mPartNameRCPtr->GetListBox()) {
        mPartNameRCPtr->SetSelectedIndex(list->SelectItemByText(part->GetName(), -1, true));
    }
    mResizeTypeRCPtr->SetSelectedIndex(part->GetResizeType());
    mColorizerRCPtr->SetColorizer(part->GetColorizer(), part->GetAlphaModifier());

    const ImageSource& image = part->GetImage();
    if (image.fileName.IsEmpty()) {
        mUsesImageFileRCPtr->SetOn(false);
    } else {
        // The switch, the offset and the file have to be set before UpdateSizeLimits, which reads
        // them back from the controls to find the image and the room left in it.
        mUsesImageFileRCPtr->SetOn(true);
        mXRCPtr->SetScaledValue(image.x);
        mYRCPtr->SetScaledValue(image.y);
        // The part keeps a file path while the box lists image names, so the lookup uses the last
        // path component: "skins/dark/button.png" is searched as "button.png".
        if (const RCPtr<LListBox> list = mImageFileRCPtr->GetListBox())
            mImageFileRCPtr->SetSelectedIndex(list->FindItemByText(File::ExtractFileName(image.fileName), true));
        UpdateSizeLimits();
    }
    // Set here as well as in OnPartControlChange, because a switch that already had the right
    // state may not have sent a notification.
    mColorizerRCPtr->SetColorizerOptional(mUsesImageFileRCPtr->IsOn());
    // Switching the button off reaches SetExpanded through OnExpandCollapseChange. If it is
    // already off there is no change to announce, so the sections are closed directly.
    if (mExpandCollapseRCPtr->IsOn())
        mExpandCollapseRCPtr->SetOn(false);
    else
        SetExpanded(false);
    mUpdating = false;
    return 0;
}

KWRESULT LPartEditPanel::GetPart(RCPtr<LVisualPartDescriptor>& part)
{
    // Cleared first, so the caller never keeps an old part when the call fails.
    part = nullptr;
    if (!mBound)
        return E_FAIL;
    const RCPtr<LControl> hold(this);
    const WideString path = GetImagePath();
    const std::int32_t width = PartPanelNumber(*mWidthRCPtr);
    const std::int32_t height = PartPanelNumber(*mHeightRCPtr);
    const std::int32_t resize = mResizeTypeRCPtr->GetSelectedIndex();
    RCPtr<LColorizer> colorizer;
    float alphaModifier = 1.0f;
    mColorizerRCPtr->GetColorizer(colorizer, alphaModifier);
    // The path decides the kind of part: with one, the image is the source and the colorizer is
    // passed along with it; without one, the colorizer alone makes the part.
    if (!path.IsEmpty()) {
        ImageSource image;
        image.fileName = path;
        // The size boxes also give the size of the area taken from the image. Offset 8, 4 with
        // size 16 by 12 takes columns 8 to 23 and rows 4 to 15.
        image.x = PartPanelNumber(*mXRCPtr);
        image.y = PartPanelNumber(*mYRCPtr);
        image.width = width;
        image.height = height;
        part = MakePartFromImage(image, resize, colorizer, alphaModifier, ImageSource());
    } else {
        part = MakePartFromColorizer(colorizer, width, height, resize, alphaModifier, ImageSource());
    }
    if (part) {
        // The name changes with the values, so the box is brought up to date; the flag stops that
        // text change from being handled as a name picked by the user.
        mUpdating = true;
        mPartNameRCPtr->SetText(part->GetName());
        mUpdating = false;
    }
    return 0;
}

// Reads the four numbers, sets new ranges and writes the numbers back. For an image of 100 by 50
// and an offset of 30, 10, X runs to 99, Y to 49, width from 1 to 70 and height from 1 to 40; a
// width of 90 is cut to 70.
KWRESULT LPartEditPanel::UpdateSizeLimits()
{
    if (!mBound)
        return E_FAIL;
    const RCPtr<LControl> hold(this);
    using Muted = CAutoNotificationDisabler<LPartEditPanel>;
    // The four objects mute the number boxes until the method returns. Otherwise each range or
    // value set below could call OnPartControlChange, which calls this method again.
    const Muted mutedWidth(mNotificationHandlerRCPtr, PartPanelSource(mWidthRCPtr.Get()), u"NID_VALUE_CHANGE");
    const Muted mutedHeight(mNotificationHandlerRCPtr, PartPanelSource(mHeightRCPtr.Get()), u"NID_VALUE_CHANGE");
    const Muted mutedX(mNotificationHandlerRCPtr, PartPanelSource(mXRCPtr.Get()), u"NID_VALUE_CHANGE");
    const Muted mutedY(mNotificationHandlerRCPtr, PartPanelSource(mYRCPtr.Get()), u"NID_VALUE_CHANGE");

    const WideString path = GetImagePath();
    // Read before a range is touched: the boxes hold normalized values, so the same stored value
    // can mean another number once the range differs.
    const std::int32_t x = PartPanelNumber(*mXRCPtr);
    const std::int32_t y = PartPanelNumber(*mYRCPtr);
    std::int32_t width = PartPanelNumber(*mWidthRCPtr);
    std::int32_t height = PartPanelNumber(*mHeightRCPtr);
    const RCPtr<LBitmap> image = path.IsEmpty() ? nullptr : LBitmap::GetCachedBitmap(path);
    if (image) {
        const PointT<int> size = image->GetSize();
        mXRCPtr->SetValueRange(0, size.x - 1, 0);
        mYRCPtr->SetValueRange(0, size.y - 1, 0);
        mWidthRCPtr->SetValueRange(1, size.x - x, 0);
        mHeightRCPtr->SetValueRange(1, size.y - y, 0);
        mWidthRCPtr->SetScaledValue(width);
        mHeightRCPtr->SetScaledValue(height);
        // Reading the sizes back picks up any cut made by the new range, so the final writes below
        // use the limited numbers.
        width = PartPanelNumber(*mWidthRCPtr);
        height = PartPanelNumber(*mHeightRCPtr);
    } else {
        mWidthRCPtr->SetValueRange(1, kPartPanelNoImageLimit, 0);
        mHeightRCPtr->SetValueRange(1, kPartPanelNoImageLimit, 0);
        mXRCPtr->SetValueRange(0, kPartPanelNoImageLimit, 0);
        mYRCPtr->SetValueRange(0, kPartPanelNoImageLimit, 0);
    }
    // Puts the numbers back now that the ranges are final.
    mWidthRCPtr->SetScaledValue(width);
    mHeightRCPtr->SetScaledValue(height);
    mXRCPtr->SetScaledValue(x);
    mYRCPtr->SetScaledValue(y);
    return 0;
}

KWRESULT LPartEditPanel::SetExpanded(bool expanded)
{
    if (!mBound)
        return E_FAIL;
    const RCPtr<LControl> hold(this);
    if (expanded) {
        // Both editors are grown here with the other sections; the two tests that follow then
        // shrink the one whose switch is off, so an unused editor stays closed in an expanded
        // panel.
        for (LPanel* section : {mImageHeaderRCPtr.Get(), mImageEditorRCPtr.Get(), mResizeTypePanelRCPtr.Get(),
                                mPartSizeRCPtr.Get(), mAlphaMaskHeaderRCPtr.Get(), mAlphaMaskEditorRCPtr.Get()})
            section->BeginGrow(kPartPanelHeightAxis);
        if (mUsesAlphaMaskRCPtr->IsOn())
            mAlphaMaskEditorRCPtr->BeginGrow(kPartPanelHeightAxis);
        else
            mAlphaMaskEditorRCPtr->BeginShrink(kPartPanelHeightAxis);
        if (mUsesImageFileRCPtr->IsOn())
            mImageEditorRCPtr->BeginGrow(kPartPanelHeightAxis);
        else
            mImageEditorRCPtr->BeginShrink(kPartPanelHeightAxis);
    } else {
        for (LPanel* section : {mImageHeaderRCPtr.Get(), mImageEditorRCPtr.Get(), mResizeTypePanelRCPtr.Get(),
                                mPartSizeRCPtr.Get(), mAlphaMaskEditorRCPtr.Get(), mAlphaMaskHeaderRCPtr.Get()})
            section->BeginShrink(kPartPanelHeightAxis);
    }
    // The colorizer panel manages its own rows, so it is told the state instead of being resized
    // like the sections above.
    mColorizerRCPtr->SetCollapsed(!expanded);
    return 0;
}

KWRESULT LPartEditPanel::SetCollapsed(bool collapsed)
{
    if (!mBound)
        return E_FAIL;
    const RCPtr<LControl> hold(this);
    // The whole panel goes: its frame and the colorizer panel's modifier
    // row, which stay while only the rows are closed, go with it.
    SetVisible(!collapsed);
    // Hiding alone would leave a gap in the parent's layout; this gives the height back or claims
    // it again.
    PartPanelTakeRoom(*this, !collapsed);
    if (collapsed) {
        // The expand button is not touched, so it still holds the state that the last line of this
        // method restores.
        for (LPanel* section : {mHeaderRCPtr.Get(), mNameCollapseButtonRCPtr.Get(), mImageHeaderRCPtr.Get(),
                                mImageEditorRCPtr.Get(), mResizeTypePanelRCPtr.Get(), mPartSizeRCPtr.Get(),
                                mAlphaMaskEditorRCPtr.Get(), mAlphaMaskHeaderRCPtr.Get()})
            section->BeginShrink(kPartPanelHeightAxis);
        mColorizerRCPtr->SetCollapsed(true);
        return 0;
    }
    mHeaderRCPtr->BeginGrow(kPartPanelHeightAxis);
    mNameCollapseButtonRCPtr->BeginGrow(kPartPanelHeightAxis);
    // The detail sections return as the button says: a panel hidden while expanded comes back
    // expanded, one hidden with closed details shows its name row again.
    return SetExpanded(mExpandCollapseRCPtr->IsOn());
}

NHRESULT LPartEditPanel::OnExpandCollapseChange(NotificationDistributorRCPtr, ConstNotificationRCPtr)
{
    if (mBound)
        SetExpanded(mExpandCollapseRCPtr->IsOn());
    return 1;
}

// Shared handler for the part's controls; the sender decides which steps run. Work on the sections
// comes before the mUpdating test, so it also happens while SetPart fills the controls, whereas
// building and reporting a part are left to real edits.
NHRESULT LPartEditPanel::OnPartControlChange(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr)
{
    if (!mBound)
        return 1;
    const RCPtr<LControl> hold(this);
    const LNotificationDistributor* sender = distributor.Get();
    // Compares distributor pointers, so the child is converted to that base class before the
    // addresses are matched.
    const auto is = [sender](LControl* child) { return sender == static_cast<LNotificationDistributor*>(child); };
    mColorizerRCPtr->SetColorizerOptional(mUsesImageFileRCPtr->IsOn());
    if (is(mUsesImageFileRCPtr.Get()) || is(mUsesAlphaMaskRCPtr.Get())) {
        // Opens or closes the editor belonging to the switch, but only as far as the expand button
        // allows.
        SetExpanded(mExpandCollapseRCPtr->IsOn());
        if (mUpdating)
            return 1;
        // Numbers entered without an image may exceed its pixels, so they are fitted as soon as an
        // image is in use.
        if (mUsesImageFileRCPtr->IsOn())
            UpdateSizeLimits();
        // An image replaces the colorizer, which stays available as a tint.
        LButton* colorizerSwitch = GetColorizerSwitch();
        if (colorizerSwitch != nullptr && colorizerSwitch->IsEnabled(true))
            colorizerSwitch->SetOn(false);
    }
    if (mUpdating)
        return 1;
    if (is(mImageFileRCPtr.Get())) {
        using Muted = CAutoNotificationDisabler<LPartEditPanel>;
        // Muted to the end of this block. Without it each number set here could come back to this
        // handler and send a report of its own, instead of the single one at the end.
        const Muted mutedWidth(mNotificationHandlerRCPtr, PartPanelSource(mWidthRCPtr.Get()), u"NID_VALUE_CHANGE");
        const Muted mutedHeight(mNotificationHandlerRCPtr, PartPanelSource(mHeightRCPtr.Get()), u"NID_VALUE_CHANGE");
        const Muted mutedX(mNotificationHandlerRCPtr, PartPanelSource(mXRCPtr.Get()), u"NID_VALUE_CHANGE");
        const Muted mutedY(mNotificationHandlerRCPtr, PartPanelSource(mYRCPtr.Get()), u"NID_VALUE_CHANGE");
        // A newly chosen file starts with the whole image: for one of 64 by 32 pixels the offset
        // is 0, 0, the width 64 and the height 32. Each range is set before its value, since the
        // previous image's range could cut it.
        mXRCPtr->SetScaledValue(0);
        mYRCPtr->SetScaledValue(0);
        const WideString path = GetImagePath();
        const RCPtr<LBitmap> image = path.IsEmpty() ? nullptr : LBitmap::GetCachedBitmap(path);
        if (image) {
            const PointT<int> size = image->GetSize();
            mWidthRCPtr->SetValueRange(1, size.x, 0);
            mWidthRCPtr->SetScaledValue(size.x);
            mHeightRCPtr->SetValueRange(1, size.y, 0);
            mHeightRCPtr->SetScaledValue(size.y);
        } else {
            // Without a loaded image the sizes keep their numbers and get the wide range.
            mWidthRCPtr->SetValueRange(1, kPartPanelNoImageLimit, 0);
            mHeightRCPtr->SetValueRange(1, kPartPanelNoImageLimit, 0);
        }
    }
    if (is(mHeightRCPtr.Get()) || is(mWidthRCPtr.Get()) || is(mXRCPtr.Get()) || is(mYRCPtr.Get()))
        UpdateSizeLimits();
    if (is(mPartNameRCPtr.Get())) {
        // Picking a name replaces the values in the controls with those of the found part, and
        // SetPart also closes the details. If the lookup gives null, the default part is shown.
        SetPart(FindVisualPartDescriptor(mPartNameRCPtr->GetText(), true));
    } else {
        RCPtr<LVisualPartDescriptor> dropped;
        // Called for its side effect of showing the matching part's name in the name box; the part
        // itself is not needed here, as the owner fetches it after the report.
        GetPart(dropped);
    }
    // Sent after the controls and the name agree, so an owner that calls GetPart from its handler
    // reads the finished state.
    Notify(u"NID_VALUE_CHANGE");
    return 1;
}

NHRESULT LPartEditPanel::OnRenamePart(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    if (!mBound || !GetDescriptor() || !notification)
        return 0;
    // Because the registration accepts any sender, notifications that are not an activation of
    // this menu item are passed over.
    if (!IsMenuItemActivation(notification, u"NID_RENAME_COMPONENT"))
        return 0;
    const RCPtr<LControl> hold(this);
    StringArray names;
    GetPartNames(names, true);
    WideString newName;
    // Nothing is renamed when no new name is obtained.
    if (!AskNewComponentName(WideString(u"Visual Part"), mPartNameRCPtr->GetText(), names, newName))
        return 0;
    // The box still shows the old name here, which is why the list is refilled after the rename
    // and not before it.
    RenamePart(mPartNameRCPtr->GetText(), newName);
    // Refilling the list and selecting the new name would otherwise look like a picked name and
    // lead to SetPart and a change report.
    mUpdating = true;
    FillPartNames();
    if (const RCPtr<LListBox> list = mPartNameRCPtr->GetListBox())
        mPartNameRCPtr->SetSelectedIndex(list->SelectItemByText(newName, -1, true));
    mUpdating = false;
    return 0;
}

} // namespace KW
