/*
 * Checks which skin an application ends up with, when it changes skins over open windows and when
 * it starts with a stored choice. Both fixtures build the application from small skins that hold
 * one control each, and the name of that control decides whether a skin can supply the main
 * window. The first fixture opens root windows whose services let go of them during EndModal, so
 * that one disappears in the middle of a skin change. The second stores an index before start-up
 * and then compares the factory's index with the stored one.
 */
#include "ApplicationTestSupport.h"

#include "KWFramework/ControlBase/AppSkinName.h"
#include "KWFramework/ControlBase/LAppSkin.h"
#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "Support/ControlTestSupport.h"

#include <memory>

namespace {

using namespace KW;
using ControlTestSupport::Describe;
using ControlTestSupport::FakeWindowServices;
using ControlTestSupport::FixedLayout;
using ControlTestSupport::SolidLook;

// Services whose end of a modal state closes the window at once, as a
// native window outside its modal loop does: the root window leaves the
// application's list and its last holder lets it go.
struct SkinSwitchServices final : FakeWindowServices {
    // Keeps the window alive for the test. TearDown takes down the windows whose services still
    // hold one.
    RCPtr<LRootWindow> held;

    KWRESULT EndModal(KWRESULT) override
    {
        // The reference moves into a local, so the window lives through the steps below and is let
        // go when the function returns. It leaves the list first, so that a later pass over the
        // root windows does not meet it half taken down.
        const RCPtr<LRootWindow> root = std::move(held);
        if (root) {
            RemoveRootWindow(root.Get());
            root->SetRootControl(nullptr);
            root->ReleaseInternalReferences();
        }
        return 0;
    }
};

// Makes a skin with a single control of 100 x 80 in one solid colour. Passing another control name
// gives a skin that lacks "mainControl", which is what the start-up cases need.
RCPtr<LAppSkin> Skin(const char16_t* name, std::uint32_t argb, const char16_t* control = u"mainControl")
{
    RCPtrArray<LControlDescriptor> controls;
    RCPtr<LControlDescriptor> main(new LControlDescriptor(ControlTestSupport::kTestClass, WideString(control),
                                                          u"Test.Owner", WideString(name)));
    main->SetLayoutDescriptor(FixedLayout(0, 0, 100, 80));
    main->SetSkin(RCPtr<LSkinDescriptor>(new LSkinDescriptor(u"Skin", ControlTestSupport::kTestClass, nullptr)));
    RCPtr<LookDescriptorList> looks(new LookDescriptorList());
    looks->Insert(0, SolidLook(argb));
    main->GetSkin()->SetLooks(looks);
    controls.Add(main);
    RCPtr<LFontDescriptor> font;
    LFontDescriptor::Create(font);
    return MakeAppSkin(AppSkinName(WideString(name)), font, nullptr, controls);
}

class SkinSwitch : public AppTest::PrivateFolders {
protected:
    void SetUp() override
    {
        AppTest::PrivateFolders::SetUp();
        factory = ControlTestSupport::MakeTestFactory();
        RCPtrArray<LAppSkin> skins;
        skins.Add(Skin(u"First", 0xFF112233));
        skins.Add(Skin(u"Second", 0xFF445566));
        // The description and the current factory must be in place before start-up, which looks
        // for a skin that holds the main control.
        factory->SetApplicationDescriptor(MakeApplicationDescriptor(WideString(u"App"), skins));
        factory->SetCurrentSkinIndex(0);
        SetCurrentControlFactory(factory);
        application = new AppTest::TestApplication(factory);
        ASSERT_EQ(application->RunApplicationStartup(), S_OK);
    }

    void TearDown() override
    {
        // Windows go before the application and the factory their controls came from. One that was
        // closed during its test has already been through these steps.
        for (auto& services : windows)
            if (services->held) {
                RemoveRootWindow(services->held.Get());
                services->held->SetRootControl(nullptr);
                services->held->ReleaseInternalReferences();
                services->held = nullptr;
            }
        application->Shutdown();
        application = nullptr;
        // The process-wide factory is cleared before the fixture drops its own reference, so no
        // test leaves its factory to the next.
        SetCurrentControlFactory(nullptr);
        factory = nullptr;
        AppTest::PrivateFolders::TearDown();
    }

    // A root window over closing services with the current skin's main control.
    LRootWindow* Open()
    {
        // Each services object has its own heap allocation because the root window is given its
        // address; growing a vector of plain objects would move them and leave that address
        // dangling.
        windows.push_back(std::make_unique<SkinSwitchServices>());
        SkinSwitchServices& services = *windows.back();
        services.held = RCPtr<LRootWindow>(new LRootWindow(nullptr, &services));
        RCPtr<LControl> control;
        factory->CreateRootControl(control, factory->FindControlDescriptor(u"mainControl"), services.held);
        services.held->SetRootControl(control);
        // The plain pointer is good only while the services hold the window. After a close it
        // dangles.
        return services.held.Get();
    }

    RCPtr<LControlFactory> factory;
    RCPtr<AppTest::TestApplication> application;
    std::vector<std::unique_ptr<SkinSwitchServices>> windows;
};

// The busy scope's idle pass inside the skin change closes a window that
// was asked to end; the pass goes on over the windows that are left (the
// sanitizer build catches a pass over a window already freed).
TEST_F(SkinSwitch, AWindowClosedDuringThePassIsSkipped)
{
    // Opened first, so it stands at the front of the list and is the one expected to remain.
    LRootWindow* main = Open();
    LRootWindow* closing = Open();
    ASSERT_EQ(GetRootWindows().size(), 2u);
    closing->EndModal(0);

    // The window behind "closing" is freed during this call, so only "main" may be used
    // afterwards.
    EXPECT_EQ(application->SetSkin(1), S_OK);
    ASSERT_EQ(GetRootWindows().size(), 1u);
    EXPECT_EQ(GetRootWindows().front(), main);
    // Both skins have a control named "mainControl", so the name would prove nothing. The
    // descriptor is compared instead, and the lookup now searches the second skin.
    EXPECT_EQ(main->GetRootControl()->GetDescriptor(), factory->FindControlDescriptor(u"mainControl"));
    EXPECT_EQ(factory->GetCurrentSkinIndex(), 1);
    EXPECT_EQ(application->GetCurrentSkinIndex(), 1) << "stored in the user's settings";
}

} // namespace

namespace {

// The stored skin choice at start-up: taken when that skin holds the main
// control, else the first skin that does. The editor's own skin, which the
// reader puts last, holds only its dialogs.
struct StoredSkinCase {
    const char* name;
    // One entry for each skin in order: true gives it "mainControl", false only a dialog.
    std::vector<bool> holdsMain;
    // The index left by the earlier run; it may lie outside the list of skins.
    std::int32_t stored;
    std::int32_t chosen;
};

void PrintTo(const StoredSkinCase& c, std::ostream* os)
{
    *os << c.name;
}

class StoredSkinChoice : public AppTest::PrivateFolders, public ::testing::WithParamInterface<StoredSkinCase> {
protected:
    void TearDown() override
    {
        // Null when the test ended before it made the application.
        if (application)
            application->Shutdown();
        application = nullptr;
        SetCurrentControlFactory(nullptr);
        factory = nullptr;
        AppTest::PrivateFolders::TearDown();
    }

    RCPtr<LControlFactory> factory;
    RCPtr<AppTest::TestApplication> application;
};

TEST_P(StoredSkinChoice, NeverStopsTheStart)
{
    const StoredSkinCase& c = GetParam();
    factory = ControlTestSupport::MakeTestFactory();
    RCPtrArray<LAppSkin> skins;
    for (std::size_t i = 0; i < c.holdsMain.size(); ++i) {
        // Names run Skin0, Skin1 and so on; adding to the character '0' gives digits for up to ten
        // skins.
        const std::u16string name = u"Skin" + std::u16string(1, static_cast<char16_t>(u'0' + i));
        skins.Add(Skin(name.c_str(), 0xFF112233, c.holdsMain[i] ? u"mainControl" : u"dialogAppSkinEditor"));
    }
    factory->SetApplicationDescriptor(MakeApplicationDescriptor(WideString(u"App"), skins));
    SetCurrentControlFactory(factory);
    application = new AppTest::TestApplication(factory);
    // The choice a user made in an earlier run.
    ASSERT_EQ(application->SetSkin(c.stored), S_OK);
    // SetSkin stores even 40 or -1 unchanged, so it is start-up that has to cope with them.
    ASSERT_EQ(application->GetCurrentSkinIndex(), c.stored);

    ASSERT_EQ(application->RunApplicationStartup(), S_OK);
    EXPECT_EQ(factory->GetCurrentSkinIndex(), c.chosen);
    // A fallback replaces the stored choice too, so the settings and the factory agree after
    // start-up.
    EXPECT_EQ(application->GetCurrentSkinIndex(), c.chosen);
    // In the case where no skin holds the main control there is nothing to look up, and only the
    // index is checked.
    if (c.chosen >= 0 && c.holdsMain[static_cast<std::size_t>(c.chosen)]) {
        EXPECT_TRUE(factory->FindControlDescriptor(u"mainControl"));
    }
}

// With {true, true, false} the valid indexes are 0 to 2. Index 2 exists but lacks the main
// control, 3 is the first beyond the end, and both fall back to 0. With {false, true, false} a
// stored 7 skips skin 0 and gives 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredSkinChoice,
    ::testing::Values(StoredSkinCase{"AStoredSkinWithTheMainControl", {true, true, false}, 1, 1},
                      StoredSkinCase{"TheEditorSkin", {true, true, false}, 2, 0},
                      StoredSkinCase{"JustPastTheEditorSkin", {true, true, false}, 3, 0},
                      StoredSkinCase{"FarPastTheEnd", {true, true, false}, 40, 0},
                      StoredSkinCase{"BelowZero", {true, true, false}, -1, 0},
                      StoredSkinCase{"TheFirstSkinWithoutIt", {false, true, false}, 7, 1},
                      StoredSkinCase{"NoSkinHoldsIt", {false, false}, 5, 1}),
    [](const ::testing::TestParamInfo<StoredSkinCase>& info) { return std::string(info.param.name); });

} // namespace
