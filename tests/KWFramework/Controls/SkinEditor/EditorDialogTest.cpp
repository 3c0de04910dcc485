// Making the editor's windows: a control the editor skin lacks, or one whose
// creator fails, is told to the user once and ends nothing.

#include "KWFramework/Controls/SkinEditor/EditorTestSupport.h"

#include "KWFramework/Application/ApplicationTestSupport.h"

#include <stdexcept>

namespace {

using namespace EditorTest;

struct EditorDialogMessage {
    std::string text;
    std::string caption;
    std::uint32_t flags = 0;
};

// The application without a main window. Its message boxes are recorded;
// with a fake window it makes the root control of a secondary window there.
class EditorDialogApp : public AppTest::TestApplication {
public:
    using AppTest::TestApplication::TestApplication;

    // Every box gets the same answer, so a caller never waits. A test reads what was told from the
    // recorded messages, with both strings turned to UTF-8 for searching.
    std::int32_t ShowMessageBox(const WideString& text, const WideString& caption, std::uint32_t flags) override
    {
        messages.push_back({Utf8(text), Utf8(caption), flags});
        return 1;
    }
    void CreateRootWindow(RCPtr<LRootWindow>& rootWindow, const RCPtr<LControlDescriptor>& descriptor,
                          std::uint32_t frameFlags) override
    {
        AppTest::TestApplication::CreateRootWindow(rootWindow, descriptor, frameFlags);
        if (fakeWindow == nullptr)
            return;
        RCPtr<LControl> control;
        // When an exception leaves this call, the two lines below are skipped: the fake window
        // gets no root control and rootWindow keeps what the base call left in it.
        GetControlFactory()->CreateRootControl(control, descriptor, fakeWindow->root);
        fakeWindow->root->SetRootControl(control);
        rootWindow = fakeWindow->root;
    }

    std::vector<EditorDialogMessage> messages;
    ControlTestSupport::Window* fakeWindow = nullptr;
};

// Throws before it touches the output control, so the creator itself leaves nothing half made
// there.
RCPtr<LControl>& CreateThrowingEditorWindow(RCPtr<LControl>&, const RCPtr<LControl>&, const RCPtr<LControlDescriptor>&,
                                const RCPtr<LRootWindow>&)
{
    throw std::runtime_error("Runtime Error : the creator failed");
}

class EditorDialog : public AppTest::PrivateFolders {
protected:
    void SetUp() override
    {
        AppTest::PrivateFolders::SetUp();
        // The skin root must stand before the factory is made, because MakeEditorFactory loads the
        // description from the folder set at that moment.
        root.emplace();
        factory = MakeEditorFactory();
        factory->RegisterControlClass(u"Test.Throwing", &CreateThrowingEditorWindow);
        SetCurrentControlFactory(factory);
        app = RCPtr<EditorDialogApp>(new EditorDialogApp(factory));
    }
    void TearDown() override
    {
        // The order is the reverse of SetUp: application, current factory, the factory itself,
        // then the skin root it loaded from. The check covers a SetUp that stopped before the
        // application was made.
        if (app)
            app->Shutdown();
        app = nullptr;
        SetCurrentControlFactory(nullptr);
        factory = nullptr;
        root.reset();
        AppTest::PrivateFolders::TearDown();
    }

    // A window of the editor skin whose class creator throws.
    void AddThrowingWindow(const char16_t* name)
    {
        const RCPtr<LAppSkin>& skin = GetFrameworkSkinningSkin();
        ASSERT_TRUE(skin);
        // The descriptor joins the loaded skin in memory; the skin file in the temporary folder
        // stays as it is.
        RCPtr<LControlDescriptor> descriptor(new LControlDescriptor(u"Test.Throwing", name, skin.Get()));
        descriptor->SetLayoutDescriptor(FixedLayout(0, 0, 100, 100));
        descriptor->SetSkin(RCPtr<LSkinDescriptor>(new LSkinDescriptor(u"Skin", u"Test.Throwing", nullptr)));
        skin->GetControlDescriptors().Add(descriptor);
    }

    std::optional<EditorSkinRoot> root;
    RCPtr<LControlFactory> factory;
    RCPtr<EditorDialogApp> app;
};

TEST_F(EditorDialog, AControlTheEditorSkinLacksIsToldOnceByName)
{
    EXPECT_FALSE(CreateEditorDialog(u"dialogNobodyMade", kFrameSystemMenu));
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_NE(app->messages[0].text.find("\"dialogNobodyMade\""), std::string::npos) << app->messages[0].text;
    EXPECT_EQ(app->messages[0].flags, 0x10u);
}

TEST_F(EditorDialog, ACreatorsErrorIsToldOnceByNameAndLeavesNoControl)
{
    AddThrowingWindow(u"dialogThrowing");
    ControlTestSupport::Window window;
    app->fakeWindow = &window;
    EXPECT_FALSE(CreateEditorDialog(u"dialogThrowing", kFrameSystemMenu));
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_NE(app->messages[0].text.find("\"dialogThrowing\""), std::string::npos) << app->messages[0].text;
    EXPECT_FALSE(window.root->GetRootControl());
    // The window ends with this body while the application lives until TearDown, so the pointer to
    // it is dropped first.
    app->fakeWindow = nullptr;
}

// The control of the current skin of that name is never taken instead.
TEST_F(EditorDialog, WithoutAnEditorSkinNothingIsMadeAndNothingIsShown)
{
    RCPtrArray<LAppSkin>& skins = factory->GetApplicationDescriptor()->mAppSkins;
    RCPtr<LAppSkin> removed;
    // The editor skin is taken to be the last of the list; the assertion below confirms that it
    // was the one removed.
    skins.RemoveItem(skins.GetCount() - 1, removed);
    ASSERT_FALSE(GetFrameworkSkinningSkin());
    ControlTestSupport::Window window;
    app->fakeWindow = &window;
    // The fixture's first skin, the current one, has a mainControl. A lookup that fell back to it
    // would put a control into the fake window, which the next line would notice.
    EXPECT_FALSE(CreateEditorDialog(u"mainControl", kFrameSystemMenu));
    EXPECT_FALSE(window.root->GetRootControl());
    EXPECT_TRUE(app->messages.empty());
    app->fakeWindow = nullptr;
}

TEST(EditorDialogWithoutApplication, NothingIsMade)
{
    EditorSkinRoot root;
    const RCPtr<LControlFactory> factory = MakeEditorFactory();
    SetCurrentControlFactory(factory);
    // The editor skin is present here, so the missing application is what is left to stop the
    // dialog.
    ASSERT_TRUE(GetFrameworkSkinningSkin());
    EXPECT_FALSE(CreateEditorDialog(u"dialogRenameSkin", kFrameSystemMenu));
    SetCurrentControlFactory(nullptr);
}

} // namespace
