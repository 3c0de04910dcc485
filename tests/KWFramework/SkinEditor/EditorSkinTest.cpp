// The editor's own app skin: where the reader finds it, how the editor finds
// it in the description, and that its windows and panels can be made.

#include "KWFramework/SkinEditor/EditorTestSupport.h"

#include "KWFramework/ControlBase/LFontDescriptor.h"

#include <filesystem>

namespace {

using namespace EditorTest;

std::vector<std::string> EditorSkinNames(const LApplicationDescriptor& description)
{
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < description.mAppSkins.GetCount(); ++i)
        names.push_back(Utf8(description.mAppSkins.GetAt(i)->GetNameText()));
    return names;
}

using EditorSkin = EditorFixture;

TEST_F(EditorSkin, IsAppendedAfterTheDescriptionsSkinsAndFoundByName)
{
    const RCPtr<LApplicationDescriptor>& description = factory->GetApplicationDescriptor();
    ASSERT_TRUE(description);
    const std::vector<std::string> expected{"Default", "Default--Big", "Framework.Skinning"};
    EXPECT_EQ(EditorSkinNames(*description), expected);
    const RCPtr<LAppSkin>& skin = GetFrameworkSkinningSkin();
    ASSERT_TRUE(skin);
    EXPECT_EQ(skin.Get(), description->mAppSkins.GetAt(2).Get());
    ASSERT_TRUE(skin->GetFont());
    EXPECT_EQ(Utf8(skin->GetFont()->GetFamily()), "DejaVu Sans");
}

TEST(EditorSkinLoading, ComesFromTheProgramsResourcesForAResourceLoad)
{
    const RCPtr<LControlFactory> factory = LControlFactory::Create(u"EditorTest");
    ASSERT_EQ(factory->LoadApplicationDescriptor(u"::", 9), S_OK);
    EXPECT_EQ(EditorSkinNames(*factory->GetApplicationDescriptor()),
              (std::vector<std::string>{"Default", "Default--Big", "Framework.Skinning"}));
}

TEST(EditorSkinLoading, WithoutTheFileThereIsNoEditorSkin)
{
    EditorSkinRoot root;
    std::filesystem::remove(root.Path(kEditorSkinInRoot));
    const RCPtr<LControlFactory> factory = MakeEditorFactory();
    SetCurrentControlFactory(factory);
    const std::vector<std::string> expected{"Default", "Default--Big"};
    EXPECT_EQ(EditorSkinNames(*factory->GetApplicationDescriptor()), expected);
    EXPECT_FALSE(GetFrameworkSkinningSkin());
    SetCurrentControlFactory(nullptr);
}

TEST(EditorSkinLoading, WithoutAFactoryThereIsNoEditorSkin)
{
    SetCurrentControlFactory(nullptr);
    EXPECT_FALSE(GetFrameworkSkinningSkin());
}

// Every window and panel of the editor skin is made, laid out and painted,
// and leaves the skin model's registries as they were when it goes.
TEST_F(EditorSkin, EveryWindowAndPanelIsMadeAndLeavesNothingBehind)
{
    const RCPtr<LAppSkin>& skin = GetFrameworkSkinningSkin();
    ASSERT_TRUE(skin);
    const RCPtrArray<LControlDescriptor>& top = skin->GetControlDescriptors();
    for (std::uint32_t i = 0; i < top.GetCount(); ++i) {
        const WideString name = top.GetAt(i)->GetInstanceName();
        SCOPED_TRACE(Utf8(name));
        const RegistryCounts before;
        {
            const RCPtr<LControl> control = MakeEditorControl(name);
            ASSERT_TRUE(control);
            window.PaintAll();
            window.root->SetRootControl(nullptr);
            control->Close();
        }
        EXPECT_EQ(RegistryCounts(), before);
    }
}

} // namespace
