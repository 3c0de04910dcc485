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
struct SkinSwitchServices : FakeWindowServices {
    RCPtr<LRootWindow> held;

    KWRESULT EndModal(KWRESULT) override
    {
        const RCPtr<LRootWindow> root = std::move(held);
        if (root) {
            RemoveRootWindow(root.Get());
            root->SetRootControl(nullptr);
            root->ReleaseInternalReferences();
        }
        return 0;
    }
};

RCPtr<LAppSkin> Skin(const char16_t* name, std::uint32_t argb)
{
    RCPtrArray<LControlDescriptor> controls;
    RCPtr<LControlDescriptor> main(new LControlDescriptor(ControlTestSupport::kTestClass, WideString(u"mainControl"),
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
        factory->SetApplicationDescriptor(MakeApplicationDescriptor(WideString(u"App"), skins));
        factory->SetCurrentSkinIndex(0);
        SetCurrentControlFactory(factory);
        application = new AppTest::TestApplication(factory);
        ASSERT_EQ(application->RunApplicationStartup(), S_OK);
    }

    void TearDown() override
    {
        for (auto& services : windows)
            if (services->held) {
                RemoveRootWindow(services->held.Get());
                services->held->SetRootControl(nullptr);
                services->held->ReleaseInternalReferences();
                services->held = nullptr;
            }
        application->Shutdown();
        application = nullptr;
        SetCurrentControlFactory(nullptr);
        factory = nullptr;
        AppTest::PrivateFolders::TearDown();
    }

    // A root window over closing services with the current skin's main control.
    LRootWindow* Open()
    {
        windows.push_back(std::make_unique<SkinSwitchServices>());
        SkinSwitchServices& services = *windows.back();
        services.held = RCPtr<LRootWindow>(new LRootWindow(nullptr, &services));
        RCPtr<LControl> control;
        factory->CreateRootControl(control, factory->FindControlDescriptor(u"mainControl"), services.held);
        services.held->SetRootControl(control);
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
    LRootWindow* main = Open();
    LRootWindow* closing = Open();
    ASSERT_EQ(GetRootWindows().size(), 2u);
    closing->EndModal(0);

    EXPECT_EQ(application->SetSkin(1), S_OK);
    ASSERT_EQ(GetRootWindows().size(), 1u);
    EXPECT_EQ(GetRootWindows().front(), main);
    EXPECT_EQ(main->GetRootControl()->GetDescriptor(), factory->FindControlDescriptor(u"mainControl"));
    EXPECT_EQ(factory->GetCurrentSkinIndex(), 1);
    EXPECT_EQ(application->GetCurrentSkinIndex(), 1) << "stored in the user's settings";
}

} // namespace
