#pragma once

// A headless window with the standard control classes registered under
// their skin class names, the recording renderer (every character 8 pixels
// wide), fake window services and the test application's clocks.

#include "Support/ControlTestSupport.h"

#include "KWFramework/Application/LKeyParam.h"
#include "KWFramework/Application/StandardControlClassTable.h"
#include "KWFramework/ControlBase/LAppSkin.h"
#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"

#include <gtest/gtest.h>

namespace StandardControlsTest {

using namespace ControlTestSupport;
using namespace KW;

// A ControlSpec with the class first, written in tests as a braced list
// of its first members; the others keep their defaults.
struct Spec : ControlSpec {
    Spec(const char16_t* className = u"Framework.Panel", const char16_t* name = u"",
         RCPtr<LLayoutDescriptor> layout = nullptr, std::vector<RCPtr<LLookDescriptor>> looks = {},
         RCPtr<LStringTable> table = nullptr, RCPtr<LCreateParamTable> params = nullptr,
         std::vector<RCPtr<LControlDescriptor>> children = {})
        : ControlSpec(name, std::move(layout), std::move(looks), std::move(table), std::move(params),
                      std::move(children)),
          className(className)
    {
    }

    const char16_t* className;
};

// A descriptor of the described class, 20 x 20 at the parent's origin
// unless a layout is given.
inline RCPtr<LControlDescriptor> Make(const Spec& spec)
{
    ControlSpec described = spec;
    if (!described.layout)
        described.layout = FixedLayout(0, 0, 20, 20);
    return DescribeClass(WideString(spec.className), described);
}

// n looks of distinct colours 0xFF000000 + index.
inline std::vector<RCPtr<LLookDescriptor>> Looks(std::uint32_t n)
{
    std::vector<RCPtr<LLookDescriptor>> looks;
    for (std::uint32_t i = 0; i < n; ++i)
        looks.push_back(SolidLook(0xFF000000u + i));
    return looks;
}

inline RCPtr<LControlFactory> MakeStandardFactory()
{
    RCPtr<LControlFactory> factory = LControlFactory::Create(u"StandardControlsTest");
    for (const StandardControlRegistration& registration : GetStandardControlRegistrations())
        factory->RegisterControlClass(registration.skinClassName,
                                      GetStandardControlCreator(registration.controlClass));
    factory->RegisterControlClass(kTestClass, &LControl::Create<TestControl>);
    return factory;
}

class ControlsFixture : public ::testing::Test {
protected:
    ControlsFixture() { app.factory = MakeStandardFactory(); }
    ~ControlsFixture() override
    {
        window.root->SetRootControl(nullptr);
        app.factory = nullptr;
        app.hotKeys = nullptr;
    }

    // Installs a 400 x 300 top panel holding the children.
    RCPtr<LControl> Install(std::vector<RCPtr<LControlDescriptor>> children)
    {
        RCPtr<LControl> top;
        app.factory->CreateRootControl(top,
                                       Make({u"Framework.Panel", u"top", FixedLayout(0, 0, 400, 300),
                                             {SolidLook(0xFF000000)}, nullptr, nullptr, std::move(children)}),
                                       window.root);
        window.root->SetRootControl(top);
        return top;
    }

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

    void Press(PointT<int> at, std::int32_t button = 1, std::int32_t modifiers = 0)
    {
        window.services.cursor = at;
        window.services.buttons |= button;
        window.root->DispatchMouseButton(0, button, modifiers, at, 0);
    }
    void Move(PointT<int> to)
    {
        window.services.cursor = to;
        window.root->DispatchMouseMove(to, 0, 0);
    }
    void Release(PointT<int> at, std::int32_t button = 1)
    {
        window.services.cursor = at;
        window.services.buttons &= ~button;
        window.root->DispatchMouseButton(1, button, 0, at, 0);
    }
    void Key(std::int32_t virtualKey, std::int32_t modifiers = 0)
    {
        window.root->DispatchKey(LKeyParam::Create(KeyCode::FromKeyMessage(virtualKey, true, false, modifiers), true));
    }
    // Moves the clocks, then runs one idle pass.
    void IdleAfter(std::uint32_t milliseconds)
    {
        app.Advance(milliseconds);
        window.Idle();
    }

    TestApplication app;
    Window window;
};

} // namespace StandardControlsTest

namespace StandardControlsTest {

// Gives the factory one skin whose top-level descriptors are the given ones
// ("toolTip", "contextMenu" and the like).
inline void InstallSkin(const RCPtr<LControlFactory>& factory, std::vector<RCPtr<LControlDescriptor>> topLevel)
{
    RCPtr<LFontDescriptor> font;
    LFontDescriptor::Create(font);
    font->SetFamily(WideString(u"Test Sans"));
    font->SetSize(11.0f);
    RCPtrArray<LControlDescriptor> list;
    for (const auto& d : topLevel)
        list.Add(d);
    RCPtr<LAppSkin> skin = MakeAppSkin(AppSkinName(WideString(u"TestSkin")), font, nullptr, list);
    RCPtrArray<LAppSkin> skins;
    skins.Add(skin);
    factory->SetApplicationDescriptor(MakeApplicationDescriptor(WideString(u"App"), skins));
    factory->SetCurrentSkinIndex(0);
}

// A list row template of the given class, height 10, 14 looks.
inline RCPtr<LControlDescriptor> RowTemplate(const char16_t* className = u"Framework.ListBoxItem",
                                             std::vector<RCPtr<LControlDescriptor>> children = {})
{
    return Make({className, u"templateItem", FixedLayout(0, 0, 180, 10), Looks(14), nullptr, nullptr,
                 std::move(children)});
}

inline RCPtr<LControlDescriptor> CheckBox()
{
    return Make({u"Framework.Button", u"checkBox", FixedLayout(2, 0, 8, 8), Looks(14)});
}

} // namespace StandardControlsTest
