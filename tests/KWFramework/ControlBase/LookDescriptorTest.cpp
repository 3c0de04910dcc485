/*
 * Checks looks that are shared through a registry, the list entries that lay overrides over such a
 * look, and the text placements and font requests they use. Making a look from equivalent parts
 * returns the registered object, so many tests compare addresses and not contents. A registry
 * entry lasts as long as its object is held elsewhere, which the fixture verifies by comparing
 * registry counts around each of its tests. The font tests then check that equality, ordering and
 * cloning agree with each other.
 */
#include "SkinTestSupport.h"

#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptor.h"
#include "KWFramework/ControlBase/LLookTextDescriptor.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace KW;
using KWTest::Layout;
using KWTest::SolidPart;
using KWTest::Utf8;
using KWTest::Wide;

// The counts are taken when the fixture object is built, before SetUp makes its parts. A test's
// own pointers are gone by the time TearDown runs, so after the members are cleared the counts
// must match again.
class LookDescriptorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mClient = MakeDockedPart(SolidPart(0xff2b2a2a, 140, 31), Layout(15));
        ConstRCPtrArray<LDockedPart> parts;
        parts.Add(MakeDockedPart(SolidPart(0xff000000, 1, 1), KWTest::WithHeight(Layout(7), 1)));
        mBorder = MakeNamedNonClientList(Wide("Border"), parts);
        mText = MakeText(0.5f);
    }

    void TearDown() override
    {
        // A failed ASSERT can leave a test while this shared flag is set, which would make the
        // entries of later tests null.
        SetLookUnderConstruction(false);
        mClient = nullptr;
        mBorder = nullptr;
        mText = nullptr;
        EXPECT_EQ(KWTest::RegistryCounts(), mBefore) << "registries as before";
    }

    // Builds a new object on each call, so equal arguments give equal values at different
    // addresses. A null font stands for the default request.
    static RCPtr<LLookTextDescriptor> MakeText(float xAlignment, const LFontDescriptor* font = nullptr)
    {
        LookTextBox box;
        box.xFarRelative = 1.0f;
        box.xAlignment = xAlignment;
        return RCPtr<LLookTextDescriptor>(new LLookTextDescriptor(box, SolidPart(0xffffffff, 4, 4), font));
    }

    const KWTest::RegistryCounts mBefore{};
    RCPtr<LDockedPart> mClient;
    RCPtr<LNonClientList> mBorder;
    RCPtr<LLookTextDescriptor> mText;
};

TEST_F(LookDescriptorTest, EquivalentContentIsOneLook)
{
    const RCPtr<LLookDescriptorBase> look = MakeLookDescriptorBase(mClient, mBorder, mText);
    // An automatic name is a star followed by the look's own text form, so it comes from the
    // content.
    EXPECT_EQ(Utf8(look->GetName()), "*" + Utf8(look->ToString()));
    // Text placements are values: an equal one made apart finds the same look.
    EXPECT_EQ(MakeLookDescriptorBase(mClient, mBorder, MakeText(0.5f)).Get(), look.Get());
    EXPECT_NE(MakeLookDescriptorBase(mClient, mBorder, MakeText(0.0f)).Get(), look.Get());
    EXPECT_NE(MakeLookDescriptorBase(mClient, nullptr, mText).Get(), look.Get());
    EXPECT_NE(MakeLookDescriptorBase(mClient, mBorder, nullptr).Get(), look.Get());
    EXPECT_FALSE(MakeLookDescriptorBase(nullptr, mBorder, mText)) << "no client part: the empty look";
}

TEST_F(LookDescriptorTest, NamedMakeAdoptsTheAutomaticLook)
{
    // The automatic look has to exist first: naming the same content then renames that object
    // instead of making a second one, and holders of the old pointer see the new name.
    const RCPtr<LLookDescriptorBase> automatic = MakeLookDescriptorBase(mClient, nullptr, mText);
    const RCPtr<LLookDescriptorBase> named = MakeNamedLookDescriptorBase(Wide("Gantry.Text.White"), mClient, nullptr, mText);
    EXPECT_EQ(named.Get(), automatic.Get());
    EXPECT_EQ(Utf8(automatic->GetName()), "Gantry.Text.White");
    EXPECT_EQ(MakeLookDescriptorBase(mClient, nullptr, mText).Get(), named.Get());
    // One more than before, although three make calls were issued for this content.
    EXPECT_EQ(LLookDescriptorBase::GetRegisteredCount(), mBefore.looks + 1);
}

TEST_F(LookDescriptorTest, NamedMakeRefusals)
{
    // A text is not needed, nor is a non-client list; a client part and a usable name are.
    const RCPtr<LLookDescriptorBase> named = MakeNamedLookDescriptorBase(Wide("Plain"), mClient, nullptr, nullptr);
    ASSERT_TRUE(named);
    EXPECT_FALSE(MakeNamedLookDescriptorBase(Wide("Plain"), mClient, mBorder, nullptr)) << "name taken";
    EXPECT_EQ(named->GetNonClientList().Get(), nullptr) << "the registered look is unchanged";
    // Asking again with the same name and the same content is not a conflict and returns the
    // registered look.
    EXPECT_EQ(MakeNamedLookDescriptorBase(Wide("Plain"), mClient, nullptr, nullptr).Get(), named.Get());
    EXPECT_FALSE(MakeNamedLookDescriptorBase(WideString(), mClient, nullptr, nullptr));
    // A leading star is kept for automatic names, so an explicit name may not use one.
    EXPECT_FALSE(MakeNamedLookDescriptorBase(Wide("*Plain"), mClient, nullptr, nullptr));
    EXPECT_FALSE(MakeNamedLookDescriptorBase(Wide("NoClient"), nullptr, mBorder, nullptr));
    // Content decides: a second explicit name for the same content is a look of its own.
    const RCPtr<LLookDescriptorBase> other = MakeNamedLookDescriptorBase(Wide("Plain2"), mClient, nullptr, nullptr);
    ASSERT_TRUE(other);
    // Adoption applies to looks with an automatic name. This content already has the explicit name
    // "Plain", so a new object is made although the contents are equivalent.
    EXPECT_NE(other.Get(), named.Get());
    EXPECT_TRUE(other->HasEquivalentContent(named.Get()));
}

TEST_F(LookDescriptorTest, FindNamesAndRename)
{
    KWTest::FakeSkinItemSource source;
    // Declared after the source it points to, so it is destroyed first and does not outlive it.
    const KWTest::CurrentSkinItemSource current(&source);
    const RCPtr<LLookDescriptorBase> plain = MakeNamedLookDescriptorBase(Wide("Plain"), mClient, nullptr, nullptr);
    const RCPtr<LLookDescriptorBase> automatic = MakeLookDescriptorBase(mClient, mBorder, nullptr);
    // The source offers the registered look under another name, which makes it visible whether a
    // search went as far as the source.
    source.looks["Stored"] = plain;
    EXPECT_EQ(FindLookDescriptor(Wide("Plain"), false).Get(), plain.Get());
    // With false the search stays in the registry; with true it also asks the current source.
    EXPECT_FALSE(FindLookDescriptor(Wide("Stored"), false));
    EXPECT_EQ(FindLookDescriptor(Wide("Stored"), true).Get(), plain.Get());
    StringArray names;
    // The registry holds "Plain" and the automatic look, and the source adds "Stored" as the
    // third.
    EXPECT_EQ(GetLookNames(names, false), 2);
    EXPECT_EQ(GetLookNames(names, true), 3);
    EXPECT_EQ(RenameLook(Wide("Plain"), Wide("*Plain")), E_INVALIDARG);
    // A name that exists in the source alone is also taken, even though no look is registered
    // under it.
    EXPECT_EQ(RenameLook(Wide("Plain"), Wide("Stored")), E_INVALIDARG);
    EXPECT_EQ(RenameLook(Wide("Plain"), WideString()), E_INVALIDARG);
    EXPECT_EQ(RenameLook(Wide("Stored"), Wide("Fresh")), E_FAIL) << "renaming loads nothing";
    // An automatic look can be renamed through its starred name, and the object held here is the
    // one that changes.
    EXPECT_EQ(RenameLook(automatic->GetName(), Wide("Framed")), S_OK);
    EXPECT_EQ(Utf8(automatic->GetName()), "Framed");
    source.looks.clear();
}

TEST_F(LookDescriptorTest, LookListEntries)
{
    const RCPtr<LLookDescriptorBase> base = MakeLookDescriptorBase(mClient, nullptr, nullptr);
    // An entry cannot exist without a base look, so the result is null and needs a check.
    EXPECT_FALSE(LLookDescriptor::Create(nullptr));
    const RCPtr<LLookDescriptor> entry = LLookDescriptor::Create(base);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->GetBaseLook().Get(), base.Get());
    EXPECT_FALSE(entry->GetClientPartOverride());
    EXPECT_EQ(entry->SetParts(mClient, mBorder, mText), S_OK);

    // The argument says whether to drop the overrides. The kept ones are the same part objects,
    // shared and not copied.
    const RCPtr<LLookDescriptor> kept = entry->Clone(false);
    ASSERT_TRUE(kept);
    EXPECT_NE(kept.Get(), entry.Get());
    EXPECT_EQ(kept->GetBaseLook().Get(), base.Get());
    EXPECT_EQ(kept->GetClientPartOverride().Get(), mClient.Get());
    EXPECT_EQ(kept->GetNonClientListOverride().Get(), mBorder.Get());
    EXPECT_EQ(kept->GetTextOverride().Get(), mText.Get());
    const RCPtr<LLookDescriptor> dropped = entry->Clone(true);
    ASSERT_TRUE(dropped);
    EXPECT_FALSE(dropped->GetClientPartOverride());
    EXPECT_FALSE(dropped->GetNonClientListOverride());
    EXPECT_FALSE(dropped->GetTextOverride());

    // While a skin reader builds a look, entries are the shared default.
    SetLookUnderConstruction(true);
    EXPECT_FALSE(LLookDescriptor::Create(base));
    // Cloning gives null as well while the flag is set, even for an entry made earlier.
    EXPECT_FALSE(entry->Clone(false));
    SetLookUnderConstruction(false);
    // The refusal ends with the flag; the same base works again.
    EXPECT_TRUE(LLookDescriptor::Create(base));
}

TEST_F(LookDescriptorTest, BasePartsAreTheBaseLooksWhateverTheOverrides)
{
    const RCPtr<LLookDescriptor> entry = LLookDescriptor::Create(MakeLookDescriptorBase(mClient, mBorder, mText));
    ASSERT_TRUE(entry);
    const RCPtr<LDockedPart> otherClient = MakeDockedPart(SolidPart(0xff010203, 8, 8), Layout(15));
    entry->SetParts(otherClient, nullptr, LLookTextDescriptor::GetNoText());
    // The outputs start with the override values, so a call that returned the overrides or wrote
    // nothing would be noticed.
    RCPtr<LDockedPart> client = otherClient;
    RCPtr<LNonClientList> list;
    RCPtr<LLookTextDescriptor> text = LLookTextDescriptor::GetNoText();
    EXPECT_EQ(entry->GetBaseParts(client, list, text), S_OK);
    EXPECT_EQ(client.Get(), mClient.Get());
    EXPECT_EQ(list.Get(), mBorder.Get());
    EXPECT_EQ(text.Get(), mText.Get());

    // A base without a list or text empties those pointers.
    const RCPtr<LLookDescriptor> bare = LLookDescriptor::Create(MakeLookDescriptorBase(mClient, nullptr, nullptr));
    ASSERT_TRUE(bare);
    // The list and text still hold the parts from the previous call, so finding them empty proves
    // that they were written.
    EXPECT_EQ(bare->GetBaseParts(client, list, text), S_OK);
    EXPECT_EQ(client.Get(), mClient.Get());
    EXPECT_FALSE(list);
    EXPECT_FALSE(text);
}

TEST_F(LookDescriptorTest, TextPlacementKeepsItsOwnFont)
{
    LFontDescriptor font;
    // Changed again after the placement is built: a placement that kept a pointer to this local
    // font would show the wrap setting.
    font.SetXOverflow(kOverflowClip);
    const RCPtr<LLookTextDescriptor> text = MakeText(0.5f, &font);
    font.SetXOverflow(kOverflowWrap);
    EXPECT_EQ(text->GetFont()->GetXOverflow(), kOverflowClip);
    EXPECT_TRUE(mText->GetFont()) << "a default request when none is given";
    EXPECT_TRUE(mText->GetFont()->IsEqual(LFontDescriptor::GetDefault()));
    EXPECT_FALSE(text->IsEqual(mText.Get()));
    // For unequal placements exactly one of the two orders must hold; both or neither would leave
    // a sorted lookup without a definite place.
    EXPECT_TRUE(LLookTextDescriptor::IsBefore(mText.Get(), text.Get()) !=
                LLookTextDescriptor::IsBefore(text.Get(), mText.Get()));
}

// One pair of font requests: both start as defaults, each gets its own change, and the flag says
// whether they must then be equal.
struct FontCase {
    const char* what;
    std::function<void(LFontDescriptor&)> changeA;
    std::function<void(LFontDescriptor&)> changeB;
    bool equal;
};

// GoogleTest finds this overload by argument type and prints the description instead of the raw
// bytes of the struct.
void PrintTo(const FontCase& fontCase, std::ostream* out)
{
    *out << fontCase.what;
}

class FontDescriptorTest : public ::testing::TestWithParam<FontCase> {};

// Two requests may not each precede the other, and one precedes the other exactly when they are
// unequal. An order that ignored a compared field would break the second check.
TEST_P(FontDescriptorTest, EqualityAndOrderAgree)
{
    LFontDescriptor a;
    LFontDescriptor b;
    GetParam().changeA(a);
    GetParam().changeB(b);
    EXPECT_EQ(a.IsEqual(b), GetParam().equal);
    EXPECT_EQ(b.IsEqual(a), GetParam().equal);
    const bool aBefore = LFontDescriptor::IsBefore(a, b);
    const bool bBefore = LFontDescriptor::IsBefore(b, a);
    EXPECT_FALSE(aBefore && bBefore);
    EXPECT_EQ(aBefore || bBefore, !GetParam().equal);
    RCPtr<LFontDescriptor> copy;
    a.Clone(copy);
    EXPECT_TRUE(copy->IsEqual(a));
    EXPECT_EQ(Utf8(copy->ToString()), Utf8(a.ToString()));
}

// The lambda captures by value because it is stored in a FontCase and runs long after this call
// has returned.
auto Size(float size, bool relative)
{
    return [size, relative](LFontDescriptor& font) {
        font.SetSize(size);
        font.SetSizeRelative(relative);
    };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FontDescriptorTest,
    ::testing::Values(FontCase{"relative flag ignored at size 0", Size(0.0f, true), Size(0.0f, false), true},
                      FontCase{"relative flag counts at size 2", Size(2.0f, true), Size(2.0f, false), false},
                      FontCase{"sizes", Size(8.0f, false), Size(9.0f, false), false},
                      FontCase{"families are case-sensitive", [](LFontDescriptor& f) { f.SetFamily(Wide("Sans")); },
                               [](LFontDescriptor& f) { f.SetFamily(Wide("sans")); }, false},
                      FontCase{"style", [](LFontDescriptor& f) { f.SetStyle(kFontBold); },
                               [](LFontDescriptor& f) { f.SetStyle(0); }, false},
                      FontCase{"decoration", [](LFontDescriptor& f) { f.SetDecoration(Wide("Underline")); },
                               [](LFontDescriptor&) {}, false},
                      FontCase{"x overflow", [](LFontDescriptor& f) { f.SetXOverflow(kOverflowClip); },
                               [](LFontDescriptor&) {}, false},
                      FontCase{"y overflow", [](LFontDescriptor& f) { f.SetYOverflow(kOverflowWrap); },
                               [](LFontDescriptor& f) { f.SetYOverflow(kOverflowExpand); }, false},
                      FontCase{"defaults", [](LFontDescriptor&) {}, [](LFontDescriptor&) {}, true}),
    [](const ::testing::TestParamInfo<FontCase>& info) {
        // GoogleTest accepts letters, digits and underscores in test names, so other characters
        // are replaced: "x overflow" becomes "x_overflow". Two descriptions that differ in
        // punctuation alone would collide.
        std::string name;
        // The cast is needed because std::isalnum is undefined for negative char values.
        for (const char* c = info.param.what; *c != '\0'; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(FontDescriptor, CreateGivesADefaultRequest)
{
    RCPtr<LFontDescriptor> font;
    LFontDescriptor::Create(font);
    ASSERT_TRUE(font);
    EXPECT_TRUE(font->IsEqual(LFontDescriptor::GetDefault()));
    // An unset style is a value of its own and differs from an explicit 0, which asks for a plain
    // style.
    EXPECT_EQ(font->GetStyle(), kFontStyleNotRequested);
    EXPECT_EQ(font->GetXOverflow(), kOverflowNotRequested);
}

} // namespace
