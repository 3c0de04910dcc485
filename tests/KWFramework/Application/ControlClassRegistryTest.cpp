/*
 * Starts a whole application in private folders and checks what it then offers: control creators
 * by skin class name, recorded class names, the exit hot key, the elapsed time, the system font
 * and the settings files. The fixture builds folders, factory and application in that order and
 * takes them down in reverse. Creators are compared by function address, which lets ClassMadeFor
 * turn a skin name back into the name of a class.
 */
#include "ApplicationTestSupport.h"

#include "KWFramework/Application/StandardControlClassTable.h"
#include "KWFramework/ControlBase/LControlFactory.h"
#include "Support/TextSupport.h"

#include <set>
#include <stdexcept>
#include <string>

namespace {

using namespace KW;
using AppTest::TestApplication;

using TestSupport::Utf8;

// The class whose creator is registered for the name.
std::string ClassMadeFor(const LControlFactory& factory, const char16_t* name)
{
    ControlCreateFunction creator = nullptr;
    // The creator comes back through the second argument; a name that is not registered throws
    // instead.
    factory.GetControlCreateFunction(name, creator);
    for (std::size_t i = 0; i < kStandardControlClassCount; ++i) {
        const auto controlClass = static_cast<StandardControlClass>(i);
        // The first equal address settles it, since no two classes share a creator, as
        // EachClassHasACreatorOfItsOwn checks.
        if (GetStandardControlCreator(controlClass) == creator)
            return Utf8(GetStandardControlClassName(controlClass));
    }
    // Reached for a creator outside the table, such as OtherCreator, so a comparison with a class
    // name fails.
    return "";
}

// Makes no control and hands back the caller's reference unchanged. It only has to fit the creator
// signature and have an address that no class in the table has.
RCPtr<LControl>& OtherCreator(RCPtr<LControl>& control, const RCPtr<LControl>&, const RCPtr<LControlDescriptor>&,
                              const RCPtr<LRootWindow>&)
{
    return control;
}

class ControlClassRegistry : public AppTest::PrivateFolders {
protected:
    void SetUp() override
    {
        AppTest::PrivateFolders::SetUp();
        factory = LControlFactory::Create(u"TORVEX Updater");
        application = new TestApplication(factory);
        // A failure here ends SetUp and googletest skips the test body, but TearDown still runs.
        ASSERT_EQ(application->RunApplicationStartup(), S_OK);
    }

    void TearDown() override
    {
        // The application goes while the private folders are still in place, because its settings
        // files are written there.
        application->Shutdown();
        application = nullptr;
        factory = nullptr;
        AppTest::PrivateFolders::TearDown();
    }

    RCPtr<LControlFactory> factory;
    RCPtr<TestApplication> application;
};

// There are 131 registrations but 127 names, so four repeat an earlier name. As each registration
// must find its own creator under its name, and the first one wins, a repeated name has to stand
// for the same class both times.
TEST_F(ControlClassRegistry, RegistersTheTableOnce)
{
    const auto registrations = GetStandardControlRegistrations();
    EXPECT_EQ(registrations.size(), 131u);
    std::set<std::u16string> names;
    for (const StandardControlRegistration& registration : registrations) {
        names.insert(registration.skinClassName);
        ControlCreateFunction creator = nullptr;
        EXPECT_EQ(factory->GetControlCreateFunction(registration.skinClassName, creator), S_OK);
        EXPECT_EQ(creator, GetStandardControlCreator(registration.controlClass));
    }
    EXPECT_EQ(names.size(), 127u);
    EXPECT_EQ(Utf8(GetStandardControlClassName(registrations[GetStandardEditorRegistrationStart()].controlClass)),
              "LAppEditDlg");
}

TEST_F(ControlClassRegistry, NamesThatSuggestAnotherClassMakeTheListedOne)
{
    // The odd spellings are the registered names. Lookups are exact, so correcting one here would
    // ask for a different name.
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"Framework.OverlayButton", "LListBoxItem"},
        {u"Framework.ScrollChannel", "LPanel"},
        {u"Framework.ComboSlider.DropDownPanel", "LPanel"},
        {u"Framework.CenteredSliderBounds", "LPanel"},
        {u"Framework.Button", "LButton"},
        {u"Framework.PopupMenu", "LPopupMenu"},
        {u"Framework.DiaplogAppSkinEditor.SkinsPanel", "LAppSkinsPanel"},
        {u"Framework.ControlEditorDialog.ColorizorEditorPanel.GardientEditPanel", "LPanel"},
        {u"Framework.ColorizorPanel", "LColorizerEditPanel"},
    };
    for (const auto& [name, controlClass] : cases)
        EXPECT_EQ(ClassMadeFor(*factory, name), controlClass) << Utf8(name);
}

TEST(ControlClassTable, EachClassHasACreatorOfItsOwn)
{
    // Equal addresses collapse in the set, so a shared creator would lower the count. A class
    // added to the table means raising the 56 as well.
    std::set<ControlCreateFunction> creators;
    for (std::size_t i = 0; i < kStandardControlClassCount; ++i)
        creators.insert(GetStandardControlCreator(static_cast<StandardControlClass>(i)));
    EXPECT_EQ(creators.size(), 56u);
}

TEST_F(ControlClassRegistry, TheFirstRegistrationWins)
{
    // The second registration reports S_OK although the first creator stays in force, so the
    // status does not tell a caller which one is used.
    EXPECT_EQ(factory->RegisterControlClass(u"Framework.Button", &OtherCreator), S_OK);
    EXPECT_EQ(ClassMadeFor(*factory, u"Framework.Button"), "LButton");
    // Names compare exactly, case included.
    ControlCreateFunction creator = nullptr;
    EXPECT_THROW(factory->GetControlCreateFunction(u"framework.button", creator), std::runtime_error);
}

TEST_F(ControlClassRegistry, RecordsTheStandardClassNames)
{
    const StringArray& names = application->GetBuiltInControlClassNames();
    // The list keeps its order and its duplicates: LPanel stands at 7 and again at 35, and the
    // count below shows there is no third.
    ASSERT_EQ(names.GetCount(), 39u);
    EXPECT_EQ(Utf8(names.GetAt(0)), "LButton");
    EXPECT_EQ(Utf8(names.GetAt(7)), "LPanel");
    EXPECT_EQ(Utf8(names.GetAt(35)), "LPanel");
    EXPECT_EQ(Utf8(names.GetAt(38)), "LMultiStateButton");
    int panels = 0;
    for (std::uint32_t i = 0; i < names.GetCount(); ++i)
        panels += names.GetAt(i) == WideString(u"LPanel") ? 1 : 0;
    EXPECT_EQ(panels, 2);
}

TEST_F(ControlClassRegistry, AltF4PostsTheExitRequest)
{
    const HotKeyMap& hotKeys = application->GetGlobalHotKeyManager()->GetHotKeyMap();
    EXPECT_EQ(Utf8(hotKeys.FindByKeyCode(KeyCode::FromString(u"Alt+VKEY_F4"))), "NID_APP_EXIT_REQ");
    EXPECT_TRUE(application->GetClipboard()->IsInitialized());
}

TEST_F(ControlClassRegistry, ElapsedSecondsFollowTheClockAcrossItsWrap)
{
    // As a signed 32-bit step from 0, 0xFFFFFF00 is -256 ms.
    application->now = 0xFFFFFF00u;
    // The count started at 0 with the object; the clock jumping back is a
    // negative step, as the wrap below is a positive one.
    EXPECT_DOUBLE_EQ(application->GetElapsedSeconds(), -0.256);
    // From 0xFFFFFF00 to 0x100 is 0x200 modulo 2^32, a step of +512 ms, and -0.256 + 0.512 gives
    // 0.256.
    application->now = 0x00000100u;
    EXPECT_DOUBLE_EQ(application->GetElapsedSeconds(), 0.256);
    application->now += 1500;
    EXPECT_DOUBLE_EQ(application->GetElapsedSeconds(), 1.756);
}

} // namespace

namespace {

TEST_F(ControlClassRegistry, TheSystemFontIsTheDesktopsSansSerifFamilyAtNinePoints)
{
    KW::WideString family;
    float points = 0;
    // Starts at a value other than the expected 0, so the check below proves that the call wrote
    // it.
    std::int32_t style = -1;
    EXPECT_EQ(application->GetSystemFont(family, points, style), KW::S_OK);
    EXPECT_FALSE(family.IsEmpty());
    EXPECT_EQ(points, 9.0f);
    EXPECT_EQ(style, 0);
}

} // namespace

namespace {

TEST_F(ControlClassRegistry, SettingsFilesOpenOnceAndOnlyForTheTwoKinds)
{
    const std::int32_t user = application->LoadSettings(1);
    EXPECT_NE(user, 0);
    EXPECT_EQ(application->LoadSettings(1), user) << "the open handle is given again";
    const std::int32_t app = application->LoadSettings(0);
    EXPECT_NE(app, 0);
    EXPECT_NE(app, user);
    // 0 means no handle, which is what a kind other than 0 and 1 gets.
    EXPECT_EQ(application->LoadSettings(2), 0);
    EXPECT_EQ(application->LoadSettings(-1), 0);
    // The application goes: both files are written, in the configuration folder.
    application->GetSettings()->SetInt(app, u"Probe", 1);
    application->GetSettings()->SetInt(user, u"Probe", 2);
    application->Shutdown();
    application = nullptr;
    EXPECT_TRUE(std::filesystem::exists(root + "/config/Vantor/TORVEX Updater/AppSettings.ini"));
    EXPECT_TRUE(std::filesystem::exists(UserSettingsPath()));
    // TearDown calls Shutdown through this pointer without testing it, so an application has to be
    // in place again. This one has not been through start-up.
    application = new TestApplication(factory);
}

} // namespace
