/*
 * Carries a control descriptor over to a live control and keeps text, font, context menu and tool
 * tip current afterwards. SetDescriptor is the centre: it clones the layout, builds the looks,
 * resolves the font, sets the text and, on a control already created, matches the existing
 * children to the new sub-controls. Fonts run from ApplyFontRequest through SetFont to RefreshFont
 * on the children, and mFontRequest remembers which parts came from a base font so that they can
 * be resolved again. Menus are parsed from string table entries, while popups and tips are created
 * by the control factory from named descriptors.
 */
#include "KWFramework/Controls/LPopupMenu.h"
#include "KWFramework/Controls/LToolTip.h"
#include "KWFramework/Application/LGlobalHotKeyManager.h"
#include "KWFramework/ControlBase/ApplicationServices.h"
#include "KWFramework/ControlBase/LAppSkin.h"
#include "KWFramework/ControlBase/LControl.h"
#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LControlFactory.h"
#include "KWFramework/ControlBase/LCreateParamTable.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/ControlBase/LMenuDescriptor.h"
#include "KWFramework/ControlBase/LMenuItemDescriptor.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/ControlBase/MenuItemList.h"
#include "KWFramework/Notification/LNotification.h"
#include "KWFramework/Renderer/LFont.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>

namespace KW {

RCPtr<LFont> ResolveFontRequest(const LFontDescriptor* request, const RCPtr<LRootWindow>& rootWindow);

namespace {

// Sizes are compared exactly, so the smallest rounding difference counts as another font. A null
// font matches nothing.
bool SameFontValues(const LFont* a, const std::u16string_view family, float size, std::int32_t style)
{
    return a != nullptr && a->GetFamily().GetView() == family && a->GetSize() == size && a->GetStyle() == style;
}

// Rounded half away from zero, limited to the 32-bit range.
std::int32_t WholePixels(double value)
{
    const double rounded = std::round(value);
    // Written as a negated comparison so that a NaN, which fails every comparison, ends here too
    // instead of reaching the cast, where a value outside the range would be undefined. In range,
    // 2.5 gives 3 and -2.5 gives -3.
    if (!(rounded > -2147483648.0))
        return INT32_MIN;
    if (rounded >= 2147483647.0)
        return INT32_MAX;
    return static_cast<std::int32_t>(rounded);
}

} // namespace

// --- Create parameters ------------------------------------------------------------

bool LControl::FindCreateParam(const LCreateParamTable* table, const WideString& name, WideString& text)
{
    if (table == nullptr)
        return false;
    const CreateParamEntry* entry = table->Find(name);
    if (entry == nullptr)
        return false;
    // Written on success alone: after a failed lookup text still holds the previous value, so
    // callers have to test the result before reading it.
    text = entry->value;
    return true;
}

KWRESULT LControl::ProcessCreateParams()
{
    const LCreateParamTable* table = mDescriptorRCPtr ? mDescriptorRCPtr->GetCreateParams().Get() : nullptr;
    // A negative tab stop makes the control not focusable, but an explicit NOT_FOCUSABLE entry
    // overrides it in both directions. Without a layout this is false.
    const bool negativeTabStop = mLayoutRCPtr && mLayoutRCPtr->tabStop < 0;
    if (table == nullptr) {
        SetNotFocusable(negativeTabStop);
        return 0;
    }
    WideString text;
    if (FindCreateParam(table, u"INITIAL_VALUE", text)) {
        const NarrowString narrow = text.ToNarrow();
        // strtod reads the leading number and gives 0 when there is none, so "12px" sets 12 and
        // "abc" sets 0.
        SetValue(std::strtod(narrow.GetText(), nullptr));
    }
    if (FindCreateParam(table, u"NOT_FOCUSABLE", text))
        SetNotFocusable(IsTrueText(text));
    else
        SetNotFocusable(negativeTabStop);
    // When this entry or WANTS_TAB is missing, the member keeps its present value, unlike the
    // focusable state, which is set on every path.
    if (FindCreateParam(table, u"USE_PARENT_TOOLTIP", text))
        mUseParentToolTip = IsTrueText(text);
    if (FindCreateParam(table, u"WANTS_TAB", text))
        mWantsTab = IsTrueText(text);
    return 0;
}

// --- Applying a descriptor -------------------------------------------------------

KWRESULT LControl::SetDescriptor(const RCPtr<LControlDescriptor>& descriptor)
{
    // Keeps the control alive until the end, as the calls below may release other references to
    // it.
    const RCPtr<LControl> hold(this);
    // Splits the method in two: a control already created keeps its text and matching children and
    // passes through visibility and enabling as changes, while a first application takes its text
    // from the string table and starts with look 0.
    const bool reapplied = mCreated;
    bool oldVisible = true;
    bool oldEnabled = true;
    if (reapplied) {
        if (mLayoutRCPtr) {
            oldVisible = mLayoutRCPtr->visible;
            oldEnabled = mLayoutRCPtr->enabled;
        }
        SetClip(true);
    }
    mDescriptorRCPtr = descriptor;
    // The control works on its own clone, because visible and enabled are written into the layout
    // and must not reach the descriptor or other controls made from it.
    mLayoutRCPtr = descriptor && descriptor->GetLayout() ? descriptor->GetLayout()->Clone() : RCPtr<LLayoutDescriptor>();
    RecomputeLayoutFlags();
    if (!mLayoutRCPtr) {
        mLayoutFollowsParent = false;
        mHasSizeLimits = false;
    }
    if (!mParentRCPtr && mRootWindowRCPtr && mLayoutRCPtr)
        mLayoutRCPtr->visible = true;
    if (reapplied && mLayoutRCPtr) {
        // The old flags go back into the new layout so that SetVisible and SetEnabled start from
        // the state the control was in. With old visible true and new false, the layout would
        // otherwise already say false when SetVisible(false) runs.
        const bool newVisible = mLayoutRCPtr->visible;
        const bool newEnabled = mLayoutRCPtr->enabled;
        mLayoutRCPtr->visible = oldVisible;
        mLayoutRCPtr->enabled = oldEnabled;
        SetVisible(newVisible);
        SetEnabled(newEnabled);
        WideString text;
        const LCreateParamTable* table = descriptor ? descriptor->GetCreateParams().Get() : nullptr;
        if (FindCreateParam(table, u"NOT_FOCUSABLE", text))
            SetNotFocusable(IsTrueText(text));
        else
            SetNotFocusable(mLayoutRCPtr->tabStop < 0);
    }

    // Looks and font.
    const LFontDescriptor* font = descriptor ? descriptor->GetFont().Get() : nullptr;
    // A negative overflow means that the request leaves it open, and 0, which is clip, takes its
    // place.
    mXOverflow = font && font->GetXOverflow() >= 0 ? font->GetXOverflow() : 0;
    mYOverflow = font && font->GetYOverflow() >= 0 ? font->GetYOverflow() : 0;
    mFontInheritsFromParent = descriptor && descriptor->GetFontInheritsFromParent();
    // The weights stay: a re-applied descriptor shows its looks in the state
    // the old ones were in (AddLook extends the weights only when short).
    mLooks.clear();
    if (descriptor && descriptor->GetSkin() && descriptor->GetSkin()->GetLooks()) {
        const LookDescriptorList& looks = *descriptor->GetSkin()->GetLooks();
        for (std::uint32_t i = 0; i < looks.GetCount(); ++i) {
            const RCPtr<LLook> look = LLook::Create(looks.GetAt(i), mXOverflow == kOverflowWrap);
            look->SetText(mText);
            if (mFontRCPtr)
                look->SetFont(mFontRCPtr);
            AddLook(look);
        }
    }
    // Has to follow the building of the looks: SetFont hands the font to the looks in mLooks even
    // when its values are unchanged. Empty family, size 0 and style -1 in the other branch ask for
    // the base font's values.
    if (font != nullptr)
        ApplyFontRequest(font->GetFamily(), font->GetSize(), font->GetStyle(), font->IsSizeRelative());
    else
        ApplyFontRequest(WideString(), 0.0f, -1, false);

    // Text.
    if (reapplied) {
        const WideString previous = mText;
        // The appended character makes mText differ from the text to be set. Without it ChangeText
        // would see equal strings and return before handing the text to the new looks and laying
        // out again.
        mText = mText + u"~";
        ChangeText(previous, true);
    } else if (mStringTableRCPtr) {
        WideString label;
        mStringTableRCPtr->GetString(u"LABEL", label);
        ChangeText(label, false);
    }

    if (mLayoutRCPtr && !mLayoutRCPtr->clip && mParentRCPtr)
        mParentRCPtr->IncrementAncestorCounts();

    std::vector<RCPtr<LControl>> kept;
    if (mChildren.GetCount() > 0) {
        // Focus moves from the child to this control before the children are detached, so that the
        // root window does not go on naming a child that may be dropped below.
        if (mContainsFocus) {
            if (const RCPtr<LControl> focused = GetFocusedChild())
                focused->LoseFocus();
            mContainsFocus = false;
            mHasFocus = true;
            if (const RCPtr<LRootWindow>& root = GetRootWindow())
                root->SetFocusedControl(hold);
        }
        // The vector takes its own references first, so clearing the list does not destroy the
        // children that are to be matched again.
        for (std::uint32_t i = 0; i < mChildren.GetCount(); ++i)
            kept.push_back(mChildren.GetAt(i));
        mChildren.Clear();
    }

    mBounds = {};
    ApplyLayout();

    if (reapplied) {
        mInLayout = true;
        if (descriptor && descriptor->GetSkin() && descriptor->GetSkin()->GetSubControls()) {
            const SubControlList& list = *descriptor->GetSkin()->GetSubControls();
            for (std::uint32_t i = 0; i < list.GetCount(); ++i) {
                const RCPtr<LControlDescriptor> sub = list.GetAt(i);
                if (!sub)
                    continue;
                // Children are matched by instance name, and a match is removed from kept, so a
                // second sub-control of the same name cannot claim the same child.
                const auto found = std::find_if(kept.begin(), kept.end(), [&](const RCPtr<LControl>& child) {
                    return child->GetName() == sub->GetInstanceName();
                });
                if (found != kept.end()) {
                    // Copied before erase, which would invalidate the iterator and release the
                    // reference held by the vector.
                    const RCPtr<LControl> child = *found;
                    kept.erase(found);
                    AddChild(child, sub);
                } else if (!IsCreateDeferred(sub)) {
                    AddChild(nullptr, sub);
                }
            }
        }
        // Releases the children that no sub-control of the new descriptor claimed.
        kept.clear();
        mInLayout = false;
        if (mChildren.GetCount() > 0)
            ApplyLayout();
        UpdateConditions();
        OnCreated();
        mChildren.Touch();
        FitRootWindow();
    } else {
        SelectLook(0);
        // The order matters: the former new conditions have to be saved as the old ones before
        // they are overwritten.
        mConditionsParam->mOldConditions = mConditionsParam->mNewConditions;
        mConditionsParam->mNewConditions = GetConditions();
        mConditionsParam->mX = mDragStart.x;
        mConditionsParam->mY = mDragStart.y;
    }
    return 0;
}

std::int32_t LControl::AdjustRootWindowRect(RectT<int>&)
{
    // An override that returns 1 has its rectangle used by FitRootWindow; this default leaves the
    // decision there.
    return 0;
}

void LControl::FitRootWindow()
{
    if (mParentRCPtr || !mRootWindowRCPtr || mRootWindowRCPtr->GetServices() == nullptr)
        return;
    const RCPtr<LRootWindow> root = mRootWindowRCPtr;
    const RectT<int> client = root->GetScreenClientRect();
    // The bounds were laid out at the current display scale.
    const RectT<int> fitted{client.x, client.y, WholePixels(mBounds.width), WholePixels(mBounds.height)};
    // A copy is offered, so changes made by an override that does not return 1 are dropped and
    // fitted stays as computed. An accepted proposal applies even if this control is not the root
    // control.
    RectT<int> proposed = fitted;
    if (AdjustRootWindowRect(proposed) == 1)
        root->SetWindowRect(proposed);
    else if (root->GetRootControl().Get() == this)
        root->SetWindowRect(fitted);
}

const RCPtr<LStringTable>& LControl::GetStringTable() const
{
    return mStringTableRCPtr;
}

// --- Text and fonts ------------------------------------------------------------------

KWRESULT LControl::SetText(const WideString& text)
{
    return ChangeText(text, true) ? 0 : 1;
}

bool LControl::ChangeText(const WideString& text, bool relayout)
{
    // The buffer comparison answers cheaply for strings that share storage, before the characters
    // are compared.
    if (text.GetBuffer() == mText.GetBuffer() || text == mText)
        return false;
    const RCPtr<LControl> hold(this);
    if (!mParentRCPtr && mRootWindowRCPtr) {
        if (IWindowOSServices* services = mRootWindowRCPtr->GetServices())
            services->SetWindowText(text);
    }
    mText = text;
    for (std::size_t i = mLooks.size(); i-- > 0;)
        if (mLooks[i])
            mLooks[i]->SetText(text);
    if (relayout && mLayoutRCPtr) {
        // Text can change the size along an axis just when that axis does not clip and its minimum
        // size is not named. With clip on both axes the bounds stay and a repaint is enough.
        const bool growX = !mLayoutRCPtr->x.minSize.named && mXOverflow != 0;
        const bool growY = !mLayoutRCPtr->y.minSize.named && mYOverflow != 0;
        if (growX || growY)
            ApplyLayout();
    }
    Invalidate({0.0, 0.0, mBounds.width, mBounds.height}, GetClipFlag());
    return true;
}

KWRESULT LControl::SetFont(const RCPtr<LFont>& font)
{
    if (!font)
        return E_INVALIDARG;
    const RCPtr<LControl> hold(this);
    // Comes before the equality test on purpose: looks just built by SetDescriptor need the font
    // even if the control already has the same one.
    for (std::size_t i = mLooks.size(); i-- > 0;)
        if (mLooks[i])
            mLooks[i]->SetFont(font);
    if (mFontRCPtr && SameFontValues(mFontRCPtr.Get(), font->GetFamily().GetView(), font->GetSize(), font->GetStyle()))
        return 1;
    mFontRCPtr = font;
    // A font set directly no longer follows a base, so RefreshFont will leave it alone.
    // ApplyFontRequest also comes through here and sets the flags again afterwards.
    mFontRequest.familyFromBase = mFontRequest.sizeFromBase = mFontRequest.styleFromBase = false;
    OnFontChanged();
    mInLayout = true;
    for (std::uint32_t i = 0; i < mChildren.GetCount(); ++i) {
        const RCPtr<LControl> child = mChildren.GetAt(i);
        child->RefreshFont();
    }
    mInLayout = false;
    if (const RCPtr<LRootWindow>& root = GetRootWindow())
        root->QueueLayout(hold);
    else
        ApplyLayout();
    return 0;
}

void LControl::OnFontChanged() {}

KWRESULT LControl::ApplyFontRequest(const WideString& family, float size, std::int32_t style, bool relative)
{
    const RCPtr<LRootWindow>& root = GetRootWindow();
    RCPtr<LFont> base;
    if (mFontInheritsFromParent && mParentRCPtr)
        base = mParentRCPtr->GetFont();
    if (!base) {
        const RCPtr<LControl> top = GetTopControl();
        const RCPtr<LControlDescriptor>& descriptor = top->GetDescriptor();
        const RCPtr<LAppSkin> skin = descriptor ? descriptor->GetOwnerAppSkin() : RCPtr<LAppSkin>();
        // Without an owning application skin, a default request applies.
        base = ResolveFontRequest(skin ? skin->GetFont().Get() : nullptr, root);
    }
    const bool familyFromBase = family.IsEmpty();
    const bool sizeFromBase = !(size > 0.0f) || relative;
    const bool styleFromBase = style == -1;
    const float factor = relative && size > 0.0f ? size : 1.0f;
    const WideString chosenFamily = familyFromBase ? base->GetFamily() : family;
    float chosenSize = sizeFromBase ? factor * base->GetSize() : size;
    const std::int32_t chosenStyle = styleFromBase ? base->GetStyle() : style;
    if (root && !sizeFromBase)
        chosenSize *= root->GetDpiScale();
    RCPtr<LFont> font;
    if (SameFontValues(mFontRCPtr.Get(), chosenFamily.GetView(), chosenSize, chosenStyle))
        font = mFontRCPtr;
    else
        font = LFont::GetFont(chosenFamily, chosenSize, chosenStyle);
    const KWRESULT result = SetFont(font);
    // Must follow SetFont, which clears the three flags when the font changes. The result 1 for an
    // unchanged font also passes, so the flags match the latest request in that case too.
    if (result >= 0) {
        mFontRequest.familyFromBase = familyFromBase;
        mFontRequest.sizeFromBase = sizeFromBase;
        mFontRequest.styleFromBase = styleFromBase;
        mFontRequest.sizeRelative = relative;
        mFontRequest.sizeFactor = factor;
    }
    return result;
}

KWRESULT LControl::RefreshFont()
{
    const RCPtr<LControl> hold(this);
    if ((mFontRequest.familyFromBase || mFontRequest.sizeFromBase || mFontRequest.styleFromBase) && mFontRCPtr) {
        const WideString family = mFontRequest.familyFromBase ? WideString() : mFontRCPtr->GetFamily();
        const std::int32_t style = mFontRequest.styleFromBase ? -1 : mFontRCPtr->GetStyle();
        // The stored size already contains the display scale. An absolute one is divided by it,
        // because ApplyFontRequest multiplies again: 13.5 at scale 1.5 goes back in as 9. A size
        // from the base is replaced by its factor, or by 0 for no size of its own.
        float size = mFontRCPtr->GetSize();
        if (mFontRequest.sizeFromBase)
            size = mFontRequest.sizeRelative ? mFontRequest.sizeFactor : 0.0f;
        else if (const RCPtr<LRootWindow>& root = GetRootWindow())
            size /= root->GetDpiScale();
        const bool relative = mFontRequest.sizeFromBase && mFontRequest.sizeRelative;
        // The result 1 means that SetFont stopped before its loop over the children, so the loop
        // below has to reach them. After a change they have been refreshed already.
        if (ApplyFontRequest(family, size, style, relative) != 1)
            return 0;
    }
    for (std::uint32_t i = 0; i < mChildren.GetCount(); ++i) {
        const RCPtr<LControl> child = mChildren.GetAt(i);
        child->RefreshFont();
    }
    return 0;
}

KWRESULT LControl::OnScaleChanged(float oldScale, float newScale)
{
    const RCPtr<LControl> hold(this);
    if (mFontRCPtr && oldScale != 0.0f) {
        // Set directly rather than through SetFont, which would clear the inheritance flags and
        // refresh the children; those rescale themselves in the loop below. From scale 1.5 to 2, a
        // size of 13.5 becomes 18. An old scale of 0 leaves the font as it is.
        mFontRCPtr = LFont::GetFont(mFontRCPtr->GetFamily(), mFontRCPtr->GetSize() * newScale / oldScale,
                                    mFontRCPtr->GetStyle());
        for (std::size_t i = mLooks.size(); i-- > 0;)
            if (mLooks[i])
                mLooks[i]->SetFont(mFontRCPtr);
    }
    if (const RCPtr<LRootWindow>& root = GetRootWindow())
        root->QueueLayout(hold);
    else
        ApplyLayout();
    mInLayout = true;
    for (std::uint32_t i = 0; i < mChildren.GetCount(); ++i) {
        const RCPtr<LControl> child = mChildren.GetAt(i);
        child->OnScaleChanged(oldScale, newScale);
    }
    mInLayout = false;
    return 0;
}

bool LControl::IsTextTruncated()
{
    const std::int32_t active = GetActiveLookIndex();
    if (active < 0 || mLooks[active]->GetTextSettings() == nullptr)
        return false;
    LLook& look = *mLooks[active];
    // Without a text layout there is nothing to measure, so a non-empty text is reported as
    // truncated. Otherwise the width of the first line alone decides.
    if (!look.GetTextLayout())
        return !mText.IsEmpty();
    const float available = look.GetTextRect(static_cast<float>(mBounds.width), static_cast<float>(mBounds.height)).width;
    LFontText& text = *look.GetTextLayout();
    const std::uint32_t lines = text.GetLineCount();
    const float width = lines > 0 && !text.GetLineRects().empty() ? text.GetLineRects()[0].width : 0.0f;
    return width > available;
}

RCPtr<LLookTextDescriptor> LControl::GetEffectiveTextDescriptor()
{
    RCPtr<LFontDescriptor> font;
    LFontDescriptor::Create(font);
    if (mFontRCPtr) {
        font->SetFamily(mFontRCPtr->GetFamily());
        font->SetSize(mFontRCPtr->GetSize());
        font->SetStyle(mFontRCPtr->GetStyle());
    }
    font->SetXOverflow(mXOverflow);
    font->SetYOverflow(mYOverflow);
    // Goes from the last look down and stops at the first one with a weight above 0, even if that
    // look brings no font. Its set values replace those of the control's font; a relative size of
    // 0.8 on a control font of 15 gives 12.
    for (std::size_t i = mLooks.size(); i-- > 0;) {
        if (!mLooks[i] || !(GetLookWeight(static_cast<std::uint32_t>(i)) > 0))
            continue;
        const LLookTextDescriptor* settings = mLooks[i]->GetTextSettings();
        if (settings != nullptr && settings->GetFont()) {
            const LFontDescriptor& over = *settings->GetFont();
            if (!over.GetFamily().IsEmpty())
                font->SetFamily(over.GetFamily());
            if (over.GetStyle() != -1)
                font->SetStyle(over.GetStyle());
            if (over.GetSize() != 0.0f)
                font->SetSize(over.IsSizeRelative() && mFontRCPtr ? over.GetSize() * mFontRCPtr->GetSize()
                                                                  : over.GetSize());
            if (over.GetXOverflow() != -1)
                font->SetXOverflow(over.GetXOverflow());
            if (over.GetYOverflow() != -1)
                font->SetYOverflow(over.GetYOverflow());
        }
        break;
    }
    return RCPtr<LLookTextDescriptor>(new LLookTextDescriptor(LookTextBox(), nullptr, font.Get()));
}

// --- Context menus and tool tips ---------------------------------------------------------

const RCPtr<LMenuDescriptor>& LControl::GetContextMenu() const
{
    return mContextMenuRCPtr;
}

void LControl::OnContextMenuOpening(const RCPtr<LControl>&) {}

std::int32_t LControl::QueryMenuItemState(const RCPtr<LMenuDescriptor>&, std::uint32_t, const WideString&,
                                          MenuItemState&)
{
    return 1;
}

KWRESULT LControl::SetMenuTarget(const RCPtr<LNotificationReceiver>& receiver)
{
    mMenuTargetRCPtr = receiver;
    return 0;
}

KWRESULT LControl::SetContextMenu(const RCPtr<LMenuDescriptor>& menu)
{
    // The old menu's bindings go first. If both menus use one notification id, removing them later
    // would take away the binding just made for the new menu.
    if (mContextMenuRCPtr)
        RegisterMenuHotKeys(mContextMenuRCPtr, false);
    mContextMenuRCPtr = menu;
    if (menu && menu->GetItemCount() > 0)
        RegisterMenuHotKeys(menu, true);
    return 0;
}

namespace {

// The root window's hot keys take precedence over those of the application when both hold the id.
const LGlobalHotKeyManager* HotKeysHolding(const LRootWindow* root, const WideString& id)
{
    if (root != nullptr && root->GetHotKeys() && root->GetHotKeys()->GetHotKeyMap().Contains(id))
        return root->GetHotKeys().Get();
    const RCPtr<LGlobalHotKeyManager> app = GetApplicationServices().GetGlobalHotKeyManager();
    if (app && app->GetHotKeyMap().Contains(id))
        return app.Get();
    return nullptr;
}

} // namespace

KWRESULT LControl::RegisterMenuHotKeys(const RCPtr<LMenuDescriptor>& menu, bool doRegister)
{
    if (!menu || menu->GetItemCount() == 0)
        return E_INVALIDARG;
    const LRootWindow* root = GetRootWindow().Get();
    // Submenus are walked with an explicit stack instead of recursion. An item with children is
    // pushed as a menu itself, and its own id is still handled in this pass.
    std::vector<const LMenuDescriptor*> pending{menu.Get()};
    while (!pending.empty()) {
        const LMenuDescriptor* current = pending.back();
        pending.pop_back();
        for (std::uint32_t i = 0; i < current->GetItemCount(); ++i) {
            const RCPtr<LMenuItemDescriptor>& item = current->GetItem(i);
            if (!item)
                continue;
            if (item->GetItemCount() > 0)
                pending.push_back(item.Get());
            const WideString& id = item->notificationId;
            if (id.IsEmpty() || HotKeysHolding(root, id) == nullptr || !mNotificationHandlerRCPtr)
                continue;
            if (doRegister)
                mNotificationHandlerRCPtr->RegisterForNotificationFromAny(&LControl::OnMenuItemHotKey, id.GetText());
            else
                mNotificationHandlerRCPtr->RemoveBinding(nullptr, InternNotificationId(id.GetText()));
        }
    }
    return 0;
}

NHRESULT LControl::OnMenuItemHotKey(NotificationDistributorRCPtr, ConstNotificationRCPtr notification)
{
    if (!notification)
        return 1;
    const WideString id(notification->GetId());
    const LRootWindow* root = GetRootWindow().Get();
    // The holder is looked up when the key arrives, not when the menu was registered, so the
    // notification goes on under its own id to the receiver set at that moment.
    const LGlobalHotKeyManager* holder = HotKeysHolding(root, id);
    if (holder != nullptr && holder->GetReceiver())
        SendNotification(holder->GetReceiver().Get(), notification->GetId(), nullptr);
    return 1;
}

KWRESULT LControl::BuildContextMenuItems(std::vector<RCPtr<LMenuDescriptor>>& menus)
{
    if (!mStringTableRCPtr)
        return 1;
    StringPairArray dotted;
    mStringTableRCPtr->GetStringsWithPrefix(u"CONTEXT_MENU.", dotted);
    if (dotted.GetCount() > 0) {
        Array<Pair<WideString, WideString>> entries;
        for (std::uint32_t i = 0; i < dotted.GetCount(); ++i) {
            const Pair<WideString, WideString>& entry = dotted.GetAt(i);
            // Drops the 13 characters of "CONTEXT_MENU.", so "CONTEXT_MENU.COPY" becomes "COPY".
            // One entry of this form is enough to make a single menu, and numbered menus are then
            // not looked at.
            entries.Add(Pair<WideString, WideString>(entry.first.Mid(13), entry.second));
        }
        menus.push_back(ParseMenuItemList(entries));
        return 1;
    }
    StringPairArray all;
    mStringTableRCPtr->GetStringsWithPrefix(u"CONTEXT_MENU", all);
    // Menu names in plain character order, so "CONTEXT_MENU10" comes before
    // "CONTEXT_MENU2".
    std::map<std::u16string, Array<Pair<WideString, WideString>>> byMenu;
    for (std::uint32_t i = 0; i < all.GetCount(); ++i) {
        const Pair<WideString, WideString>& entry = all.GetAt(i);
        const std::u16string_view id = entry.first.GetView();
        // Splits at the first dot: "CONTEXT_MENU2.COPY" adds "COPY" to the menu "CONTEXT_MENU2".
        // Entries without a dot belong to no menu and are skipped.
        const std::size_t dot = id.find(u'.');
        if (dot == std::u16string_view::npos)
            continue;
        WideString rest = entry.first.Mid(static_cast<std::int32_t>(dot + 1));
        byMenu[std::u16string(id.substr(0, dot))].Add(Pair<WideString, WideString>(rest, entry.second));
    }
    for (auto& [name, entries] : byMenu)
        menus.push_back(ParseMenuItemList(entries));
    return 1;
}

KWRESULT LControl::ShowContextMenu(const RCPtr<LMenuDescriptor>& menu)
{
    const RCPtr<LControlFactory> factory = GetApplicationServices().GetControlFactory();
    if (!factory || !menu)
        return 0;
    const RCPtr<LControlDescriptor> descriptor = factory->FindControlDescriptor(u"contextMenu");
    if (!descriptor)
        return 0;
    const RCPtr<LControl> hold(this);
    RCPtr<LControl> control;
    factory->CreateControl(control, descriptor, hold);
    // The factory may create another class under this name; such a control is closed again and
    // reported as E_FAIL. The raw pointer stays valid because control holds the object.
    auto* popup = dynamic_cast<LPopupMenu*>(control.Get());
    if (popup == nullptr) {
        if (control)
            control->Close();
        return E_FAIL;
    }
    // Stays hidden until owner and items are set and OnContextMenuOpening has had its chance to
    // change the popup.
    popup->SetVisible(false);
    if (mMenuTargetRCPtr)
        popup->SetOwner(mMenuTargetRCPtr);
    popup->SetMenuDescriptor(menu);
    OnContextMenuOpening(control);
    return popup->ShowForControl();
}

WideString LControl::GetToolTipText()
{
    return mToolTipText;
}

KWRESULT LControl::UpdateToolTip(bool show)
{
    const RCPtr<LControl> hold(this);
    if (!show) {
        if (auto* tip = dynamic_cast<LToolTip*>(GetChild(u"toolTip").Get()))
            return tip->Dismiss();
        return 0;
    }
    const WideString text = GetToolTipText();
    if (text.IsEmpty())
        return 0;
    const RCPtr<LControlFactory> factory = GetApplicationServices().GetControlFactory();
    if (!factory)
        return 0;
    const RCPtr<LControlDescriptor> descriptor = factory->FindControlDescriptor(u"toolTip");
    if (!descriptor)
        return 0;
    // A tip still closing from the last hover gives way to the new one.
    if (const RCPtr<LControl> old = GetChild(u"toolTip")) {
        // Closing the deferred children may already remove the old tip, hence the second lookup
        // before it is closed directly. Afterwards a search for "toolTip" can find the new tip
        // rather than the old one.
        CloseDeferredChildren();
        if (GetChild(u"toolTip"))
            old->Close();
    }
    RCPtr<LControl> control;
    factory->CreateControl(control, descriptor, hold);
    auto* tip = dynamic_cast<LToolTip*>(control.Get());
    if (tip == nullptr) {
        if (control)
            control->Close();
        return E_FAIL;
    }
    tip->SetText(text);
    return tip->ShowAtMouse();
}

} // namespace KW
