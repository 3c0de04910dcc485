/*
 * Holds the application's skins and works across all of them: it sets the language, gathers string
 * tables, finds skins and compares whole descriptions. Each table query goes through
 * GatherStringTables, which runs a TableGatherer over one skin after another and lets them all
 * fill the same map. List order therefore matters: the first table met under an identifier is
 * kept, whereas the skin searches run from the end and return the last match.
 */
#include "KWFramework/ControlBase/LApplicationDescriptor.h"

#include "KWFramework/ControlBase/DescriptorPath.h"
#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LColorizer.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptor.h"
#include "KWFramework/ControlBase/LNonClientList.h"
#include "KWFramework/ControlBase/LSkinDescriptor.h"
#include "KWFramework/ControlBase/LVisualPartDescriptor.h"
#include "KWFramework/ControlBase/LStringTable.h"

namespace KW {

namespace {

bool IsListed(const Array<std::uint32_t>& locales, std::uint32_t language)
{
    for (std::uint32_t i = 0; i < locales.GetCount(); ++i)
        if (locales.GetAt(i) == language)
            return true;
    return false;
}

// Keeps the first table of an identifier; counts (and, when sharing,
// replaces) later different ones.
class TableGatherer {
public:
    TableGatherer(StringTablesByIdentifier& tables, bool share, std::int32_t& count)
        : mTables(tables), mShare(share), mCount(count)
    {
    }

    void AddSkin(LAppSkin& skin)
    {
        if (!skin.GetStringTable())
            return;
        // When the identifier is already present, emplace changes nothing and returns the existing
        // entry, so entry->second is the table kept earlier. Meeting that very table again is not
        // counted.
        const auto [entry, added] = mTables.emplace(skin.GetRootIdentifier(), skin.GetStringTable());
        if (added || entry->second.Get() == skin.GetStringTable().Get())
            return;
        ++mCount;
        // Unlike a descriptor's table, a skin's is replaced without comparing contents.
        if (mShare)
            skin.SetStringTable(entry->second);
    }

    void AddDescriptors(const RCPtrArray<LControlDescriptor>& list)
    {
        // A list that Enter refuses is left out with its whole subtree. Returning here also skips
        // Leave, so each Leave answers a successful Enter.
        if (!mPath.Enter(&list))
            return;
        for (std::uint32_t i = 0; i < list.GetCount(); ++i) {
            const RCPtr<LControlDescriptor>& descriptor = list.GetAt(i);
            if (!descriptor)
                continue;
            // The descriptor comes before its sub-controls, so under a shared identifier the outer
            // descriptor's table is the one kept.
            AddDescriptor(*descriptor);
            if (descriptor->GetSkin() && descriptor->GetSkin()->GetSubControls())
                AddDescriptors(*descriptor->GetSkin()->GetSubControls());
        }
        mPath.Leave();
    }

private:
    void AddDescriptor(LControlDescriptor& descriptor)
    {
        // The identifier must be tested before emplace, because ControlIdentifierLess dereferences
        // its keys.
        if (!descriptor.GetStringTable() || !descriptor.GetIdentifier())
            return;
        const auto [entry, added] = mTables.emplace(descriptor.GetIdentifier(), descriptor.GetStringTable());
        if (added || entry->second.Get() == descriptor.GetStringTable().Get())
            return;
        // Counted even when the contents differ and the descriptor keeps its own table, so the
        // count can exceed the number of replacements.
        ++mCount;
        if (mShare && entry->second->IsEqual(*descriptor.GetStringTable()))
            descriptor.SetStringTable(entry->second);
    }

    StringTablesByIdentifier& mTables;
    bool mShare;
    // A reference to the caller's counter: GatherStringTables makes a new gatherer for each skin,
    // and the total has to run on across them.
    std::int32_t& mCount;
    DescriptorPath mPath;
};

} // namespace

LApplicationDescriptor::LApplicationDescriptor(const WideString& name, const RCPtrArray<LAppSkin>& skins) : mName(name)
{
    for (std::uint32_t i = 0; i < skins.GetCount(); ++i)
        mAppSkins.Add(skins.GetAt(i));
    // SetLanguage falls back to 9, so the list starts with it.
    mLocales.Add(9);
}

LApplicationDescriptor::~LApplicationDescriptor() = default;

// With locales [9], a request for 0x0409 is not listed itself, but its low 8 bits are 9, so 9 is
// chosen and the result is S_OK. A request for 0x0407 reduces to 7, which is not listed: 9 is
// chosen and the result is E_FAIL. The second language is reduced in the same way but has no
// fallback, so 0x0407 is passed on as 7.
KWRESULT LApplicationDescriptor::SetLanguage(std::uint32_t requested, std::uint32_t second)
{
    const bool requestedListed = IsListed(mLocales, requested);
    const bool secondListed = IsListed(mLocales, second);
    const std::uint32_t requestedPrimary = requestedListed ? requested : (requested & 0xFF);
    const std::uint32_t secondPrimary = secondListed ? second : (second & 0xFF);
    const bool found = requestedListed || IsListed(mLocales, requestedPrimary);
    const std::uint32_t language = found ? requestedPrimary : 9;
    // Written, as are the tables below, even when the result will be E_FAIL; a caller that sees
    // the failure has still switched to the fallback language.
    mLanguage = language;
    for (std::uint32_t i = 0; i < mAppSkins.GetCount(); ++i) {
        const RCPtr<LAppSkin>& skin = mAppSkins.GetAt(i);
        if (!skin)
            continue;
        const RCPtrArray<LControlDescriptor>& descriptors = skin->GetControlDescriptors();
        for (std::uint32_t d = 0; d < descriptors.GetCount(); ++d)
            if (descriptors.GetAt(d))
                descriptors.GetAt(d)->SetLanguage(language, secondPrimary);
        if (skin->GetStringTable()) {
            skin->GetStringTable()->mCurrentLanguage = language;
            skin->GetStringTable()->mSecondLanguage = secondPrimary;
        }
    }
    return found ? S_OK : E_FAIL;
}

void LApplicationDescriptor::GatherStringTables(StringTablesByIdentifier& tables, bool share, bool allSkins,
                                                std::int32_t& count) const
{
    for (std::uint32_t i = 0; i < mAppSkins.GetCount(); ++i) {
        const RCPtr<LAppSkin>& skin = mAppSkins.GetAt(i);
        // Only CollectStringIds passes allSkins, so the other two queries leave the framework's
        // editor skin out.
        if (!skin || (!allSkins && skin->GetNameText() == kFrameworkSkinningSkinName))
            continue;
        TableGatherer gatherer(tables, share, count);
        gatherer.AddSkin(*skin);
        gatherer.AddDescriptors(skin->GetControlDescriptors());
    }
}

std::int32_t LApplicationDescriptor::CollectStringTables(StringTablesByIdentifier& tables, bool share)
{
    std::int32_t count = 0;
    GatherStringTables(tables, share, false, count);
    return count;
}

// Gathers every table anew on each call, so its cost grows with the whole description. Sharing is
// off, which leaves the skins' tables as they are.
RCPtr<LStringTable> LApplicationDescriptor::FindStringTable(const LControlIdentifier* identifier) const
{
    if (identifier == nullptr)
        return nullptr;
    StringTablesByIdentifier tables;
    std::int32_t count = 0;
    GatherStringTables(tables, false, false, count);
    // The cast only serves to build a key of the map's type. The lookup compares identifier texts,
    // so another identifier object with the same text finds the table too.
    const auto found = tables.find(RCPtr<LControlIdentifier>(const_cast<LControlIdentifier*>(identifier)));
    return found == tables.end() ? nullptr : found->second;
}

std::set<WideString> LApplicationDescriptor::CollectStringIds() const
{
    StringTablesByIdentifier tables;
    std::int32_t count = 0;
    GatherStringTables(tables, false, true, count);
    std::set<WideString> ids;
    // The tables need no null test, since the gatherer enters none that is null.
    for (const auto& [identifier, table] : tables)
        for (const auto& entry : table->GetEntries())
            ids.insert(entry.first);
    return ids;
}

RCPtr<LAppSkin> LApplicationDescriptor::FindAppSkin(const WideString& nameText) const
{
    // Counting from GetCount() down to 1 and reading at i - 1 lets the unsigned index end at 0
    // without wrapping.
    for (std::uint32_t i = mAppSkins.GetCount(); i > 0; --i) {
        const RCPtr<LAppSkin>& skin = mAppSkins.GetAt(i - 1);
        if (skin && skin->GetNameText() == nameText)
            return skin;
    }
    return nullptr;
}

const RCPtr<LAppSkin>& LApplicationDescriptor::FindAppSkin(const AppSkinName& name) const
{
    // Static, so that the reference returned for a failed search stays valid after the call.
    static const RCPtr<LAppSkin> kNoSkin;
    for (std::uint32_t i = mAppSkins.GetCount(); i > 0; --i) {
        const RCPtr<LAppSkin>& skin = mAppSkins.GetAt(i - 1);
        if (!skin)
            continue;
        const AppSkinName& candidate = skin->GetName();
        // Equal suffix counts are required first, which keeps the index into the candidate's
        // suffixes in range below.
        if (candidate.suffixes.GetCount() != name.suffixes.GetCount() ||
            candidate.name.Compare(name.name, CaseSensitivity::Insensitive) != 0)
            continue;
        bool same = true;
        for (std::uint32_t k = name.suffixes.GetCount(); k > 0 && same; --k)
            same = candidate.suffixes.GetAt(k - 1).Compare(name.suffixes.GetAt(k - 1),
                                                           CaseSensitivity::Insensitive) == 0;
        if (same)
            return skin;
    }
    return kNoSkin;
}

// Skins and their descriptors are compared by position, so the same skins in another order are not
// equal. The locale test runs one way: a description with [9] can equal one with [9, 7], but not
// the reverse. The chosen language is not compared.
bool LApplicationDescriptor::IsEqual(const LApplicationDescriptor* other) const
{
    if (other == nullptr || mName.Compare(other->mName, CaseSensitivity::Insensitive) != 0)
        return false;
    for (std::uint32_t i = 0; i < mLocales.GetCount(); ++i)
        if (!IsListed(other->mLocales, mLocales.GetAt(i)))
            return false;
    if (mAppSkins.GetCount() != other->mAppSkins.GetCount())
        return false;
    for (std::uint32_t i = 0; i < mAppSkins.GetCount(); ++i) {
        const LAppSkin* a = mAppSkins.GetAt(i).Get();
        const LAppSkin* b = other->mAppSkins.GetAt(i).Get();
        // Two null skins at one position match; a null and a skin do not.
        if (a == nullptr || b == nullptr) {
            if (a != b)
                return false;
            continue;
        }
        if (a->GetName().name.Compare(b->GetName().name, CaseSensitivity::Insensitive) != 0)
            return false;
        const StringArray& sa = a->GetName().suffixes;
        const StringArray& sb = b->GetName().suffixes;
        if (sa.GetCount() != sb.GetCount())
            return false;
        for (std::uint32_t s = 0; s < sa.GetCount(); ++s)
            if (sa.GetAt(s).Compare(sb.GetAt(s), CaseSensitivity::Insensitive) != 0)
                return false;
        const RCPtrArray<LControlDescriptor>& da = a->GetControlDescriptors();
        const RCPtrArray<LControlDescriptor>& db = b->GetControlDescriptors();
        if (da.GetCount() != db.GetCount())
            return false;
        for (std::uint32_t d = 0; d < da.GetCount(); ++d)
            if (!da.GetAt(d) || !da.GetAt(d)->IsEqual(db.GetAt(d).Get()))
                return false;
    }
    return true;
}

RCPtr<LApplicationDescriptor> MakeApplicationDescriptor(const WideString& name, const RCPtrArray<LAppSkin>& skins)
{
    return RCPtr<LApplicationDescriptor>(new LApplicationDescriptor(name, skins));
}

} // namespace KW
