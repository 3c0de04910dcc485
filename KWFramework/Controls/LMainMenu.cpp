/*
 * Builds and runs a row of menu titles in which the titles found among the children at start-up
 * come first and titles added by name follow. Initialize counts the first kind in mFixedMenuCount
 * and settles the template descriptor; AddMenu clones that descriptor for each further title, and
 * InsertMenu appends a title and then shifts contents along the row. Indexes therefore come in two
 * kinds, over all titles or over the added ones only, and they differ by mFixedMenuCount. The bar
 * also remembers the control that had the focus before it, as the edit target and for giving the
 * focus back.
 */
#include "KWFramework/Controls/LMainMenu.h"

#include "KWFramework/ControlBase/ApplicationServices.h"
#include "KWFramework/ControlBase/LConditionsParam.h"
#include "KWFramework/ControlBase/LControlFactory.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/ControlBase/LMenuDescriptor.h"
#include "KWFramework/ControlBase/LMenuItemUpdater.h"
#include "KWFramework/ControlBase/LRootWindow.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "KWFramework/Controls/ControlHelpers.h"
#include "KWFramework/Controls/LComboMenu.h"
#include "KWFramework/Controls/LPopupMenu.h"
#include "KWFramework/System/DebugLog.h"

namespace KW {

namespace {

constexpr std::int64_t kMaxMenuLabels = 256;

} // namespace

void ReturnFocusFromMenuBar(LControl* from)
{
    for (LControl* c = from; c != nullptr; c = c->GetParent().Get()) {
        if (auto* bar = dynamic_cast<LMainMenu*>(c)) {
            bar->ReturnFocus();
            return;
        }
    }
}

LMainMenu::LMainMenu(const RCPtr<LControl>& parent, const WideString& name) : LControl(parent, name) {}

LMainMenu::~LMainMenu()
{
    mPreviousFocus = nullptr;
    mTemplateDescriptor = nullptr;
    mExternalItemUpdater = nullptr;
}

KWRESULT LMainMenu::ReleaseInternalReferences()
{
    mPreviousFocus = nullptr;
    mExternalItemUpdater = nullptr;
    return LControl::ReleaseInternalReferences();
}

// Lists the title children in child order and skips other children, so a title's index may differ
// from its index in mChildren. The list is a snapshot of plain pointers: after a title is added or
// closed it has to be read again, as InsertMenu does.
std::vector<LComboMenu*> LMainMenu::Titles() const
{
    std::vector<LComboMenu*> titles;
    for (std::uint32_t i = 0; i < mChildren.GetCount(); ++i)
        if (auto* title = dynamic_cast<LComboMenu*>(mChildren.GetAt(i).Get()))
            titles.push_back(title);
    return titles;
}

std::uint32_t LMainMenu::GetMenuCount() const
{
    return static_cast<std::uint32_t>(Titles().size());
}

RCPtr<LComboMenu> LMainMenu::GetMenuAt(std::uint32_t index) const
{
    const std::vector<LComboMenu*> titles = Titles();
    return index < titles.size() ? RCPtr<LComboMenu>(titles[index]) : RCPtr<LComboMenu>();
}

// Counts from the first added title, unlike GetMenuAt, which counts every title: with two fixed
// titles, index 0 here is title 2 there. Past the end the name is empty, which InsertMenuAt relies
// on.
WideString LMainMenu::GetMenuName(std::uint32_t index) const
{
    const RCPtr<LComboMenu> title = GetMenuAt(static_cast<std::uint32_t>(mFixedMenuCount) + index);
    return title ? title->GetName() : WideString();
}

RCPtr<LMenuDescriptor> LMainMenu::GetItemAt(std::uint32_t index) const
{
    const RCPtr<LComboMenu> title = GetMenuAt(index);
    const RCPtr<LPopupMenu> popup = title ? title->GetPopupMenuChild() : RCPtr<LPopupMenu>();
    return popup ? popup->GetMenu() : RCPtr<LMenuDescriptor>();
}

KWRESULT LMainMenu::SetItemPopupContent(std::uint32_t index, const RCPtr<LMenuDescriptor>& menu)
{
    const RCPtr<LComboMenu> title = GetMenuAt(index);
    if (!title)
        return E_INVALIDARG;
    const RCPtr<LPopupMenu> popup = title->GetPopupMenuChild();
    return popup ? popup->SetMenuDescriptor(menu) : E_FAIL;
}

bool LMainMenu::SetMenuItemUpdater(const RCPtr<LMenuItemUpdater>& updater)
{
    const bool same = mExternalItemUpdater.Get() == updater.Get();
    mExternalItemUpdater = updater;
    return same;
}

std::int32_t LMainMenu::QueryMenuItemState(const RCPtr<LMenuDescriptor>& menu, std::uint32_t itemIndex,
                                           const WideString& notificationId, MenuItemState& state)
{
    if (!mExternalItemUpdater)
        return 1;
    const RCPtr<LControl>& target = mExternalItemUpdater->GetOwner();
    if (!target)
        return E_FAIL;
    return target->QueryMenuItemState(menu, itemIndex, notificationId, state);
}

// While the bar has the focus, text commands still belong to the field that had it before; the
// parent decides only when that control takes no text or none is remembered.
RCPtr<LControl> LMainMenu::GetEditTarget()
{
    if (mPreviousFocus && mPreviousFocus->AcceptsTextInput())
        return mPreviousFocus;
    return mParentRCPtr ? mParentRCPtr->GetEditTarget() : RCPtr<LControl>();
}

void LMainMenu::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    LControl::OnConditionsChanged(conditions);
    // Only the step from focus outside to focus inside stores a control. A move between two titles
    // has the bit set in both conditions, and storing then could replace the real previous control
    // with one of the bar's own.
    if (conditions && (conditions->mNewConditions & kConditionContainsFocus) &&
        !(conditions->mOldConditions & kConditionContainsFocus)) {
        if (const RCPtr<LRootWindow>& root = GetRootWindow())
            mPreviousFocus = root->GetSavedFocusControl();
    }
}

void LMainMenu::ReturnFocus()
{
    // A local reference, because the focus change can run code that replaces mPreviousFocus during
    // the call. A control without a root window is passed over.
    const RCPtr<LControl> previous = mPreviousFocus;
    if (previous && previous->GetRootWindow())
        previous->SetFocus(true);
}

void LMainMenu::ProcessRootWindowAquired()
{
    if (const RCPtr<LRootWindow>& root = GetRootWindow()) {
        for (LComboMenu* title : Titles())
            if (const RCPtr<LPopupMenu> popup = title->GetPopupMenuChild())
                popup->SetTargetQueue(RCPtr<LNotificationQueue>(static_cast<LNotificationQueue*>(root.Get())));
    }
    LControl::ProcessRootWindowAquired();
}

// Learns the template while children arrive. A title's descriptor is taken only if none is known
// yet, while a descriptor named "templateMenu" that comes without a control replaces the one held.
// A control without a descriptor is answered with 0 and not added.
KWRESULT LMainMenu::AddChild(const RCPtr<LControl>& control, const RCPtr<LControlDescriptor>& descriptor)
{
    if (control && descriptor) {
        const KWRESULT result = LControl::AddChild(control, descriptor);
        if (!mTemplateDescriptor && dynamic_cast<LComboMenu*>(control.Get()) != nullptr)
            mTemplateDescriptor = descriptor;
        return result;
    }
    if (control)
        return 0;
    if (descriptor && ControlNameOf(descriptor) == u"templateMenu")
        mTemplateDescriptor = descriptor;
    return 0;
}

KWRESULT LMainMenu::AddMenu(const WideString& name)
{
    if (GetChild(name) || !mTemplateDescriptor || !mTemplateDescriptor->GetLayout())
        return E_INVALIDARG;
    const RCPtr<LControlFactory> factory = GetApplicationServices().GetControlFactory();
    if (!factory)
        return E_FAIL;
    const RCPtr<LControl> hold(this);
    RCPtr<LLayoutDescriptor> layout = mTemplateDescriptor->GetLayout()->Clone();
    const std::vector<LComboMenu*> titles = Titles();
    const bool dynamicExists = static_cast<std::int32_t>(titles.size()) > mFixedMenuCount;
    // With a "templateMenu", the first added title keeps the template's own place; otherwise a new
    // title is placed against the last one. For two fixed titles, 2 > 2 is false and the place is
    // kept; for the next title 3 > 2 holds. The layout is a clone, so the template stays
    // unchanged.
    if ((dynamicExists || !mHasTemplateMenu) && !titles.empty()) {
        layout->x.position.anchor = 0.0f;
        layout->x.position.kind = PositionSibling;
        layout->x.position.name = titles.back()->GetName();
        layout->x.position.relOffset = 1.0f;
        layout->x.position.absOffset = 0.0;
    }
    RCPtr<LControlDescriptor> descriptor;
    factory->MakeDescriptorWithLayout(descriptor, mTemplateDescriptor, layout, name);
    RCPtr<LControl> control;
    factory->CreateControl(control, descriptor, hold);
    auto* title = dynamic_cast<LComboMenu*>(control.Get());
    if (title == nullptr) {
        if (control)
            control->Close();
        return E_FAIL;
    }
    title->SetFocusScope(true);
    if (const RCPtr<LPopupMenu> popup = title->GetPopupMenuChild()) {
        popup->SetItemUpdater(GetMenuItemUpdater());
        const RCPtr<LRootWindow>& root = GetRootWindow();
        if (root && root->GetRootControl())
            popup->SetTargetQueue(RCPtr<LNotificationQueue>(static_cast<LNotificationQueue*>(root.Get())));
    }
    return 0;
}

KWRESULT LMainMenu::InsertMenuAt(std::uint32_t index, const WideString& name, const WideString& label,
                                 const RCPtr<LMenuDescriptor>& menu)
{
    // An index equal to the number of added titles is allowed: with two of them, 0 and 1 insert
    // before a title, and 2 gives an empty name, so that InsertMenu appends.
    const std::uint32_t dynamicCount = GetMenuCount() - static_cast<std::uint32_t>(mFixedMenuCount);
    if (index > dynamicCount)
        return E_INVALIDARG;
    return InsertMenu(GetMenuName(index), name, label, menu);
}

// Adds the new title at the end and then moves texts, item lists and names along the row until the
// wanted place is free; the controls themselves stay where they are. An empty "before" appends.
// The result is the index among the added titles.
KWRESULT LMainMenu::InsertMenu(const WideString& before, const WideString& name, const WideString& label,
                               const RCPtr<LMenuDescriptor>& menu)
{
    const RCPtr<LControl> hold(this);
    std::vector<LComboMenu*> titles = Titles();
    std::int32_t position = static_cast<std::int32_t>(titles.size());
    if (!before.IsEmpty()) {
        position = -1;
        for (std::int32_t i = static_cast<std::int32_t>(titles.size()) - 1; i >= 0; --i) {
            if (titles[static_cast<std::size_t>(i)]->GetName() == before) {
                position = i;
                break;
            }
        }
        // Catches both a name that was not found (-1) and a fixed title, before which nothing may
        // be inserted.
        if (position < mFixedMenuCount)
            return E_INVALIDARG;
    }
    // A refused title touches no other title.
    const KWRESULT added = AddMenu(name);
    if (added < 0)
        return added;
    titles = Titles();
    // Runs from the end down so that each title is read before it is overwritten. For F, A, B with
    // F fixed and N inserted before A, the new last control becomes B, B's control becomes A and
    // A's control becomes N; the result is 1 - 1 = 0.
    for (std::int32_t i = static_cast<std::int32_t>(titles.size()) - 1; i > position; --i) {
        LComboMenu* next = titles[static_cast<std::size_t>(i)];
        LComboMenu* previous = titles[static_cast<std::size_t>(i - 1)];
        const RCPtr<LPopupMenu> nextPopup = next->GetPopupMenuChild();
        const RCPtr<LPopupMenu> previousPopup = previous->GetPopupMenuChild();
        if (nextPopup && previousPopup && previousPopup->GetMenu())
            nextPopup->SetMenuDescriptor(previousPopup->GetMenu());
        next->SetText(previous->GetText());
        const WideString oldName = previous->GetName();
        // The old name is given up before the next title takes it, or two children would share it
        // for a moment. The interim name lasts until the next round or the final rename.
        mChildren.RenameChild(RCPtr<LControl>(previous), oldName + WideString(u"_"));
        mChildren.RenameChild(RCPtr<LControl>(next), oldName);
    }
    LComboMenu* at = titles[static_cast<std::size_t>(position)];
    at->SetText(label);
    if (const RCPtr<LPopupMenu> popup = at->GetPopupMenuChild(); popup && menu)
        popup->SetMenuDescriptor(menu);
    mChildren.RenameChild(RCPtr<LControl>(at), name);
    return position - mFixedMenuCount;
}

void LMainMenu::ReadLabelsAndBuildTitles()
{
    const RCPtr<LStringTable>& table = GetStringTable();
    if (!table)
        return;
    static const WideString kPrefix(u"MENU_LABEL.");
    StringPairArray strings;
    table->GetStringsWithPrefix(kPrefix, strings);
    std::vector<WideString> labels;
    for (std::uint32_t i = 0; i < strings.GetCount(); ++i) {
        // Only 0 <= n < 256 names a title; other numbers would write before
        // the list or grow it without bound.
        const std::int64_t n = ParseLeadingInteger(strings.GetAt(i).first.GetView().substr(kPrefix.GetLength()));
        if (n < 0 || n >= kMaxMenuLabels) {
            DebugLog::WriteLine("Menu bar: label number out of range, skipped");
            continue;
        }
        // Gaps are kept: MENU_LABEL.0 and MENU_LABEL.2 give three labels with an empty one at 1,
        // and the list of menus must then hold three entries too, or no title is built.
        if (labels.size() <= static_cast<std::size_t>(n))
            labels.resize(static_cast<std::size_t>(n) + 1);
        labels[static_cast<std::size_t>(n)] = strings.GetAt(i).second;
    }
    std::vector<RCPtr<LMenuDescriptor>> menus;
    if (BuildContextMenuItems(menus) < 0 || menus.size() != labels.size())
        return;
    std::int32_t failed = 0;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // A refused title leaves no gap: if label 1 of 0, 1, 2 is refused, label 2 goes to index 2
        // - 1 = 1; index 2 would lie beyond the row and be refused as well. The label doubles as
        // the name, so a label already in use is refused.
        if (InsertMenuAt(static_cast<std::uint32_t>(static_cast<std::int32_t>(i) - failed), labels[i], labels[i],
                         menus[i]) < 0)
            ++failed;
    }
}

KWRESULT LMainMenu::Initialize()
{
    const KWRESULT result = LControl::Initialize();
    SetNotFocusable(true);
    for (std::uint32_t i = mChildren.GetCount(); i-- > 0;) {
        const RCPtr<LControl> child = mChildren.GetAt(i);
        auto* title = dynamic_cast<LComboMenu*>(child.Get());
        if (title == nullptr)
            continue;
        // This title serves only as a pattern: its descriptor replaces one learned earlier, and
        // the title is closed and not counted as fixed. The loop runs backwards so that closing it
        // cannot shift the children still to be visited.
        if (child->GetName() == u"templateMenu") {
            mTemplateDescriptor = child->GetDescriptor();
            mHasTemplateMenu = true;
            child->Close();
            continue;
        }
        title->SetFocusScope(true);
        if (const RCPtr<LPopupMenu> popup = title->GetPopupMenuChild())
            popup->SetItemUpdater(GetMenuItemUpdater());
        ++mFixedMenuCount;
        if (!mTemplateDescriptor)
            mTemplateDescriptor = child->GetDescriptor();
    }
    // Has to follow the loop, because InsertMenuAt works with the final mFixedMenuCount and
    // AddMenu needs the template.
    ReadLabelsAndBuildTitles();
    return result;
}

KWRESULT LMainMenu::SetDescriptor(const RCPtr<LControlDescriptor>& descriptor)
{
    if (!mCreated)
        return LControl::SetDescriptor(descriptor);
    const RCPtr<LControl> hold(this);
    // Cleared so that AddChild can learn a template from the new descriptor; AddMenu refuses every
    // name while there is none.
    mTemplateDescriptor = nullptr;
    struct Saved {
        WideString name;
        WideString label;
        RCPtr<LMenuDescriptor> menu;
    };
    std::vector<Saved> saved;
    const std::vector<LComboMenu*> titles = Titles();
    for (std::size_t i = static_cast<std::size_t>(mFixedMenuCount); i < titles.size(); ++i) {
        const RCPtr<LPopupMenu> popup = titles[i]->GetPopupMenuChild();
        saved.push_back({titles[i]->GetName(), titles[i]->GetText(), popup ? popup->GetMenu() : nullptr});
    }
    const KWRESULT result = LControl::SetDescriptor(descriptor);
    for (const Saved& s : saved)
        AddMenu(s.name);
    for (std::size_t i = 0; i < saved.size(); ++i) {
        const RCPtr<LComboMenu> title = GetMenuAt(static_cast<std::uint32_t>(mFixedMenuCount) + static_cast<std::uint32_t>(i));
        if (!title)
            continue;
        if (const RCPtr<LPopupMenu> popup = title->GetPopupMenuChild(); popup && saved[i].menu)
            popup->SetMenuDescriptor(saved[i].menu);
        title->SetText(saved[i].label);
    }
    return result;
}

} // namespace KW
