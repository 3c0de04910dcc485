/*
 * Checks that skin identifiers are shared objects, found by their text form of class, colon and
 * skin name. MakeSkinIdentifier returns the object already registered for a text or registers a
 * new one, so pointers can be compared while a holder exists. The tests cover how the text is
 * formed, how long an object stays registered, and how two identifiers are ordered and compared.
 */
#include "KWFramework/ControlBase/LSkinIdentifier.h"

#include "SkinStorageTestSupport.h"

#include <gtest/gtest.h>

using namespace KW;
using namespace SkinStorageTest;

namespace {

struct TextCase {
    const char* className;
    const char* skinName;
    const char* text;
};

// An empty class name becomes "-App-", and an empty skin name still leaves its colon.
// "Framework.Button:Small" with no skin therefore ends in a colon and stays apart from the pair
// Framework.Button and Small.
TEST(SkinIdentifiers, TextFormDecidesIdentity)
{
    const TextCase cases[] = {
        {"Framework.Button", "Small", "Framework.Button:Small"},
        {"Framework.Button:Small", "", "Framework.Button:Small:"},
        {"", "Skin1", "-App-:Skin1"},
        {"-App-", "Skin1", "-App-:Skin1"},
        {"Framework", "Button:Small", "Framework:Button:Small"},
        {"Framework:Button", "Small", "Framework:Button:Small"},
    };
    for (const TextCase& test : cases)
        EXPECT_EQ(Wide(test.text), MakeSkinIdentifier(Wide(test.className), Wide(test.skinName))->ToString())
            << test.text;

    const RCPtr<LSkinIdentifier> plain = MakeSkinIdentifier(Wide("Framework.Button"), Wide("Small"));
    const RCPtr<LSkinIdentifier> trailing = MakeSkinIdentifier(Wide("Framework.Button:Small"), Wide(""));
    EXPECT_NE(plain.Get(), trailing.Get());
    const RCPtr<LSkinIdentifier> first = MakeSkinIdentifier(Wide("Framework"), Wide("Button:Small"));
    EXPECT_EQ(first.Get(), MakeSkinIdentifier(Wide("Framework:Button"), Wide("Small")).Get());
    // Both splits give the text "Framework:Button:Small" and so one object. It keeps the split it
    // was first made with, because the second call only found it.
    EXPECT_EQ(Wide("Button:Small"), first->GetSkinName());
    const RCPtr<LSkinIdentifier> app = MakeSkinIdentifier(Wide(""), Wide("Skin1"));
    EXPECT_EQ(app.Get(), MakeSkinIdentifier(Wide("-App-"), Wide("Skin1")).Get());
}

TEST(SkinIdentifiers, SamePairIsOneObjectWhileHeld)
{
    // Counts are compared with this starting value, since other identifiers may be registered
    // already.
    const std::uint32_t before = LSkinIdentifier::GetRegisteredCount();
    RCPtr<LSkinIdentifier> a = MakeSkinIdentifier(Wide("idTest.Class"), Wide("Skin"));
    RCPtr<LSkinIdentifier> b;
    MakeSkinIdentifier(b, Wide("idTest.Class"), Wide("Skin"));
    EXPECT_EQ(a.Get(), b.Get());
    // Two requests for the same pair add one entry, not two.
    EXPECT_EQ(before + 1, LSkinIdentifier::GetRegisteredCount());

    // Released by every outside holder, it leaves the registry and is freed
    // (checked by LeakSanitizer in the sanitizer build).
    const LSkinIdentifier* old = a.Get();
    a = nullptr;
    b = nullptr;
    EXPECT_EQ(before, LSkinIdentifier::GetRegisteredCount());
    RCPtr<LSkinIdentifier> again = MakeSkinIdentifier(Wide("idTest.Class"), Wide("Skin"));
    EXPECT_EQ(before + 1, LSkinIdentifier::GetRegisteredCount());
    // Leaving out the internal references, the only holder is the variable itself.
    EXPECT_EQ(1, again->GetRefCount() - again->GetInternalRefCount());
    (void)old;
}

// 'Z' is 0x5A and 'a' is 0x61, so "Z" comes first; an order that ignored case would put "a" first.
// Comparing for equality with a null pointer is allowed and gives false.
TEST(SkinIdentifiers, OrderIsByCodeUnits)
{
    const RCPtr<LSkinIdentifier> upper = MakeSkinIdentifier(Wide("Z"), Wide("s"));
    const RCPtr<LSkinIdentifier> lower = MakeSkinIdentifier(Wide("a"), Wide("s"));
    const RCPtr<LSkinIdentifier> same = MakeSkinIdentifier(Wide("a"), Wide("s"));
    EXPECT_TRUE(SkinIdentifierLess(*upper, *lower));
    EXPECT_FALSE(SkinIdentifierLess(*lower, *upper));
    EXPECT_TRUE(SkinIdentifierLess(*lower, *same)); // less or equal
    EXPECT_TRUE(SkinIdentifierEqual(*lower, same.Get()));
    EXPECT_FALSE(SkinIdentifierEqual(*lower, nullptr));
    EXPECT_FALSE(SkinIdentifierEqual(*lower, upper.Get()));
}

} // namespace
