/*
 * Checks the conversion between parameter type names and their codes 0 to 3, and the table that
 * stores a value and a type name under each id. Entries go in with a code, are kept with the name,
 * and are turned back into a code on removal. Known ids are gathered in one list shared by all
 * tables in the process, so what that list holds depends on which tests ran before. The tests
 * therefore look at its order and duplicates and not at its size.
 */
#include "KWFramework/ControlBase/LCreateParamTable.h"
#include "Support/TextSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace KW;

using TestSupport::Utf8;

TEST(CreateParamTableTest, TypeNamesAreExact)
{
    // The code column is what the output must hold afterwards; 42 is the value it starts with, so
    // 42 means the call wrote nothing.
    struct Case {
        const char16_t* name;
        KWRESULT result;
        std::int32_t code;
    };
    const Case cases[] = {
        {u"Boolean", S_OK, 0}, {u"Integer", S_OK, 1}, {u"Real", S_OK, 2},
        {u"String", S_OK, 3},  {u"boolean", E_INVALIDARG, 42}, {u"", E_INVALIDARG, 42},
    };
    for (const Case& c : cases) {
        std::int32_t code = 42;
        EXPECT_EQ(CreateParamTypeFromName(WideString(c.name), code), c.result) << Utf8(WideString(c.name));
        EXPECT_EQ(code, c.code);
        if (c.result == S_OK) {
            WideString name;
            EXPECT_EQ(CreateParamTypeToName(c.code, name), S_OK);
            EXPECT_EQ(Utf8(name), Utf8(WideString(c.name)));
        }
    }
    WideString unchanged(u"keep");
    // 4 and -1 lie just outside the valid codes. This direction fails with E_FAIL, whereas an
    // unknown name gives E_INVALIDARG.
    EXPECT_EQ(CreateParamTypeToName(4, unchanged), E_FAIL);
    EXPECT_EQ(CreateParamTypeToName(-1, unchanged), E_FAIL);
    EXPECT_EQ(Utf8(unchanged), "keep");
}

TEST(CreateParamTableTest, SetAndRemoveEntries)
{
    RCPtr<LCreateParamTable> table = MakeCreateParamTable({});
    const WideString id(u"DEFER_CREATE");
    EXPECT_EQ(table->SetEntry(id, WideString(u"true"), CreateParamBoolean), S_OK);
    ASSERT_NE(table->Find(id), nullptr);
    EXPECT_EQ(Utf8(table->Find(id)->typeName), "Boolean");
    // S_FALSE reports that an existing entry was replaced, S_OK that a new one was added.
    EXPECT_EQ(table->SetEntry(id, WideString(u"false"), CreateParamBoolean), S_FALSE);
    EXPECT_EQ(Utf8(table->Find(id)->value), "false");
    EXPECT_EQ(table->SetEntry(WideString(), WideString(u"x"), 0), E_INVALIDARG);
    // An unknown code is not refused: the entry is stored with an empty type name.
    EXPECT_EQ(table->SetEntry(WideString(u"ODD"), WideString(u"x"), 9), S_OK);
    EXPECT_TRUE(table->Find(WideString(u"ODD"))->typeName.IsEmpty());

    WideString value(u"v");
    std::int32_t type = 77;
    EXPECT_EQ(table->RemoveEntry(WideString(u"ABSENT"), value, type), E_INVALIDARG);
    EXPECT_EQ(table->RemoveEntry(WideString(), value, type), E_INVALIDARG);
    EXPECT_EQ(Utf8(value), "v");
    EXPECT_EQ(type, 77);
    // A stored type name that is none of the four leaves the code alone.
    EXPECT_EQ(table->RemoveEntry(WideString(u"ODD"), value, type), S_OK);
    EXPECT_EQ(Utf8(value), "x");
    EXPECT_EQ(type, 77);
    // The stored name "Boolean" is converted back, so 77 finally becomes 0.
    EXPECT_EQ(table->RemoveEntry(id, value, type), S_OK);
    EXPECT_EQ(type, 0);
    EXPECT_TRUE(table->GetEntries().empty());
}

TEST(CreateParamTableTest, KnownIdsAreSortedOnce)
{
    // The returned tables are dropped at once, yet their ids must stay in the list. TOOLTIP is
    // used twice and LHK comes after it, which tests both uniqueness and sorting.
    MakeCreateParamTable({{WideString(u"TOOLTIP"), {WideString(u"a"), WideString(u"String")}}});
    MakeCreateParamTable({{WideString(u"LHK"), {WideString(u"b"), WideString(u"String")}}});
    MakeCreateParamTable({{WideString(u"TOOLTIP"), {WideString(u"c"), WideString(u"String")}}});
    RCPtr<LCreateParamTable> table = MakeCreateParamTable({});
    table->SetEntry(WideString(u"LHK"), WideString(u"d"), CreateParamString);
    const StringArray& ids = KnownCreateParamIds();
    const std::int32_t lhk = ids.Find(WideString(u"LHK"));
    const std::int32_t tooltip = ids.Find(WideString(u"TOOLTIP"));
    // Stops on -1, since the repeat search below would otherwise start at 0 and could report a
    // first match as a duplicate.
    ASSERT_GE(lhk, 0);
    EXPECT_LT(lhk, tooltip);
    EXPECT_EQ(ids.Find(WideString(u"LHK"), CaseSensitivity::Sensitive, lhk + 1), -1);
    EXPECT_EQ(ids.Find(WideString(u"TOOLTIP"), CaseSensitivity::Sensitive, tooltip + 1), -1);
    // Strictly ascending neighbours rule out duplicates in the whole list, including ids left by
    // other tests.
    for (std::uint32_t i = 1; i < ids.GetCount(); ++i)
        EXPECT_TRUE(ids.GetAt(i - 1) < ids.GetAt(i));
}

TEST(CreateParamTableTest, EqualityIgnoresInsertionOrder)
{
    RCPtr<LCreateParamTable> a = MakeCreateParamTable({});
    RCPtr<LCreateParamTable> b = MakeCreateParamTable({});
    a->SetEntry(WideString(u"WANTS_TAB"), WideString(u"true"), CreateParamBoolean);
    a->SetEntry(WideString(u"INITIAL_VALUE"), WideString(u"3"), CreateParamInteger);
    b->SetEntry(WideString(u"INITIAL_VALUE"), WideString(u"3"), CreateParamInteger);
    b->SetEntry(WideString(u"WANTS_TAB"), WideString(u"true"), CreateParamBoolean);
    EXPECT_TRUE(a->IsEqual(*b));
    // The value text is still "3"; the type alone makes the tables differ.
    b->SetEntry(WideString(u"INITIAL_VALUE"), WideString(u"3"), CreateParamReal);
    EXPECT_FALSE(a->IsEqual(*b));
    LCreateParamTable copy(*a);
    EXPECT_TRUE(copy.IsEqual(*a));
}

} // namespace
