/*
 * Exercises the map from keys to notification ids, the ways to fill it (one key at a time, from a
 * list of entries, from a string table) and the manager that sends a notification for a bound key.
 * Entry ids such as GHK.Main.NID_APP_EXIT_REQ hold a prefix, a middle part that is ignored and the
 * notification id. Lookups go by the matching rules of KeyCode and not by equality, so a repeated
 * press or a shifted character still finds its binding.
 */
#include "KWFramework/Application/LGlobalHotKeyManager.h"
#include "KWFramework/Application/LKeyParam.h"
#include "KWFramework/Application/ModifierFlags.h"
#include "KWFramework/ControlBase/LStringTable.h"
#include "Support/TextSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace KW;

using TestSupport::Utf8;

using Entries = std::vector<Pair<WideString, WideString>>;

TEST(HotKeyMap, AKeyIsBoundToOneIdOnly)
{
    HotKeyMap map;
    const KeyCode altF4 = KeyCode::FromString(u"Alt+VKEY_F4");
    EXPECT_EQ(map.Add(altF4, u"NID_APP_EXIT_REQ"), S_OK);
    // The key decides, not the id: a taken key is refused and its first binding stays.
    EXPECT_EQ(map.Add(altF4, u"NID_OTHER_REQ"), E_INVALIDARG);
    EXPECT_EQ(map.Add(altF4, u"NID_APP_EXIT_REQ"), E_INVALIDARG) << "even for the same id";
    EXPECT_EQ(Utf8(map.FindByKeyCode(altF4)), "NID_APP_EXIT_REQ");
    EXPECT_FALSE(map.Contains(u"NID_OTHER_REQ"));
    // An unbound key is answered with the empty text, so an empty id could not be told from no
    // binding.
    EXPECT_EQ(map.Add(KeyCode::FromString(u"VKEY_F5"), u""), E_INVALIDARG);
    EXPECT_FALSE(map.Contains(u""));
    EXPECT_EQ(map.GetKeyCodes(u"").GetCount(), 0u);
}

TEST(HotKeyMap, AnIdMayHaveSeveralKeys)
{
    HotKeyMap map;
    const KeyCode first = KeyCode::FromString(u"Ctrl+VKEY_Q");
    const KeyCode second = KeyCode::FromString(u"Alt+VKEY_F4");
    ASSERT_EQ(map.Add(first, u"NID_APP_EXIT_REQ"), S_OK);
    ASSERT_EQ(map.Add(second, u"NID_APP_EXIT_REQ"), S_OK);
    // The codes come back in the order in which they were added.
    const Array<KeyCode> codes = map.GetKeyCodes(u"NID_APP_EXIT_REQ");
    ASSERT_EQ(codes.GetCount(), 2u);
    EXPECT_EQ(codes.GetAt(0), first);
    EXPECT_EQ(codes.GetAt(1), second);
    EXPECT_TRUE(map.Contains(u"NID_APP_EXIT_REQ"));
    map.RemoveAll();
    EXPECT_FALSE(map.Contains(u"NID_APP_EXIT_REQ"));
}

TEST(HotKeyMap, CharacterBindingsIgnoreShiftButNotCase)
{
    HotKeyMap map;
    ASSERT_EQ(map.Add(KeyCode::FromString(u"Q"), u"NID_Q_REQ"), S_OK);
    EXPECT_EQ(Utf8(map.FindByKeyCode(KeyCode::FromCharacter(u'Q', ModifierFlags::kShift))), "NID_Q_REQ");
    EXPECT_EQ(Utf8(map.FindByKeyCode(KeyCode::FromCharacter(u'q', 0))), "");
    // Add looks for a taken key with the same loose match as a lookup, so two keys that would
    // answer to one press cannot both be bound.
    EXPECT_EQ(map.Add(KeyCode::FromCharacter(u'Q', ModifierFlags::kCtrl), u"NID_OTHER_REQ"), E_INVALIDARG)
        << "Ctrl+Q as a character matches the binding of Q";
}

struct EntryCase {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    const char16_t* id;
    const char16_t* text;
    const char* bound; // the id bound to Alt+F4 afterwards, "" for none
};

// Found by googletest through the namespace of EntryCase, so it must stay beside the type; without
// it a failing case would be shown as raw bytes.
void PrintTo(const EntryCase& c, std::ostream* os)
{
    *os << c.name << " (\"" << Utf8(c.id) << "\" = \"" << Utf8(c.text) << "\" binds \"" << c.bound << "\")";
}

class HotKeyEntries : public ::testing::TestWithParam<EntryCase> {};

TEST_P(HotKeyEntries, AreReadByTheirIds)
{
    HotKeyMap map;
    map.AddFromEntries(Entries{{GetParam().id, GetParam().text}}, u"GHK");
    // Alt+F4 as a key message gives it: key 0x73, down, not a repeat. The binding came from text,
    // so this checks that both routes meet.
    EXPECT_EQ(Utf8(map.FindByKeyCode(KeyCode::FromKeyMessage(0x73, true, false, ModifierFlags::kAlt))),
              GetParam().bound);
}

// The prefix must open the id and be followed by a full stop, and the part after the last full
// stop is what gets bound: GHK.a.b.NID_X binds NID_X. With nothing after that full stop, as in
// GHK.Main., no binding is made.
INSTANTIATE_TEST_SUITE_P(
    Table, HotKeyEntries,
    ::testing::Values(EntryCase{"MiddlePartIgnored", u"GHK.Main.NID_APP_EXIT_REQ", u"Alt+VKEY_F4", "NID_APP_EXIT_REQ"},
                      EntryCase{"NoMiddlePart", u"GHK.NID_QUIT_REQ", u"Alt+VKEY_F4", "NID_QUIT_REQ"},
                      EntryCase{"LastFullStopEndsTheMiddle", u"GHK.a.b.NID_X", u"alt+vkey_f4", "NID_X"},
                      EntryCase{"CharacterBeforeThePrefix", u"XGHK.Main.NID_APP_EXIT_REQ", u"Alt+VKEY_F4", ""},
                      EntryCase{"OtherPrefix", u"LHK.Main.NID_APP_EXIT_REQ", u"Alt+VKEY_F4", ""},
                      EntryCase{"PrefixWithoutFullStop", u"GHKMain.NID_APP_EXIT_REQ", u"Alt+VKEY_F4", ""},
                      EntryCase{"EmptyNotificationId", u"GHK.Main.", u"Alt+VKEY_F4", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HotKeyMap, AnEmptyKeyTextBindsNothing)
{
    HotKeyMap map;
    // Key texts are not trimmed: the empty one is passed over, while a single blank is read as the
    // blank character and bound.
    map.AddFromEntries(Entries{{u"GHK.x.NID_EMPTY_KEY", u""}, {u"GHK.x.NID_BLANK_KEY", u" "}}, u"GHK");
    EXPECT_FALSE(map.Contains(u"NID_EMPTY_KEY"));
    EXPECT_TRUE(map.Contains(u"NID_BLANK_KEY"));
}

TEST(HotKeyMap, TheFirstEntryForAKeyWins)
{
    HotKeyMap map;
    // Entries are added in the order given, so the second meets a taken key and is dropped without
    // stopping the fill.
    map.AddFromEntries(Entries{{u"GHK.a.NID_FIRST", u"Alt+VKEY_F4"}, {u"GHK.b.NID_SECOND", u"Alt+VKEY_F4"}}, u"GHK");
    EXPECT_TRUE(map.Contains(u"NID_FIRST"));
    EXPECT_FALSE(map.Contains(u"NID_SECOND"));
}

// Keeps a counted reference to each notification, so that tests can look at it after ProcessKey
// has returned. It expects a null distributor, because the manager hands the notification over
// itself.
class RecordingReceiver : public LNotificationReceiver {
public:
    void ReceiveNotification(NotificationDistributorRCPtr distributor, ConstNotificationRCPtr notification) override
    {
        EXPECT_FALSE(distributor);
        received.push_back(notification);
    }
    KWRESULT RemoveRegistration(NotificationDistributorRCPtr, NotificationId) override { return S_OK; }

    std::vector<ConstRCPtr<LNotification>> received;
};

TEST(LGlobalHotKeyManager, FiresBoundKeysToItsReceiver)
{
    const RCPtr<RecordingReceiver> receiver(new RecordingReceiver());
    const RCPtr<LGlobalHotKeyManager> manager(new LGlobalHotKeyManager(receiver));
    ASSERT_EQ(manager->GetHotKeyMap().Add(KeyCode::FromString(u"Alt+VKEY_F4"), u"NID_APP_EXIT_REQ"), S_OK);

    // 0x74 is F5, which is not bound: S_FALSE tells the caller that the key was not used, and
    // nothing is sent.
    EXPECT_EQ(manager->ProcessKey(KeyCode::FromKeyMessage(0x74, true, false, ModifierFlags::kAlt)), S_FALSE);
    EXPECT_TRUE(receiver->received.empty());

    // A repeat with the left Alt named still fires, since neither the repeat flag nor the side
    // takes part in matching.
    const KeyCode pressed = KeyCode::FromKeyMessage(0x73, true, true, ModifierFlags::kAlt | ModifierFlags::kLeftAlt);
    EXPECT_EQ(manager->ProcessKey(pressed), S_OK);
    ASSERT_EQ(receiver->received.size(), 1u);
    const ConstRCPtr<LNotification>& notification = receiver->received[0];
    EXPECT_EQ(notification->GetId(), InternNotificationId(u"NID_APP_EXIT_REQ"));
    const auto* key = dynamic_cast<const LKeyParam*>(notification->GetPayload().Get());
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->mKeyCode, pressed);
    EXPECT_TRUE(key->mPrimary);

    // A null receiver is allowed, and a bound key still counts as used.
    const RCPtr<LGlobalHotKeyManager> silent(new LGlobalHotKeyManager(nullptr));
    ASSERT_EQ(silent->GetHotKeyMap().Add(KeyCode::FromString(u"VKEY_F1"), u"NID_HELP_REQ"), S_OK);
    EXPECT_EQ(silent->ProcessKey(KeyCode::FromString(u"VKEY_F1")), S_OK) << "fired, with nowhere to post";
}

} // namespace

namespace {

TEST(HotKeyMap, ReadsAStringTableInItsCurrentLanguage)
{
    using namespace KW;
    StringTableMap entries;
    // One id with a key text per language. With 7 as the current language, F5 is bound and the F4
    // text for language 9 is left out, hence the single key code below.
    entries[u"GHK.Main.NID_APP_EXIT_REQ"] = StringTableEntry(u"", {{9, u"Alt+VKEY_F4"}, {7, u"Alt+VKEY_F5"}});
    entries[u"LHK.Main.NID_LOCAL_REQ"] = StringTableEntry(u"", {{9, u"VKEY_F6"}});
    entries[u"TITLE"] = StringTableEntry(u"", {{9, u"Updater"}});
    const RCPtr<LStringTable> table = MakeStringTable(entries);
    // Has to be set before the map is filled, because the texts are picked at that moment.
    table->mCurrentLanguage = 7;

    HotKeyMap map;
    EXPECT_EQ(map.AddFromStringTable(nullptr, u"GHK"), E_INVALIDARG);
    EXPECT_EQ(map.AddFromStringTable(table.Get(), u"GHK"), S_OK);
    const Array<KeyCode> codes = map.GetKeyCodes(u"NID_APP_EXIT_REQ");
    ASSERT_EQ(codes.GetCount(), 1u);
    EXPECT_EQ(codes.GetAt(0), KeyCode::FromString(u"Alt+VKEY_F5"));
    // Ids without the prefix are passed over and do not make the fill fail.
    EXPECT_FALSE(map.Contains(u"NID_LOCAL_REQ"));
}

} // namespace
