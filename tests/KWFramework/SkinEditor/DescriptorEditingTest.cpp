// The description operations the editor shares: finding an app skin by its
// name and suffixes, renaming a control and changing its class, look lists.

#include "KWFramework/SkinEditor/EditorTestSupport.h"

#include "KWFramework/ControlBase/AppSkinName.h"
#include "KWFramework/ControlBase/LSkinIdentifier.h"

namespace {

using namespace EditorTest;

// Runs the editing operations on small descriptions built in memory, comparing results mostly by
// pointer. Identifiers are interned, so making one again from the same parts yields the same
// object, and the tests use that to show that a descriptor and its skin share an identifier
// instead of holding equal copies. SetName and SetClassName answer 0 for a change, 1 when the
// value is already set and E_INVALIDARG when refused. The lookup test needs only names, so its
// skins carry no controls; the rename and class tests start from a descriptor that already has a
// skin.
RCPtr<LAppSkin> FindAppSkinNamed(const char16_t* name, std::initializer_list<const char16_t*> suffixes)
{
    return MakeAppSkin(AppSkinName(WideString(name), Strings(suffixes)), nullptr, nullptr,
                       RCPtrArray<LControlDescriptor>());
}

TEST(FindAppSkin, TakesTheLastMatchIgnoringCaseAndNeedsTheSameSuffixes)
{
    RCPtrArray<LAppSkin> skins;
    // The order of these calls fixes the indexes 0 to 4 that the cases below expect.
    skins.Add(FindAppSkinNamed(u"Skin1", {}));
    skins.Add(FindAppSkinNamed(u"skin1", {}));
    skins.Add(FindAppSkinNamed(u"Skin1", {u"Big"}));
    skins.Add(FindAppSkinNamed(u"Skin1", {u"Big", u"Dark"}));
    skins.Add(FindAppSkinNamed(u"Other", {}));
    const RCPtr<LApplicationDescriptor> description = MakeApplicationDescriptor(u"App", skins);
    struct Case {
        const char16_t* name;
        std::initializer_list<const char16_t*> suffixes;
        int found; // index, -1 for none
    };
    // A bare "SKIN1" matches entries 0 and 1, and the later one wins, giving 1. Suffixes must
    // agree in number and order: "Dark", "Big" misses entry 3, which has "Big", "Dark", and "Dark"
    // alone does not match it either.
    const Case cases[] = {
        {u"SKIN1", {}, 1},
        {u"Skin1", {u"BIG"}, 2},
        {u"skin1", {u"Big", u"dark"}, 3},
        {u"Skin1", {u"Dark", u"Big"}, -1},
        {u"Skin1", {u"Big", u"Dark", u"Wide"}, -1},
        {u"Skin1", {u"Dark"}, -1},
        {u"Skin2", {}, -1},
        {u"", {}, -1},
    };
    for (const Case& c : cases) {
        const AppSkinName name(WideString(c.name), Strings(c.suffixes));
        SCOPED_TRACE(Utf8(name.ToString()));
        // Bound as a reference because the address is compared below; a copied pointer would have
        // an address of its own and fail that check.
        const RCPtr<LAppSkin>& found = description->FindAppSkin(name);
        if (c.found < 0) {
            EXPECT_FALSE(found);
        } else {
            EXPECT_EQ(found.Get(), description->mAppSkins.GetAt(static_cast<std::uint32_t>(c.found)).Get());
            EXPECT_EQ(&found, &description->mAppSkins.GetAt(static_cast<std::uint32_t>(c.found)))
                << "a reference to the list's element";
        }
    }
    const RCPtr<LApplicationDescriptor> empty = MakeApplicationDescriptor(u"App", RCPtrArray<LAppSkin>());
    EXPECT_FALSE(empty->FindAppSkin(AppSkinName(WideString(u"Skin1"))));
}

// A descriptor of the class with a skin of its own, inside the owner skin.
RCPtr<LControlDescriptor> DescribedForEditing(const char16_t* className, const char16_t* name, const char16_t* skinName)
{
    RCPtr<LControlDescriptor> descriptor(new LControlDescriptor(className, name, u"Test.Owner", u"OwnerSkin"));
    // The skin gets the same class name as its descriptor, so the two agree before a test changes
    // either.
    descriptor->SetSkin(RCPtr<LSkinDescriptor>(new LSkinDescriptor(skinName, className, nullptr)));
    return descriptor;
}

TEST(SetName, GivesTheDescriptorAndItsSkinTheNewInternedIdentifier)
{
    const RCPtr<LControlDescriptor> descriptor = DescribedForEditing(u"Framework.Label", u"labelOld", u"Plain");
    // Keeps its own reference, so the old identifier stays alive and a later pointer match cannot
    // be a new object at a reused address.
    const RCPtr<LControlIdentifier> old = descriptor->GetIdentifier();
    ASSERT_TRUE(old);

    EXPECT_EQ(descriptor->SetName(u"labelOld"), 1);
    EXPECT_EQ(descriptor->GetIdentifier().Get(), old.Get()) << "unchanged name, same object";
    EXPECT_EQ(descriptor->SetName(u""), E_INVALIDARG);
    EXPECT_EQ(descriptor->GetIdentifier().Get(), old.Get());
    EXPECT_EQ(descriptor->SetName(u"LABELOLD"), 0) << "letter case counts";
    EXPECT_EQ(descriptor->SetName(u"labelNew"), 0);

    const RCPtr<LControlIdentifier>& renamed = descriptor->GetIdentifier();
    EXPECT_EQ(Utf8(renamed->GetText()), "Test.Owner:OwnerSkin:labelNew");
    // Pointer equality shows that the rename went through the intern table and kept the owner
    // parts, replacing only the last one.
    EXPECT_EQ(renamed.Get(), MakeControlIdentifier(u"Test.Owner", u"OwnerSkin", u"labelNew").Get());
    EXPECT_EQ(descriptor->GetSkin()->GetOwnerIdentifier().Get(), renamed.Get());
    EXPECT_EQ(Utf8(descriptor->GetInstanceName()), "labelNew");
}

TEST(SetName, ADescriptorWithoutIdentifierIsRefused)
{
    RCPtr<LControlDescriptor> descriptor(new LControlDescriptor(u"Framework.Label", u"", u"", u""));
    ASSERT_FALSE(descriptor->GetIdentifier());
    // The name is acceptable here; what is refused is a descriptor with no identifier, and the
    // failed call must not create one.
    EXPECT_EQ(descriptor->SetName(u"label"), E_INVALIDARG);
    EXPECT_FALSE(descriptor->GetIdentifier());
}

TEST(SetClassName, ReKeysTheSkinInPlace)
{
    const RCPtr<LControlDescriptor> descriptor = DescribedForEditing(u"Framework.Label", u"label", u"Plain");
    // Holds the skin from before the change, to tell re-keying in place from replacement by a new
    // skin.
    const RCPtr<LSkinDescriptor> skin = descriptor->GetSkin();
    EXPECT_EQ(descriptor->SetClassName(u""), E_INVALIDARG);
    EXPECT_EQ(descriptor->SetClassName(u"Framework.Label"), 1);
    EXPECT_EQ(Utf8(descriptor->GetClassName()), "Framework.Label");

    EXPECT_EQ(descriptor->SetClassName(u"Framework.Button"), 0);
    EXPECT_EQ(Utf8(descriptor->GetClassName()), "Framework.Button");
    EXPECT_EQ(descriptor->GetSkin().Get(), skin.Get()) << "the skin descriptor is changed in place";
    EXPECT_EQ(skin->GetSkinIdentifier().Get(), MakeSkinIdentifier(u"Framework.Button", u"Plain").Get());
    EXPECT_EQ(Utf8(skin->GetSkinName()), "Plain");
}

// (A:B, C) and (A, B:C) have one text form; the identifier made first is
// the one both get, and the class is taken back from it.
TEST(SetClassName, TakesTheClassBackFromTheInternedIdentifier)
{
    // Must come before SetClassName, because the first maker decides how the shared text is split.
    const RCPtr<LSkinIdentifier> first = MakeSkinIdentifier(u"Test.A:B", u"C");
    const RCPtr<LControlDescriptor> descriptor = DescribedForEditing(u"Test.X", u"control", u"B:C");
    EXPECT_EQ(descriptor->SetClassName(u"Test.A"), 0);
    // "Test.A" with skin "B:C" gives the text "Test.A:B:C", already interned as "Test.A:B" with
    // "C", so the descriptor ends up with a class other than the one passed in.
    EXPECT_EQ(Utf8(descriptor->GetClassName()), "Test.A:B");
    EXPECT_EQ(descriptor->GetSkin()->GetSkinIdentifier().Get(), first.Get());
}

TEST(LookLists, ANewListHoldsNullEntriesAndTheSameListIsKept)
{
    // The first argument alone sets the count: 3 with 10 gives three entries, and 0 with 4 gives
    // none.
    const RCPtr<LookDescriptorList> list = NewLookDescriptorList(3, 10);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->GetCount(), 3u);
    for (std::uint32_t i = 0; i < list->GetCount(); ++i)
        EXPECT_FALSE(list->GetAt(i));
    EXPECT_EQ(NewLookDescriptorList(0, 4)->GetCount(), 0u);

    const RCPtr<LSkinDescriptor> skin(new LSkinDescriptor(u"Plain", u"Test.LookLists", nullptr));
    skin->SetLookList(list);
    EXPECT_EQ(skin->GetLooks().Get(), list.Get());
    // Setting the list already held must leave it attached, while a different list replaces it.
    skin->SetLookList(list);
    EXPECT_EQ(skin->GetLooks().Get(), list.Get());
    const RCPtr<LookDescriptorList> other = NewLookDescriptorList(1, 1);
    skin->SetLookList(other);
    EXPECT_EQ(skin->GetLooks().Get(), other.Get());
}

} // namespace
