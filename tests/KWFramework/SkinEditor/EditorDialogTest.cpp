// Making the editor's windows: a control the editor skin lacks, or one whose
// creator fails, is told to the user once and ends nothing.

#include "KWFramework/SkinEditor/EditorTestSupport.h"

#include "KWFramework/Application/ApplicationTestSupport.h"

#include <stdexcept>

namespace {

using namespace EditorTest;

RCPtr<LControl>& CreateThrowingEditorWindow(RCPtr<LControl>&, const RCPtr<LControl>&, const RCPtr<LControlDescriptor>&,
                                const RCPtr<LRootWindow>&)
{
    throw std::runtime_error("Runtime Error : the creator failed");
}

// The scripted application answers every message box OK; a secondary
// window is made in a fake window only where the test gives one.
class EditorDialog : public ScriptedAppTest<> {
protected:
    EditorDialog() : ScriptedAppTest(ScriptedWindows::kNone) {}

    void SetUp() override
    {
        ScriptedAppTest::SetUp();
        factory->RegisterControlClass(u"Test.Throwing", &CreateThrowingEditorWindow);
    }

    // A window of the editor skin whose class creator throws.
    void AddThrowingWindow(const char16_t* name)
    {
        const RCPtr<LAppSkin>& skin = GetFrameworkSkinningSkin();
        ASSERT_TRUE(skin);
        RCPtr<LControlDescriptor> descriptor(new LControlDescriptor(u"Test.Throwing", name, skin.Get()));
        descriptor->SetLayoutDescriptor(FixedLayout(0, 0, 100, 100));
        descriptor->SetSkin(RCPtr<LSkinDescriptor>(new LSkinDescriptor(u"Skin", u"Test.Throwing", nullptr)));
        skin->GetControlDescriptors().Add(descriptor);
    }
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
    app->dialogWindow = &window;
    EXPECT_FALSE(CreateEditorDialog(u"dialogThrowing", kFrameSystemMenu));
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_NE(app->messages[0].text.find("\"dialogThrowing\""), std::string::npos) << app->messages[0].text;
    EXPECT_FALSE(window.root->GetRootControl());
    app->dialogWindow = nullptr;
}

// The control of the current skin of that name is never taken instead.
TEST_F(EditorDialog, WithoutAnEditorSkinNothingIsMadeAndNothingIsShown)
{
    RCPtrArray<LAppSkin>& skins = factory->GetApplicationDescriptor()->mAppSkins;
    RCPtr<LAppSkin> removed;
    skins.RemoveItem(skins.GetCount() - 1, removed);
    ASSERT_FALSE(GetFrameworkSkinningSkin());
    ControlTestSupport::Window window;
    app->dialogWindow = &window;
    EXPECT_FALSE(CreateEditorDialog(u"mainControl", kFrameSystemMenu));
    EXPECT_FALSE(window.root->GetRootControl());
    EXPECT_TRUE(app->messages.empty());
    app->dialogWindow = nullptr;
}

TEST(EditorDialogWithoutApplication, NothingIsMade)
{
    EditorSkinRoot root;
    const RCPtr<LControlFactory> factory = MakeEditorFactory();
    SetCurrentControlFactory(factory);
    ASSERT_TRUE(GetFrameworkSkinningSkin());
    EXPECT_FALSE(CreateEditorDialog(u"dialogRenameSkin", kFrameSystemMenu));
    SetCurrentControlFactory(nullptr);
}

} // namespace
