#pragma once

// The skin editor's tests: a skin root in a temporary folder holding the
// test description (fixture/) and the editor's own app skin, a control
// factory that loads from it, and the editor's windows and panels made by
// name from "Framework.Skinning" in a headless window (fake window services,
// recording renderer, the test application's clocks).

#include "Support/ControlTestSupport.h"

#include "KWFramework/Application/KeyCode.h"
#include "KWFramework/Application/LKeyParam.h"
#include "KWFramework/Application/StandardControlClassTable.h"
#include "KWFramework/ControlBase/LAppSkin.h"
#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "KWFramework/ControlBase/LControlFactory.h"
#include "KWFramework/ControlBase/SkinStorage/JsonDescriptionReader.h"
#include "KWFramework/ControlBase/SkinStorage/JsonSkinStorageBackend.h"
#include "KWFramework/Controls/LPanel.h"
#include "KWFramework/Controls/LTextBox.h"
#include "KWFramework/Controls/SkinEditorWindows.h"
#include "KWFramework/ControlBase/SkinTestSupport.h"
#include "KWFramework/ControlBase/SkinStorage/SkinStorageTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace EditorTest {

using namespace ControlTestSupport;
using namespace KW;
using KWTest::RegistryCounts;
using SkinStorageTest::ScopedSkinRoot;
using SkinStorageTest::TempFolder;
using SkinStorageTest::Wide;

// A file or folder of the source tree.
inline std::string SourcePath(const std::string& relative)
{
    return std::string(KW_SOURCE_DIR) + "/" + relative;
}

inline const char* const kEditorSkinSource = "resources/editor/Framework.Skinning.appskin";
inline const char* const kFixtureSource = "tests/KWFramework/Controls/SkinEditor/fixture";
// Where the reader finds the editor skin below a skin root.
inline const char* const kEditorSkinInRoot = "SharedComponents/Skins/Framework.Skinning.appskin";

// A copy of the fixture (AppSkins/, Images/) and the editor skin in a
// temporary folder, set as the skin root while it lives. Tests may change
// the copy freely.
class EditorSkinRoot {
public:
    EditorSkinRoot() : mRoot(mFolder.Path())
    {
        namespace fs = std::filesystem;
        const fs::path fixture(SourcePath(kFixtureSource));
        for (const char* folder : {"AppSkins", "Images"})
            fs::copy(fixture / folder, fs::path(mFolder.Path(folder)), fs::copy_options::recursive);
        mFolder.MakeFolder("SharedComponents/Skins");
        fs::copy_file(SourcePath(kEditorSkinSource), mFolder.Path(kEditorSkinInRoot));
    }

    const TempFolder& Folder() const { return mFolder; }
    std::string Path(const std::string& relative = "") const
    {
        return relative.empty() ? mFolder.Path() : mFolder.Path(relative);
    }

private:
    TempFolder mFolder;
    ScopedSkinRoot mRoot;
};

// Every standard control class (the editor's included) under its skin
// class name. While the number entry is not built, a panel stands in for
// it: the editor's dialogs use it through the control's value.
inline void RegisterStandardClasses(const RCPtr<LControlFactory>& factory)
{
#if !__has_include("KWFramework/Controls/LNumericUpDown.h")
    factory->RegisterControlClass(u"Framework.NumericUpDown", &LControl::Create<LPanel>);
#endif
    // A class registered twice keeps its first creator.
    for (const StandardControlRegistration& registration : GetStandardControlRegistrations())
        factory->RegisterControlClass(registration.skinClassName,
                                      GetStandardControlCreator(registration.controlClass));
}

// A factory that keeps the current skin root and has loaded its
// description, with the first app skin current. Fails the test when the
// description does not load.
inline RCPtr<LControlFactory> MakeEditorFactory()
{
    RCPtr<LControlFactory> factory = LControlFactory::Create(u"EditorTest");
    RegisterStandardClasses(factory);
    const KWRESULT loaded = factory->LoadApplicationDescriptor(SkinUtils::GetSkinFolder(), 9);
    EXPECT_EQ(loaded, S_OK) << factory->GetJsonBackend().GetLastLoadError().ToString();
    factory->SetCurrentSkinIndex(0);
    return factory;
}

// The first descriptor of the class in the tree below the descriptor
// (itself included), depth first; null when none.
inline RCPtr<LControlDescriptor> FindDescriptorOfClass(const RCPtr<LControlDescriptor>& descriptor,
                                                       const WideString& className, int depth = 0)
{
    if (!descriptor || depth > 32)
        return nullptr;
    if (descriptor->GetClassName() == className)
        return descriptor;
    if (!descriptor->GetSkin() || !descriptor->GetSkin()->GetSubControls())
        return nullptr;
    const SubControlList& children = *descriptor->GetSkin()->GetSubControls();
    for (std::uint32_t i = 0; i < children.GetCount(); ++i)
        if (RCPtr<LControlDescriptor> found = FindDescriptorOfClass(children.GetAt(i), className, depth + 1))
            return found;
    return nullptr;
}

// The first descriptor of the class among the app skin's windows and panels
// and their children; null when none.
inline RCPtr<LControlDescriptor> FindDescriptorOfClass(const LAppSkin& skin, const WideString& className)
{
    const RCPtrArray<LControlDescriptor>& top = skin.GetControlDescriptors();
    for (std::uint32_t i = 0; i < top.GetCount(); ++i)
        if (RCPtr<LControlDescriptor> found = FindDescriptorOfClass(top.GetAt(i), className))
            return found;
    return nullptr;
}

// The editor skin read straight from the source tree, for tests that have
// no skin root of their own (the control registration test). Its skin
// descriptors stay registered for the rest of the program.
inline RCPtr<LAppSkin> ReadEditorSkin()
{
    TempFolder folder;
    folder.MakeFolder("SharedComponents/Skins");
    std::filesystem::copy_file(SourcePath(kEditorSkinSource), folder.Path(kEditorSkinInRoot));
    RCPtr<LAppSkin> skin;
    JsonLoadError error;
    EXPECT_EQ(LoadSkinJsonFile(folder.WidePath(), u"Framework.Skinning.appskin", skin, &error), S_OK)
        << error.ToString();
    return skin;
}

// The headless editor: the skin root, the factory made from it (also the
// current one and the test application's), and a window whose root control
// is the editor control made last.
class EditorFixture : public ::testing::Test {
protected:
    EditorFixture()
    {
        factory = MakeEditorFactory();
        app.factory = factory;
        SetCurrentControlFactory(factory);
    }
    ~EditorFixture() override
    {
        window.root->SetRootControl(nullptr);
        SetCurrentControlFactory(nullptr);
        app.factory = nullptr;
        factory = nullptr;
    }

    // The editor skin's top-level descriptor of that name; fails the test
    // when there is none.
    RCPtr<LControlDescriptor> EditorDescriptor(const WideString& name)
    {
        const RCPtr<LAppSkin>& skin = GetFrameworkSkinningSkin();
        EXPECT_TRUE(skin) << "no Framework.Skinning skin";
        RCPtr<LControlDescriptor> descriptor = skin ? factory->FindTopLevelDescriptor(name, skin.Get()) : nullptr;
        EXPECT_TRUE(descriptor) << "the editor skin has no " << Utf8(name);
        return descriptor;
    }

    // Makes the editor skin's window or panel of that name the window's
    // root control.
    RCPtr<LControl> MakeEditorControl(const WideString& name)
    {
        RCPtr<LControl> control;
        if (const RCPtr<LControlDescriptor> descriptor = EditorDescriptor(name)) {
            factory->CreateRootControl(control, descriptor, window.root);
            window.root->SetRootControl(control);
        }
        return control;
    }
    template <class T>
    RCPtr<T> MakeEditor(const WideString& name)
    {
        const RCPtr<LControl> control = MakeEditorControl(name);
        auto* typed = dynamic_cast<T*>(control.Get());
        EXPECT_NE(typed, nullptr) << Utf8(name) << " is not of the expected class";
        return RCPtr<T>(typed);
    }

    // A named descendant: each name a child of the one before.
    template <class T>
    T* Find(const RCPtr<LControl>& from, std::initializer_list<const char16_t*> path)
    {
        RCPtr<LControl> at = from;
        for (const char16_t* name : path) {
            if (!at)
                return nullptr;
            at = at->GetChild(name);
        }
        return dynamic_cast<T*>(at.Get());
    }

    // Types the characters into the box as keys do, one by one.
    static void TypeText(LTextBox& box, const char16_t* text)
    {
        for (const char16_t* c = text; *c != 0; ++c)
            box.PreviewKey(LKeyParam::Create(KeyCode::FromCharacter(*c, 0), true));
    }
    // What a click tells the control's listeners; a disabled control hears
    // nothing.
    static void Click(LControl& control)
    {
        if (control.IsEnabled(true))
            control.Notify(u"NID_LEFT_CLICK");
    }
    // The window's idle pass, which ends a modal loop that was asked to end,
    // then the code it ended with; E_FAIL while it runs on.
    KWRESULT EndCode()
    {
        window.root->ProcessIdle(true);
        const std::vector<KWRESULT>& ended = window.services.endModalResults;
        return ended.empty() ? E_FAIL : ended.back();
    }

    EditorSkinRoot root;
    TestApplication app;
    Window window;
    RCPtr<LControlFactory> factory;
};

} // namespace EditorTest
