/*
 * Edits one placement record through child controls: a setter writes the record into the editors,
 * a change by the user is passed on to the owner, and a getter builds a record from the editors
 * again. Initialize finds the children, picks the mode and sets mBound last; until then setters
 * and getters refuse and changes are ignored. The order of the reference list ties each setter to
 * its getter, because an index in it stands for a kind. While mUpdating is set, the setters' own
 * writes are not reported as changes.
 */
#include "KWFramework/SkinEditor/LSizeOrPositionPanel.h"

#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/Controls/LButton.h"
#include "KWFramework/Controls/LComboBox.h"
#include "KWFramework/Controls/LNumericUpDown.h"
#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/System/DebugLog.h"
#include "KWFramework/Utilities/Storage/LTaggableObject.h"

#include <cmath>
#include <stdexcept>

namespace KW {
namespace {

// The child of that name and class, or null after a line in the debug log.
template <class T>
RCPtr<T> PlacementPanelChild(const LControl* parent, const char16_t* name)
{
    // A null parent also ends in null and a log line, so a missing container such as
    // "relativeAbsolutePanel" needs no test of its own: the lookups of its children fail too, and
    // the caller tests those results. The dynamic_cast turns a child of another class into null.
    RCPtr<T> child;
    if (parent != nullptr)
        child = RCPtr<T>(dynamic_cast<T*>(parent->GetChild(WideString(name)).Get()));
    if (!child)
        DebugLog::GetInstance().GetNarrowStream()
            << "LSizeOrPositionPanel: the skin has no usable child \"" << WideString(name).ToNarrow().GetText()
            << "\"" << std::endl;
    return child;
}

// An absolute amount read back as a whole number, halves away from zero.
// The editor keeps its value as a fraction of its range, which can bring a
// half back a hair below it: the value is taken to six decimals first.
double PlacementWholeAmount(double value)
{
    // For 2.5 read back as 2.4999999998, the inner step gives round(2499999.9998) / 1e6 = 2.5,
    // which then becomes 3; rounding at once would give 2. In the same way -2.5 becomes -3.
    return RoundHalfAway(std::round(value * 1e6) / 1e6);
}

// The height axis, on which the sibling-measure section opens and closes.
constexpr std::int32_t kPlacementPanelSectionAxis = 1;

} // namespace

LSizeOrPositionPanel::LSizeOrPositionPanel(const RCPtr<LControl>& parent, const WideString& name)
    : LControlLevel(parent, name)
{
}

LSizeOrPositionPanel::~LSizeOrPositionPanel()
{
    mReferenceListRCPtr = nullptr;
    mAbsoluteEditorRCPtr = nullptr;
    mRelativeEditorRCPtr = nullptr;
    mDockedRCPtr = nullptr;
    mAnchorEditorRCPtr = nullptr;
    mSiblingMeasuresRCPtr = nullptr;
    mToSiblingLayoutRCPtr = nullptr;
    mToSiblingWidthRCPtr = nullptr;
    mToSiblingHeightRCPtr = nullptr;
    mNotificationHandlerRCPtr = nullptr;
}

KWRESULT LSizeOrPositionPanel::Initialize()
{
    const KWRESULT result = LPanel::Initialize();
    if (result < 0)
        return result;
    mNotificationHandlerRCPtr = RCPtr<Handler>(new Handler(this));
    const auto watch = [this](const RCPtr<LControl>& child, const char16_t* id) {
        mNotificationHandlerRCPtr->RegisterForNotification(&LSizeOrPositionPanel::OnChildChanged,
                                                           RCPtr<LNotificationDistributor>(child.Get()), id);
    };
    try {
        // This child alone decides the mode. It is looked up without a log line here, because its
        // absence is normal in a size panel.
        if (GetChild(WideString(u"comboBoxPositionToControl"))) {
            mMode = kPositionMode;
            mReferenceListRCPtr = PlacementPanelChild<LComboBox>(this, u"comboBoxPositionToControl");
            mDockedRCPtr = PlacementPanelChild<LButton>(this, u"buttonIsDocked");
            mAnchorEditorRCPtr = PlacementPanelChild<LNumericUpDown>(this, u"numericUpDownAnchor");
            if (!mReferenceListRCPtr || !mDockedRCPtr || !mAnchorEditorRCPtr)
                return E_FAIL;
            mAnchorEditorRCPtr->SetValueRange(0.0, 1.0, 0);
            mAnchorEditorRCPtr->SetDecimalPlaces(4);
            mAnchorEditorRCPtr->SetIncrement(0.05);
            watch(mDockedRCPtr, u"NID_VALUE_CHANGE");
            watch(mAnchorEditorRCPtr, u"NID_VALUE_CHANGE");
        } else {
            mMode = kSizeMode;
            mReferenceListRCPtr = PlacementPanelChild<LComboBox>(this, u"comboBoxSizeToControl");
            if (!mReferenceListRCPtr)
                return E_FAIL;
        }
        const RCPtr<LControl> amounts = PlacementPanelChild<LControl>(this, u"relativeAbsolutePanel");
        mAbsoluteEditorRCPtr = PlacementPanelChild<LNumericUpDown>(amounts.Get(), u"numericUpDownAbsSize");
        mRelativeEditorRCPtr = PlacementPanelChild<LNumericUpDown>(amounts.Get(), u"numericUpDownRelativeSize");
        if (!mAbsoluteEditorRCPtr || !mRelativeEditorRCPtr)
            return E_FAIL;
        mAbsoluteEditorRCPtr->SetValueRange(-9999.0, 9999.0, 0);
        mAbsoluteEditorRCPtr->SetIncrement(1.0);
        mRelativeEditorRCPtr->SetValueRange(-999.9999, 999.9999, 0);
        mRelativeEditorRCPtr->SetDecimalPlaces(4);
        mRelativeEditorRCPtr->SetIncrement(0.05);

        // The section is optional, but a skin that has it must supply all three buttons.
        if (const RCPtr<LControl>& section = GetChild(WideString(u"sizeToSibTypePanel"))) {
            mSiblingMeasuresRCPtr = section;
            mToSiblingLayoutRCPtr = PlacementPanelChild<LButton>(section.Get(), u"toSibLayout");
            if (!mToSiblingLayoutRCPtr)
                KW_THROW_NULL_POINTER("Child Control Not Found", "KW::LSizeOrPositionPanel::Initialize");
            mToSiblingWidthRCPtr = PlacementPanelChild<LButton>(section.Get(), u"toSibWidth");
            if (!mToSiblingWidthRCPtr)
                KW_THROW_NULL_POINTER("Child Control Not Found", "KW::LSizeOrPositionPanel::Initialize");
            mToSiblingHeightRCPtr = PlacementPanelChild<LButton>(section.Get(), u"toSibHeight");
            if (!mToSiblingHeightRCPtr)
                KW_THROW_NULL_POINTER("Child Control Not Found", "KW::LSizeOrPositionPanel::Initialize");
            // Layout is the measure GetSize falls back to when neither width nor height is on. It
            // is switched on before it is watched, and mBound is still false, so nothing is
            // reported to the owner.
            mToSiblingLayoutRCPtr->SetOn(true);
            watch(mToSiblingLayoutRCPtr, u"NID_VALUE_CHANGE");
            watch(mToSiblingWidthRCPtr, u"NID_VALUE_CHANGE");
            watch(mToSiblingHeightRCPtr, u"NID_VALUE_CHANGE");
        }

        watch(mAbsoluteEditorRCPtr, u"NID_VALUE_CHANGE");
        watch(mRelativeEditorRCPtr, u"NID_VALUE_CHANGE");
        watch(mReferenceListRCPtr, u"NID_SELECTION_CHANGE");
    } catch (const std::runtime_error&) {
        // GetSize and OpenSiblingMeasures test these pointers for null, so clearing them leaves no
        // half-bound section behind. mBound stays false, which keeps the setters and getters away
        // from the editors.
        mSiblingMeasuresRCPtr = nullptr;
        mToSiblingLayoutRCPtr = nullptr;
        mToSiblingWidthRCPtr = nullptr;
        mToSiblingHeightRCPtr = nullptr;
        return E_FAIL;
    }
    // Must stay the last step: from here on the setters and getters use the required editors
    // without testing them for null.
    mBound = true;
    return 0;
}

void LSizeOrPositionPanel::SetEditorValue(const RCPtr<LNumericUpDown>& editor, double value)
{
    // SetValue takes the editor's fraction of its range, not the amount. GetEditorValue converts
    // back by the same range, so a range changed between the two calls would give another amount.
    editor->SetValue(editor->NormalizedFromValue(value));
}

double LSizeOrPositionPanel::GetEditorValue(const RCPtr<LNumericUpDown>& editor)
{
    return editor->ValueFromNormalized(editor->GetValue());
}

void LSizeOrPositionPanel::SetAmounts(double absolute, float relative)
{
    // The absolute editor shows whole numbers: it gets the amount as it
    // reads back, halves away from zero, rather than rounding a half itself.
    SetEditorValue(mAbsoluteEditorRCPtr, PlacementWholeAmount(absolute));
    SetEditorValue(mRelativeEditorRCPtr, relative);
}

void LSizeOrPositionPanel::FillReferenceList(std::initializer_list<const char16_t*> fixed, const StringArray* names)
{
    const RCPtr<LComboBox> list = mReferenceListRCPtr;
    // Fixed entries come first so that their index can serve as the kind; the names follow. With
    // PARENT, CLIENT and two names the count is 4 and the first name has index 2. A null list of
    // names adds nothing.
    const std::uint32_t count = static_cast<std::uint32_t>(fixed.size()) + (names != nullptr ? names->GetCount() : 0);
    list->SetItemCount(static_cast<std::int32_t>(count));
    std::int32_t at = 0;
    for (const char16_t* entry : fixed)
        list->SetItemText(at++, WideString(entry));
    if (names != nullptr)
        for (std::uint32_t i = 0; i < names->GetCount(); ++i)
            list->SetItemText(at++, names->GetAt(i));
    mFixedEntryCount = static_cast<std::int32_t>(fixed.size());
}

void LSizeOrPositionPanel::SelectNamedEntry(const WideString& name)
{
    const RCPtr<LComboBox> list = mReferenceListRCPtr;
    std::int32_t found = -1;
    // Searches from the end, so that a control named like a fixed entry, such as "PARENT", is
    // found before that entry. With no match index 0 is selected, and the record then reads back
    // with that fixed reference instead of the name.
    for (std::int32_t i = list->GetItemCount(); i-- > 0 && found < 0;) {
        const RCPtr<LTaggableObject> item = list->GetItemData(i);
        if (item && item->ToString().Compare(name, CaseSensitivity::Sensitive) == 0)
            found = i;
    }
    list->SetSelectedIndex(found >= 0 ? found : 0);
}

WideString LSizeOrPositionPanel::ShownReference() const
{
    return mReferenceListRCPtr->GetText();
}

void LSizeOrPositionPanel::OpenSiblingMeasures(bool open)
{
    const RCPtr<LControl> section = mSiblingMeasuresRCPtr;
    if (!section)
        return;
    if (open)
        section->BeginGrow(kPlacementPanelSectionAxis);
    else
        section->BeginShrink(kPlacementPanelSectionAxis);
}

KWRESULT LSizeOrPositionPanel::SetPosition(const PositionSpec& position, const StringArray& names, bool topLevel)
{
    if (!mBound || mMode != kPositionMode)
        return E_FAIL;
    const RCPtr<LControl> hold(this);
    // Until this is cleared, OnChildChanged ignores the editors, so the owner is never told to
    // read a record that is half loaded.
    mUpdating = true;
    SetAmounts(position.absOffset, position.relOffset);
    if (topLevel)
        FillReferenceList({u"SCREEN", u"ACTIVE_WINDOW", u"MOUSE_POSITION"}, nullptr);
    else
        FillReferenceList({u"PARENT", u"CLIENT"}, &names);
    if (topLevel) {
        mReferenceListRCPtr->SetSelectedIndex(position.kind);
        // The docked flag of a top-level record is not shown: the button is off and disabled, and
        // GetPosition reads back false whatever position.docked was.
        mDockedRCPtr->SetOn(false);
        mDockedRCPtr->SetEnabled(false);
    } else {
        // Kinds below PositionSibling are list indexes as they stand; a sibling is found by name,
        // because its index depends on the names passed in.
        if (position.kind < PositionSibling)
            mReferenceListRCPtr->SetSelectedIndex(position.kind);
        else
            SelectNamedEntry(position.name);
        mDockedRCPtr->SetOn(position.docked);
        mDockedRCPtr->SetEnabled(true);
    }
    SetEditorValue(mAnchorEditorRCPtr, position.anchor);
    mUpdating = false;
    return 0;
}

KWRESULT LSizeOrPositionPanel::SetSize(const SizeSpec& size, const StringArray& names, bool topLevel)
{
    // A position panel never changes its mode, but a size panel may move between size and size
    // limit with each setter, so only the position mode is refused.
    if (!mBound || mMode == kPositionMode)
        return E_FAIL;
    const RCPtr<LControl> hold(this);
    mUpdating = true;
    mMode = kSizeMode;
    SetAmounts(size.absOffset, size.relOffset);
    if (topLevel)
        FillReferenceList({u"SCREEN", u"ACTIVE_WINDOW", u"SELF"}, nullptr);
    else
        FillReferenceList({u"PARENT", u"CLIENT", u"SELF"}, &names);
    if (topLevel || size.kind < SizeSibling) {
        OpenSiblingMeasures(false);
        mReferenceListRCPtr->SetSelectedIndex(size.kind);
    } else {
        SelectNamedEntry(size.name);
        OpenSiblingMeasures(true);
        // Pairs each sibling kind with its button. GetSize makes the reverse choice, so a new
        // measure has to be added in both places.
        const std::pair<std::int32_t, RCPtr<LButton>> measures[] = {
            {SizeSibling, mToSiblingLayoutRCPtr},
            {SizeSiblingWidth, mToSiblingWidthRCPtr},
            {SizeSiblingHeight, mToSiblingHeightRCPtr},
        };
        for (const auto& [kind, button] : measures)
            if (kind == size.kind && button)
                button->SetOn(true);
    }
    mUpdating = false;
    return 0;
}

KWRESULT LSizeOrPositionPanel::SetMinMaxSize(const SizeLimitSpec& limit, const StringArray& names)
{
    if (!mBound || mMode == kPositionMode)
        return E_FAIL;
    const RCPtr<LControl> hold(this);
    mUpdating = true;
    mMode = kSizeLimitMode;
    SetAmounts(limit.absOffset, limit.relOffset);
    FillReferenceList({u"SELF", u"Children"}, &names);
    // Replaces the 2 that FillReferenceList has just stored: "Children" is added as a fixed entry
    // but counts as a name. GetMinMaxSize thus reads index 0 as unnamed and index 1 as the name
    // "Children".
    mFixedEntryCount = 1;
    if (limit.named)
        SelectNamedEntry(limit.name);
    else
        mReferenceListRCPtr->SetSelectedIndex(0);
    mUpdating = false;
    return 0;
}

KWRESULT LSizeOrPositionPanel::GetPosition(PositionSpec& position) const
{
    if (!mBound || mMode != kPositionMode)
        return E_FAIL;
    const std::int32_t p = mReferenceListRCPtr->GetSelectedIndex();
    position.anchor = static_cast<float>(GetEditorValue(mAnchorEditorRCPtr));
    // All indexes from PositionSibling on give the same kind; the shown text then tells which
    // entry was chosen.
    position.kind = p < PositionSibling ? p : PositionSibling;
    position.name = position.kind == PositionSibling ? ShownReference() : WideString();
    position.relOffset = static_cast<float>(GetEditorValue(mRelativeEditorRCPtr));
    position.absOffset = PlacementWholeAmount(GetEditorValue(mAbsoluteEditorRCPtr));
    position.docked = mDockedRCPtr->IsOn();
    return 0;
}

KWRESULT LSizeOrPositionPanel::GetSize(SizeSpec& size) const
{
    if (!mBound || mMode != kSizeMode)
        return E_FAIL;
    const std::int32_t p = mReferenceListRCPtr->GetSelectedIndex();
    size.kind = p < SizeSibling ? p : SizeSibling;
    size.name = WideString();
    if (size.kind == SizeSibling) {
        size.name = ShownReference();
        // Width is asked before height; with neither on, or with no such section in the skin, the
        // kind stays SizeSibling.
        if (mToSiblingWidthRCPtr && mToSiblingWidthRCPtr->IsOn())
            size.kind = SizeSiblingWidth;
        else if (mToSiblingHeightRCPtr && mToSiblingHeightRCPtr->IsOn())
            size.kind = SizeSiblingHeight;
    }
    size.relOffset = static_cast<float>(GetEditorValue(mRelativeEditorRCPtr));
    size.absOffset = PlacementWholeAmount(GetEditorValue(mAbsoluteEditorRCPtr));
    return 0;
}

KWRESULT LSizeOrPositionPanel::GetMinMaxSize(SizeLimitSpec& limit) const
{
    if (!mBound || mMode != kSizeLimitMode)
        return E_FAIL;
    const std::int32_t p = mReferenceListRCPtr->GetSelectedIndex();
    limit.named = p >= mFixedEntryCount;
    limit.name = limit.named ? ShownReference() : WideString();
    limit.relOffset = static_cast<float>(GetEditorValue(mRelativeEditorRCPtr));
    limit.absOffset = PlacementWholeAmount(GetEditorValue(mAbsoluteEditorRCPtr));
    return 0;
}

NHRESULT LSizeOrPositionPanel::OnChildChanged(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr)
{
    if (mUpdating || !mBound)
        return 1;
    // Notify runs the owner's code inside this call, and that code may let go of the panel; this
    // reference keeps it alive until the method returns.
    const RCPtr<LControl> hold(this);
    if (mMode == kSizeMode) {
        const LNotificationDistributor* sender = distributor.Get();
        for (const RCPtr<LButton>& measure : {mToSiblingLayoutRCPtr, mToSiblingWidthRCPtr, mToSiblingHeightRCPtr}) {
            // When the choice moves from one measure to another, the button going off may report
            // as well. That report is dropped, so the owner hears of the move from the button that
            // went on.
            if (measure && sender == static_cast<const LNotificationDistributor*>(measure.Get()) && !measure->IsOn())
                return 1;
        }
        // Done on each change that gets this far in size mode, so the section follows the list:
        // open from index SizeSibling on, closed below it. It comes before Notify, so the owner is
        // told after the section has been set moving.
        OpenSiblingMeasures(mReferenceListRCPtr->GetSelectedIndex() >= SizeSibling);
    }
    Notify(u"NID_VALUE_CHANGE");
    return 1;
}

} // namespace KW
