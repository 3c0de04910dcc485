/*
 * Checks the string table: which language a lookup answers with, how entries are set, replaced,
 * removed and listed, and the built-in framework table. A table maps ids to entries, and an entry
 * holds a help text and one text for each language number. Beside the tables there is one list of
 * known ids that all of them feed and that keeps an id after its entry is gone. That list is
 * shared by the tests here, so they use ids of their own or filter by prefix, and do not expect a
 * particular size.
 */
#include "KWFramework/ControlBase/FrameworkStringTable.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "Support/TextSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace KW;

using TestSupport::Utf8;

// Makes an entry with an empty help text. The map is taken by value and moved on, so callers can
// pass a braced list.
StringTableEntry Entry(std::map<std::uint32_t, WideString> texts)
{
    return StringTableEntry(WideString(), std::move(texts));
}

// True only if the id is listed exactly once, so a duplicate fails the check just like a missing
// id.
bool IsKnown(const WideString& id)
{
    const Array<WideString>& ids = KnownStringIds();
    std::uint32_t found = 0;
    for (std::uint32_t i = 0; i < ids.GetCount(); ++i)
        if (ids.GetAt(i) == id)
            ++found;
    return found == 1;
}

// current and second are language numbers and texts is what the entry stores for each. Going by
// the case names, 9 is English, 7 German, 10 Spanish and 4 Chinese.
struct ResolveCase {
    const char* name;
    std::uint32_t current;
    std::uint32_t second;
    std::map<std::uint32_t, WideString> texts;
    const char16_t* expected;
};

TEST(StringTableTest, ResolvesCurrentThenSecondThenEnglish)
{
    // The search stops at the first language that has a text stored, even an empty one: with 7
    // stored as "" the answer is "" and neither Spanish nor English is tried. If the current
    // language, the second and English are all missing, the result is empty too; other stored
    // languages are not used.
    const ResolveCase cases[] = {
        {"only other languages, both English", 9, 9, {{7, u"de"}, {10, u"es"}}, u""},
        {"second language German", 9, 7, {{7, u"de"}, {10, u"es"}}, u"de"},
        {"German missing, Spanish second", 7, 10, {{9, u"en"}, {10, u"es"}}, u"es"},
        {"neither German nor Spanish", 7, 10, {{9, u"en"}}, u"en"},
        {"second English is not tried early", 7, 9, {{9, u"en"}, {10, u"es"}}, u"en"},
        {"stored empty text stops the fallback", 7, 10, {{7, u""}, {10, u"es"}, {9, u"en"}}, u""},
        {"current language found", 10, 9, {{9, u"en"}, {10, u"es"}}, u"es"},
        {"no English either", 7, 10, {{4, u"zh"}}, u""},
        {"current language 0 answers English", 0, 9, {{9, u"en"}}, u"en"},
    };
    for (const ResolveCase& c : cases) {
        SCOPED_TRACE(c.name);
        RCPtr<LStringTable> table = MakeStringTable({{WideString(u"ID"), Entry(c.texts)}});
        table->mCurrentLanguage = c.current;
        table->mSecondLanguage = c.second;
        // Starts with a text so that the empty results are seen to be written. GetString returns
        // true because the id exists, even if no language fits.
        WideString text(u"untouched");
        EXPECT_TRUE(table->GetString(u"ID", text));
        EXPECT_EQ(Utf8(text), Utf8(WideString(c.expected)));
    }
}

TEST(StringTableTest, AbsentIdLeavesTheCallersText)
{
    // An id that is not in the table gives false and leaves the output alone, so callers can put
    // their default there beforehand. This differs from a known id without a fitting text, which
    // overwrites it with an empty one.
    RCPtr<LStringTable> table = MakeStringTable({{WideString(u"A"), Entry({{9, u"a"}})}});
    WideString text(u"default");
    EXPECT_FALSE(table->GetString(u"B", text));
    EXPECT_EQ(Utf8(text), "default");
    StringTableEntry entry;
    EXPECT_FALSE(table->GetEntry(WideString(u"B"), entry));
    WideString help(u"keep");
    EXPECT_FALSE(table->GetHelp(WideString(u"B"), help));
    EXPECT_EQ(Utf8(help), "keep");
}

TEST(StringTableTest, SetEntryReplacesEveryLanguageAndRefusesEmptyIds)
{
    RCPtr<LStringTable> table = MakeStringTable({});
    const WideString id(u"SetEntryReplacesTest.ID");
    // S_OK reports a new entry, S_FALSE the replacement of an existing one.
    EXPECT_EQ(table->SetEntry(id, Entry({{9, u"en"}, {7, u"de"}})), S_OK);
    EXPECT_TRUE(IsKnown(id));
    EXPECT_EQ(table->SetEntry(id, Entry({{9, u"en2"}})), S_FALSE);
    // With German as current language a merged entry would still answer "de". Getting "en2" by way
    // of the English fallback shows that the old texts are gone.
    table->mCurrentLanguage = 7;
    WideString text;
    EXPECT_TRUE(table->GetString(id, text));
    EXPECT_EQ(Utf8(text), "en2"); // German went with the replaced entry

    // An empty id is refused and the count stays at 1.
    EXPECT_EQ(table->SetEntry(WideString(), Entry({{9, u"x"}})), E_INVALIDARG);
    EXPECT_EQ(table->GetCount(), 1u);

    // A loaded description may carry an empty id.
    RCPtr<LStringTable> loaded = MakeStringTable({{WideString(), Entry({{9, u"empty"}})}});
    // MakeStringTable accepts the empty id that SetEntry refuses, and the id enters the known list
    // like any other.
    EXPECT_EQ(loaded->GetCount(), 1u);
    EXPECT_TRUE(IsKnown(WideString()));
}

TEST(StringTableTest, RemoveEntryKeepsTheKnownId)
{
    const WideString id(u"RemoveEntryTest.ID");
    RCPtr<LStringTable> table = MakeStringTable({{id, StringTableEntry(WideString(u"help"), {{9, u"x"}})}});
    StringTableEntry removed;
    // An absent id and an empty one are both reported as an invalid argument.
    EXPECT_EQ(table->RemoveEntry(WideString(u"absent"), removed), E_INVALIDARG);
    EXPECT_EQ(table->RemoveEntry(WideString(), removed), E_INVALIDARG);
    // The removed entry is handed to the caller with its help text, and is complete enough to be
    // set again below.
    EXPECT_EQ(table->RemoveEntry(id, removed), S_OK);
    EXPECT_EQ(Utf8(removed.help), "help");
    EXPECT_EQ(table->GetCount(), 0u);
    EXPECT_TRUE(IsKnown(id));
    // Adding the id again must not list it a second time; the known list kept it through the
    // removal.
    EXPECT_EQ(table->SetEntry(id, removed), S_OK);
    EXPECT_TRUE(IsKnown(id)); // still once
}

TEST(StringTableTest, KnownIdsStaySortedByCodeUnit)
{
    // The table is dropped at once, but its ids stay known. They are given out of order, so the
    // list has to sort them.
    MakeStringTable({{WideString(u"KnownOrder.b"), {}}, {WideString(u"KnownOrder.B"), {}},
                     {WideString(u"KnownOrder.ID2"), {}}, {WideString(u"KnownOrder.ID10"), {}}});
    const Array<WideString>& ids = KnownStringIds();
    // The strict comparison of neighbours also rules out duplicates.
    for (std::uint32_t i = 1; i < ids.GetCount(); ++i)
        EXPECT_TRUE(ids.GetAt(i - 1) < ids.GetAt(i)) << Utf8(ids.GetAt(i));
    // Other tests add to the same list, so only the ids of this test are picked out. The order is
    // by code unit: "B" (0x42) before "I" before "b" (0x62), and "ID10" before "ID2" because "1"
    // is less than "2".
    std::vector<std::string> ours;
    for (std::uint32_t i = 0; i < ids.GetCount(); ++i)
        if (Utf8(ids.GetAt(i)).starts_with("KnownOrder."))
            ours.push_back(Utf8(ids.GetAt(i)));
    EXPECT_EQ(ours, (std::vector<std::string>{"KnownOrder.B", "KnownOrder.ID10", "KnownOrder.ID2", "KnownOrder.b"}));
}

TEST(StringTableTest, ListingsSortAndSelectByExactPrefix)
{
    RCPtr<LStringTable> table = MakeStringTable({
        {WideString(u"LABEL"), Entry({{9, u"label"}})},
        {WideString(u"LABEL.LOOK.0"), Entry({{9, u"look"}})},
        {WideString(u"label.lower"), Entry({{9, u"lower"}})},
        {WideString(u"LAB"), Entry({{9, u"short"}})},
        {WideString(u"TOOLTIP"), Entry({{7, u"de"}})},
    });
    StringPairArray strings;
    // A leftover entry, to show that the listing replaces the contents of the array and does not
    // append.
    strings.Add({WideString(u"stale"), WideString()});
    // The id that equals the prefix is included. "LAB" is shorter than the prefix and
    // "label.lower" differs in case, so two of the five remain.
    EXPECT_EQ(table->GetStringsWithPrefix(WideString(u"LABEL"), strings), S_OK);
    ASSERT_EQ(strings.GetCount(), 2u);
    EXPECT_EQ(Utf8(strings.GetAt(0).first), "LABEL");
    EXPECT_EQ(Utf8(strings.GetAt(1).first), "LABEL.LOOK.0");
    EXPECT_EQ(Utf8(strings.GetAt(1).second), "look");

    // An empty prefix matches every id.
    EXPECT_EQ(table->GetStringsWithPrefix(WideString(), strings), S_OK);
    EXPECT_EQ(strings.GetCount(), 5u);

    EXPECT_EQ(table->GetAllStrings(strings), S_OK);
    std::vector<std::string> ids;
    for (std::uint32_t i = 0; i < strings.GetCount(); ++i)
        ids.push_back(Utf8(strings.GetAt(i).first));
    EXPECT_EQ(ids, (std::vector<std::string>{"LAB", "LABEL", "LABEL.LOOK.0", "TOOLTIP", "label.lower"}));
    EXPECT_EQ(Utf8(strings.GetAt(3).second), ""); // resolved: no English
}

// Both calls return the same object, so a language set on it would carry over to the other tests.
// The next one expects English and relies on the current language still being 0.
TEST(FrameworkStringTableTest, IsOneTableOfThirtyFiveIdsInNineLanguages)
{
    RCPtr<LStringTable> first = GetFrameworkStringTable();
    RCPtr<LStringTable> second = GetFrameworkStringTable();
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(first->mCurrentLanguage, 0u);
    EXPECT_EQ(first->mSecondLanguage, 9u);
    ASSERT_EQ(first->GetCount(), kFrameworkStringCount);
    for (const auto& [id, entry] : first->GetEntries()) {
        SCOPED_TRACE(Utf8(id));
        EXPECT_TRUE(IsKnown(id));
        EXPECT_TRUE(entry.help.IsEmpty());
        // An assertion and not an expectation: with a different number of languages the
        // comparisons below would make no sense.
        ASSERT_EQ(entry.texts.size(), 9u);
        // Every translation keeps the English placeholders, in order.
        auto placeholders = [](const WideString& text) {
            // Collects the character after each percent sign, so "error %d: %s" gives "ds".
            // Advancing past that character keeps "%%" from being counted twice, and the loop
            // bound keeps a percent sign at the very end from reading beyond the text.
            std::string found;
            const auto view = text.GetView();
            for (std::size_t i = 0; i + 1 < view.size(); ++i)
                if (view[i] == u'%')
                    found += static_cast<char>(view[++i]);
            return found;
        };
        const std::string english = placeholders(entry.texts.at(9));
        for (std::uint32_t language : kFrameworkLanguages) {
            // Has to come before the calls of at, which would throw for a missing language.
            ASSERT_TRUE(entry.texts.count(language)) << language;
            EXPECT_FALSE(entry.texts.at(language).IsEmpty()) << language;
            EXPECT_EQ(placeholders(entry.texts.at(language)), english) << language;
        }
    }
}

TEST(FrameworkStringTableTest, EnglishTextsAndTheGivenRows)
{
    RCPtr<LStringTable> table = GetFrameworkStringTable();
    // Samples that hold placeholders, quotes, brackets and double spaces, where a slip in copying
    // would be easy to miss.
    const std::pair<const char16_t*, const char*> english[] = {
        {u"EXCEPTION_ID", "The application has encountered Error ID %d.  Please contact Vantor Technical Support."},
        {u"STARTUP_ERROR", "The application encountered problems during startup and will now close."},
        {u"GL_ERROR_MESSAGE_GET_PROC_ADDRESS",
         "wglGetProcAddress(\"wglGetExtensionsStringARB\") failed with error %d: %s."},
        {u"ERRORPNG_OPEN", "[read_png_file] File %s could not be opened for reading"},
        {u"ERRORPNG_END_OF_WRITE", "[write_png_file] Error during end of write"},
        {u"GL_ERROR_UPDATE_DRIVER", "Updating your video card driver, with the latest driver from the manufacturer "
                                    "of your video card, may solve this issue."},
        {u"REMAINING", "Remaining"},
        {u"EDIT_CUT", "Cut"},
    };
    for (const auto& [id, text] : english) {
        WideString found;
        EXPECT_TRUE(table->GetString(id, found));
        EXPECT_EQ(Utf8(found), text);
    }
    // The shared table treats an unknown id like any other table does: it returns false and keeps
    // the caller's default.
    WideString kept(u"own default");
    EXPECT_FALSE(table->GetString(u"NOT_A_FRAMEWORK_ID", kept));
    EXPECT_EQ(Utf8(kept), "own default");

    StringTableEntry cut;
    StringTableEntry caption;
    // Stops the test if an entry is missing, because its texts are read by language number below.
    ASSERT_TRUE(table->GetEntry(WideString(u"EDIT_CUT"), cut));
    ASSERT_TRUE(table->GetEntry(WideString(u"STARTUP_ERROR_CAPTION"), caption));
    // The texts stand in the order of kFrameworkLanguages, since the loop pairs them by index. A
    // change in that order has to be made here as well.
    const char* cutTexts[] = {"Cut", "Cortar", "Ausschneiden", "切り取り", "Couper", "Taglia", "자르기", "剪下", "剪切"};
    const char* captionTexts[] = {"Error", "Error", "Fehler", "エラー", "Erreur", "Errore", "오류", "錯誤", "错误"};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(Utf8(cut.texts.at(kFrameworkLanguages[i])), cutTexts[i]);
        EXPECT_EQ(Utf8(caption.texts.at(kFrameworkLanguages[i])), captionTexts[i]);
    }
}

} // namespace
