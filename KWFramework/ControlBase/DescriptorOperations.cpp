/*
 * Carries an edit over to the registered descriptors it concerns: a renamed class or skin, an
 * edited descriptor, or edited looks. These operations walk a held snapshot of the registry, skip
 * excluded descriptors, match by class name or by identifier pointer, and return how many matched.
 * Because cloned skins lose their storage details, merging also finds the skin as it is kept and
 * copies those details back, down through the sub-controls. The remaining functions list class and
 * skin names and resolve a path of names to descriptors.
 */
#include "KWFramework/ControlBase/DescriptorOperations.h"

#include "KWFramework/ControlBase/LAppSkin.h"
#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "KWFramework/ControlBase/LControlFactory.h"
#include "KWFramework/ControlBase/LCreateParamTable.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/ControlBase/LLayoutDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptor.h"
#include "KWFramework/ControlBase/LStringTable.h"

#include <algorithm>
#include <vector>

namespace KW {

namespace {

bool IsExcluded(const DescriptorList& excluded, const LControlDescriptor* descriptor)
{
    return excluded.IndexOf(descriptor) >= 0;
}

// The registered descriptors now, held for the walk: an operation may make
// and drop descriptors while it runs.
std::vector<RCPtr<LControlDescriptor>> RegisteredDescriptors()
{
    std::vector<RCPtr<LControlDescriptor>> descriptors;
    const std::uint32_t count = LControlDescriptor::GetRegisteredCount();
    descriptors.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        descriptors.push_back(LControlDescriptor::GetRegistered(i));
    return descriptors;
}

// Order counts: the suffixes Big, Dark and Dark, Big are different.
bool SameTexts(const StringArray& a, const StringArray& b)
{
    if (a.GetCount() != b.GetCount())
        return false;
    for (std::uint32_t i = 0; i < a.GetCount(); ++i)
        if (a.GetAt(i) != b.GetAt(i))
            return false;
    return true;
}

// Keeps the array sorted and free of duplicates, provided it was so before. The position found
// lies behind any equal name, so a duplicate can only stand directly before it: adding B to A, B,
// C gives position 2, finds B at 1 and stops.
void InsertSorted(StringArray& names, const WideString& name)
{
    WideString* begin = names.GetData();
    WideString* end = begin + names.GetCount();
    WideString* position = std::upper_bound(begin, end, name);
    if (position != begin && position[-1] == name)
        return;
    names.Insert(static_cast<std::uint32_t>(position - begin), name);
}

} // namespace

// The result counts distinct class names, not descriptors; descriptors without a class name are
// left out.
std::int32_t GetControlClassNames(StringArray& names)
{
    names.RemoveAll();
    for (const RCPtr<LControlDescriptor>& descriptor : RegisteredDescriptors())
        if (!descriptor->GetClassName().IsEmpty())
            InsertSorted(names, descriptor->GetClassName());
    return static_cast<std::int32_t>(names.GetCount());
}

void CollectSkinNames(const WideString& className, StringArray& names)
{
    names.RemoveAll();
    // Walks the registry itself, without a held snapshot, because the loop only reads skins and
    // neither makes nor drops any.
    for (std::uint32_t i = 0; i < LSkinDescriptor::GetRegisteredCount(); ++i) {
        const RCPtr<LSkinDescriptor>& skin = LSkinDescriptor::GetRegistered(i);
        if (skin->GetClassName() == className)
            InsertSorted(names, skin->GetSkinName());
    }
}

// The first path entry names the application skin, the second a top-level control, and each later
// one a sub-control one level down. Results are appended to the list, which is not cleared. S_OK
// promises only the top-level control: a missing sub-control adds a null entry and ends the walk,
// so Skin1, Window, Panel, Button without a Panel gives Window and null.
KWRESULT ResolveDescriptorPath(const StringArray& path, DescriptorList& descriptors)
{
    const RCPtr<LControlFactory>& factory = GetCurrentControlFactory();
    const LApplicationDescriptor* description = factory ? factory->GetApplicationDescriptor().Get() : nullptr;
    if (description == nullptr || path.GetCount() < 2)
        return E_FAIL;
    RCPtr<LAppSkin> skin = description->FindAppSkin(path.GetAt(0));
    if (!skin)
        return E_FAIL;
    const RCPtrArray<LControlDescriptor>& topLevel = skin->GetControlDescriptors();
    RCPtr<LControlDescriptor> current;
    // Searched from the end, so the last of several descriptors with the same name wins.
    for (std::uint32_t i = topLevel.GetCount(); i > 0 && !current; --i)
        if (topLevel.GetAt(i - 1) && topLevel.GetAt(i - 1)->GetInstanceName() == path.GetAt(1))
            current = topLevel.GetAt(i - 1);
    if (!current)
        return E_FAIL;
    descriptors.Add(current);
    for (std::uint32_t level = 2; level < path.GetCount(); ++level) {
        RCPtr<LControlDescriptor> next;
        if (current->GetSkin()) {
            const std::int32_t index = current->GetSkin()->FindSubControl(path.GetAt(level));
            if (index >= 0)
                next = current->GetSkin()->GetSubControls()->GetAt(static_cast<std::uint32_t>(index));
        }
        descriptors.Add(next);
        if (!next)
            break;
        current = next;
    }
    return S_OK;
}

// Counts the descriptors of the old class, not those merely owned by one of its skins. An empty or
// unchanged new name modifies nothing, which makes the call a plain count.
std::int32_t RenameControlClass(const WideString& oldClassName, const WideString& newClassName,
                                const DescriptorList& excluded)
{
    std::int32_t count = 0;
    for (const RCPtr<LControlDescriptor>& descriptor : RegisteredDescriptors()) {
        if (IsExcluded(excluded, descriptor.Get()))
            continue;
        if (descriptor->GetClassName() == oldClassName) {
            ++count;
            if (newClassName.IsEmpty() || newClassName == oldClassName)
                continue;
            descriptor->SetClassName(newClassName);
            // The skin's identifier contains the class name too, so it has to follow the
            // descriptor's class; the skin name stays.
            if (descriptor->GetSkin())
                descriptor->GetSkin()->SetSkinIdentifier(
                    MakeSkinIdentifier(newClassName, descriptor->GetSkin()->GetSkinName()));
        } else if (descriptor->GetIdentifier() && descriptor->GetOwnerClassName() == oldClassName) {
            // This descriptor is of another class but belongs to a skin of the renamed one: only
            // the class in its owner changes, and it is not counted.
            if (newClassName.IsEmpty() || newClassName == oldClassName)
                continue;
            descriptor->SetIdentifier(
                MakeControlIdentifier(newClassName, descriptor->GetOwnerSkinName(), descriptor->GetInstanceName()));
        }
    }
    return count;
}

// Skins are matched by identifier pointer, so the caller must pass the very object they hold; an
// equal copy matches nothing.
std::int32_t RenameSkinName(const LSkinIdentifier* skinIdentifier, const WideString& newSkinName,
                            const DescriptorList& excluded)
{
    if (skinIdentifier == nullptr)
        return 0;
    // Copied up front because the raw pointer holds no reference: once the skins take the new
    // identifier, the old one may be gone. The loop only compares the pointer and does not read
    // through it.
    const WideString className = skinIdentifier->GetClassName();
    // The renamed skins take this same identifier object, so comparing pointers still finds them
    // together.
    const RCPtr<LSkinIdentifier> renamed = MakeSkinIdentifier(className, newSkinName);
    std::int32_t count = 0;
    for (const RCPtr<LControlDescriptor>& descriptor : RegisteredDescriptors()) {
        if (IsExcluded(excluded, descriptor.Get()))
            continue;
        if (descriptor->GetSkin() && descriptor->GetSkin()->GetSkinIdentifier().Get() == skinIdentifier) {
            descriptor->GetSkin()->SetSkinIdentifier(renamed);
            ++count;
        }
        // Independent of the test above: a descriptor can use the skin and also be owned by it.
        // Only the use adds to the count.
        if (descriptor->GetIdentifier() &&
            descriptor->GetIdentifier()->GetOwnerSkinIdentifier().Get() == skinIdentifier)
            descriptor->SetIdentifier(MakeControlIdentifier(className, newSkinName, descriptor->GetInstanceName()));
    }
    return count;
}

// Matches descriptors by identifier pointer. One copy of the string table, parameters and layout
// is handed to each of them, while the font is made anew each time. An edit without a skin leaves
// the existing skins in place.
std::int32_t MergeControlDescriptors(const LControlIdentifier* identifier, const LControlDescriptor& edited,
                                     const DescriptorList& excluded)
{
    const RCPtr<LStringTable> table = CopyStringTable(edited.GetStringTable());
    const RCPtr<LCreateParamTable> params =
        edited.GetCreateParams() ? RCPtr<LCreateParamTable>(new LCreateParamTable(*edited.GetCreateParams()))
                                 : RCPtr<LCreateParamTable>();
    // A descriptor without a layout gives none to copy.
    const RCPtr<LLayoutDescriptor> layout = edited.GetLayout() ? edited.GetLayout()->Clone() : nullptr;
    // A skin's clone carries neither its storage nor its suffixes, which
    // decide where and under which key the descriptor's skin is saved: a
    // descriptor that keeps its skin keeps its own; one that takes another
    // skin (a choice in the skin box, a branch, a snapshot put back) takes
    // it as that skin is kept, or the edited skin may be a copy that lost
    // it. Descriptors stored alike share one clone.
    const LSkinDescriptor* const editedSkin = edited.GetSkin().Get();
    // The reference is held through the loop below, which may replace this skin in the descriptor
    // that kept it while the raw pointer taken is still in use.
    const RCPtr<LSkinDescriptor> keptAs =
        editedSkin != nullptr ? FindSkinAsKept(editedSkin->GetSkinIdentifier().Get()) : RCPtr<LSkinDescriptor>();
    const LSkinDescriptor* const taken = keptAs ? keptAs.Get() : editedSkin;
    std::vector<RCPtr<LSkinDescriptor>> skins;
    // Call it only with an edited skin, whose identifier it reads. If the edit carries skin A, a
    // descriptor already using A keeps its own storage, while one using B takes the storage found
    // for A.
    const auto storageFor = [&](const LSkinDescriptor* previous) -> const LSkinDescriptor* {
        if (previous != nullptr && previous->GetSkinIdentifier().Get() == editedSkin->GetSkinIdentifier().Get())
            return previous;
        return taken;
    };
    // Makes a clone only for a new combination of external flag and suffixes: two descriptors
    // stored alike and a third stored externally need two clones. A null storage counts as not
    // external and without suffixes.
    const auto skinFor = [&](const LSkinDescriptor* storage) -> RCPtr<LSkinDescriptor> {
        const bool external = storage != nullptr && storage->IsStoredExternally();
        const StringArray suffixes = storage != nullptr ? storage->GetSuffixes() : StringArray();
        for (const RCPtr<LSkinDescriptor>& made : skins)
            if (made->IsStoredExternally() == external && SameTexts(made->GetSuffixes(), suffixes))
                return made;
        RCPtr<LSkinDescriptor> made = editedSkin->Clone(WideString(), false);
        if (storage != nullptr)
            made->CopyStorage(*storage);
        skins.push_back(made);
        return made;
    };
    std::int32_t count = 0;
    for (const RCPtr<LControlDescriptor>& descriptor : RegisteredDescriptors()) {
        if (descriptor->GetIdentifier().Get() != identifier || IsExcluded(excluded, descriptor.Get()))
            continue;
        descriptor->SetStringTable(table);
        // Null when the edit has no parameters, which clears the old ones; a missing layout, by
        // contrast, leaves the old layout alone.
        descriptor->SetCreateParams(params);
        if (layout)
            descriptor->SetLayoutDescriptor(layout);
        // An edit without a font does not keep the old one either: the descriptor gets a newly
        // created font descriptor.
        RCPtr<LFontDescriptor> font;
        if (edited.GetFont())
            edited.GetFont()->Clone(font);
        else
            LFontDescriptor::Create(font);
        descriptor->SetFont(font);
        descriptor->SetFontInheritsFromParent(edited.GetFontInheritsFromParent());
        if (editedSkin != nullptr) {
            // May point at the descriptor's present skin, which SetSkinAsKept can release, so
            // skinFor has to be done with it before that call.
            const LSkinDescriptor* const storage = storageFor(descriptor->GetSkin().Get());
            const RCPtr<LSkinDescriptor> made = skinFor(storage);
            // The sub-controls are the edited skin's, stored as they are
            // there.
            SetSkinAsKept(*descriptor, made, *made);
        }
        ++count;
    }
    return count;
}

// Picks among the registered skins that hold this very identifier. An external skin whose read
// file key equals the identifier's class and skin names is returned at once; otherwise the first
// external skin, then the first of any kind. Null when none is registered.
RCPtr<LSkinDescriptor> FindSkinAsKept(const LSkinIdentifier* identifier)
{
    if (identifier == nullptr)
        return nullptr;
    RCPtr<LSkinDescriptor> first;
    RCPtr<LSkinDescriptor> external;
    const std::pair<WideString, WideString> fileKey{identifier->GetClassName(), identifier->GetSkinName()};
    for (std::uint32_t i = 0; i < LSkinDescriptor::GetRegisteredCount(); ++i) {
        const RCPtr<LSkinDescriptor>& skin = LSkinDescriptor::GetRegistered(i);
        if (!skin || skin->GetSkinIdentifier().Get() != identifier)
            continue;
        if (skin->IsStoredExternally() && skin->GetReadFileKey() == fileKey)
            return skin;
        if (!first)
            first = skin;
        if (!external && skin->IsStoredExternally())
            external = skin;
    }
    return external ? external : first;
}

// Sets the skin, then gives it and its sub-controls the storage of keptAs. It continues with the
// skin the descriptor holds afterwards, which need not be the object passed in. A failed call or a
// missing skin returns before any storage is copied.
KWRESULT SetSkinAsKept(LControlDescriptor& descriptor, const RCPtr<LSkinDescriptor>& skin,
                       const LSkinDescriptor& keptAs)
{
    const KWRESULT result = descriptor.SetSkin(skin);
    if (Failed(result) || !descriptor.GetSkin())
        return result;
    LSkinDescriptor& own = *descriptor.GetSkin();
    // MergeControlDescriptors passes one skin in both roles, so the descriptor may now hold keptAs
    // itself and there is nothing to copy.
    if (&own != &keptAs)
        own.CopyStorage(keptAs);
    CopySubControlStorage(own, keptAs);
    return result;
}

// Walks two sub-control trees together and copies storage from source into skin. A child without a
// counterpart keeps its own storage, and the walk does not go below it.
void CopySubControlStorage(LSkinDescriptor& skin, const LSkinDescriptor& source)
{
    const SubControlList* list = skin.GetSubControls().Get();
    const SubControlList* sourceList = source.GetSubControls().Get();
    // A shared list holds the very descriptors: nothing to carry.
    if (list == nullptr || sourceList == nullptr || list == sourceList)
        return;
    for (std::uint32_t i = 0; i < list->GetCount(); ++i) {
        const RCPtr<LControlDescriptor>& child = list->GetAt(i);
        if (!child || !child->GetSkin())
            continue;
        const LControlDescriptor* match = nullptr;
        // The same position is tried first, so that of two children with one name each meets its
        // own counterpart. The search by name covers lists that differ in order or length.
        if (i < sourceList->GetCount() && sourceList->GetAt(i) &&
            sourceList->GetAt(i)->GetInstanceName() == child->GetInstanceName()) {
            match = sourceList->GetAt(i).Get();
        } else {
            const std::int32_t found = source.FindSubControl(child->GetInstanceName());
            if (found >= 0)
                match = sourceList->GetAt(static_cast<std::uint32_t>(found)).Get();
        }
        // When both sides hold the same skin object, its storage and everything below it already
        // agree.
        if (match == nullptr || !match->GetSkin() || match->GetSkin().Get() == child->GetSkin().Get())
            continue;
        child->GetSkin()->CopyStorage(*match->GetSkin());
        CopySubControlStorage(*child->GetSkin(), *match->GetSkin());
    }
}

// Gives the matching skins the edited looks but keeps each skin's own part overrides, paired by
// index: with two old looks and three edited ones, the third starts without overrides. An edit
// without looks leaves an empty list.
std::int32_t MergeLookDescriptors(const LSkinIdentifier* skinIdentifier, const LSkinDescriptor& edited,
                                  const DescriptorList& excluded)
{
    std::int32_t count = 0;
    const LookDescriptorList* editedLooks = edited.GetLooks().Get();
    for (const RCPtr<LControlDescriptor>& descriptor : RegisteredDescriptors()) {
        if (IsExcluded(excluded, descriptor.Get()) || !descriptor->GetSkin() ||
            descriptor->GetSkin()->GetSkinIdentifier().Get() != skinIdentifier)
            continue;
        LSkinDescriptor& skin = *descriptor->GetSkin();
        const RCPtr<LookDescriptorList> previous = skin.GetLooks();
        RCPtr<LookDescriptorList> looks(new LookDescriptorList());
        const std::uint32_t lookCount = editedLooks != nullptr ? editedLooks->GetCount() : 0;
        for (std::uint32_t i = 0; i < lookCount; ++i) {
            const RCPtr<LLookDescriptor>& entry = editedLooks->GetAt(i);
            if (!entry) {
                // The empty slot is kept so that later looks stay at their index, on which the
                // pairing with the old looks depends.
                looks->Add(RCPtr<LLookDescriptor>());
                continue;
            }
            // Built from the edited entry's base look alone; overrides held by the edited entry
            // itself are not carried over.
            RCPtr<LLookDescriptor> look = LLookDescriptor::Create(entry->GetBaseLook());
            if (look && previous && i < previous->GetCount() && previous->GetAt(i)) {
                const LLookDescriptor& old = *previous->GetAt(i);
                look->SetParts(old.GetClientPartOverride(), old.GetNonClientListOverride(), old.GetTextOverride());
            }
            looks->Add(look);
        }
        skin.SetLooks(looks);
        skin.ShareSubControls(edited.GetSubControls());
        ++count;
    }
    return count;
}

} // namespace KW
