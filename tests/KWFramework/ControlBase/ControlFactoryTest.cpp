/*
 * Checks how LControlFactory maps class names to creation functions, and how it answers lookups
 * from the application descriptor and skin index it holds. The plain tests build a factory of
 * their own, while the fixture's tests start from a descriptor installed by hand with its one skin
 * selected. Changing the skin object or the index afterwards changes the factory's answers, so
 * expectations depend on the order of calls inside a test. GetXmlStoreNames and IsResizableLayout
 * are called without a factory object and judged by their output alone.
 */
#include "ControlDescriptorTestSupport.h"

#include "KWFramework/ControlBase/FrameworkStringTable.h"

#include <stdexcept>

namespace {

using namespace ControlDescriptorTestSupport;

// Both creators have the same body and are told apart by address, which is what the tests compare.
// Neither is called here; the signature has to match ControlCreateFunction.
RCPtr<LControl>& CreateFirst(RCPtr<LControl>& control, const RCPtr<LControl>&, const RCPtr<LControlDescriptor>&,
                             const RCPtr<LRootWindow>&)
{
    return control;
}

RCPtr<LControl>& CreateSecond(RCPtr<LControl>& control, const RCPtr<LControl>&, const RCPtr<LControlDescriptor>&,
                              const RCPtr<LRootWindow>&)
{
    return control;
}

TEST(ControlFactoryTest, FirstRegistrationWins)
{
    RCPtr<LControlFactory> factory = LControlFactory::Create(W(u"App"));
    EXPECT_EQ(factory->RegisterControlClass(W(u"Framework.Button"), &CreateFirst), S_OK);
    // The duplicate also reports S_OK, so the result code does not tell a caller that its function
    // was ignored; the lookup below does.
    EXPECT_EQ(factory->RegisterControlClass(W(u"Framework.Button"), &CreateSecond), S_OK);
    ControlCreateFunction function = nullptr;
    EXPECT_EQ(factory->GetControlCreateFunction(W(u"Framework.Button"), function), S_OK);
    EXPECT_EQ(function, &CreateFirst);
}

TEST(ControlFactoryTest, UnknownClassThrowsUntilRegistered)
{
    RCPtr<LControlFactory> factory = LControlFactory::Create(W(u"App"));
    ControlCreateFunction function = nullptr;
    // A try block rather than EXPECT_THROW, because the message is examined too. FAIL leaves the
    // test at once when nothing was thrown.
    try {
        factory->GetControlCreateFunction(W(u"Tidewell.MainControl"), function);
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        const std::string message = error.what();
        EXPECT_TRUE(message.starts_with("Runtime Error : Tidewell.MainControl : "
                                        "KW::LControlFactory::GetControlCreateFunction : "))
            << message;
        // The search text stops before the line number, so moving code in that source does not
        // break the test.
        EXPECT_NE(message.find("LControlFactory.cpp : Line "), std::string::npos) << message;
    }
    // Names are case-sensitive.
    factory->RegisterControlClass(W(u"tidewell.maincontrol"), &CreateSecond);
    EXPECT_THROW(factory->GetControlCreateFunction(W(u"Tidewell.MainControl"), function), std::runtime_error);
    factory->RegisterControlClass(W(u"Tidewell.MainControl"), &CreateFirst);
    EXPECT_EQ(factory->GetControlCreateFunction(W(u"Tidewell.MainControl"), function), S_OK);
    // The lower-case registration above is a separate entry, so it does not block this one under
    // the first-wins rule.
    EXPECT_EQ(function, &CreateFirst);
}

TEST(ControlFactoryTest, LoadingFromTheEmptyStoresFails)
{
    RCPtr<LControlFactory> factory = LControlFactory::Create(W(u"App"));
    EXPECT_EQ(factory->GetCurrentSkinIndex(), -1);
    EXPECT_EQ(factory->GetStorageKind(), SkinStorageNone);
    EXPECT_LT(factory->LoadApplicationDescriptor(W(u"::"), 0x0409), 0);
    EXPECT_EQ(factory->GetStorageKind(), SkinStorageNone);
    // The failed load has moved the index from -1 to 0 although there is no skin, so an index of 0
    // does not prove that one is usable. The storage kind has not changed.
    EXPECT_EQ(factory->GetCurrentSkinIndex(), 0);
    EXPECT_FALSE(factory->GetApplicationDescriptor());
    EXPECT_EQ(factory->GetSkinCount(), 0);
    EXPECT_FALSE(factory->GetCurrentStringTable());
    EXPECT_EQ(factory->SaveApplicationDescriptor(nullptr), E_FAIL);
    StringArray names;
    // Stale content is put in here, and in the path below, so that a call which merely left its
    // output alone would fail.
    names.Add(W(u"stale"));
    EXPECT_EQ(factory->GetSkinImageNames(names), S_OK);
    EXPECT_EQ(names.GetCount(), 0u);
    WideString path(u"stale");
    factory->GetImageFilePath(path, W(u"a.png"));
    EXPECT_TRUE(path.IsEmpty());
    RCPtr<LLookDescriptorBase> look;
    // Success comes with a null look, so callers have to test the pointer as well as the code.
    EXPECT_EQ(factory->LoadLook(look, W(u"Gantry.Text.White")), S_OK);
    EXPECT_FALSE(look);
    EXPECT_EQ(LControlFactory::GetBuiltInStringTable().Get(), GetFrameworkStringTable().Get());
}

TEST(ControlFactoryTest, XmlStoreNames)
{
    struct Case {
        const char16_t* location;
        const char* app;
        const char* framework;
        const char* skins;
    };
    // The exact text "::" gives names without a file extension. The same marker inside a path, or
    // followed by more text, is treated as a directory, and a trailing slash is not doubled:
    // "/skins/" gives "/skins/Skins.xml".
    const Case cases[] = {
        {u"::", "::APP_STRINGS", "::FRAMEWORK_STRINGS", "::APP_SKINS"},
        {u"/skins/a::b", "/skins/a::b/StringTables.xml", "/skins/a::b/FrameworkStrings.xml", "/skins/a::b/Skins.xml"},
        {u"::x", "::x/StringTables.xml", "::x/FrameworkStrings.xml", "::x/Skins.xml"},
        {u"/skins/", "/skins/StringTables.xml", "/skins/FrameworkStrings.xml", "/skins/Skins.xml"},
    };
    for (const Case& c : cases) {
        WideString app;
        WideString framework;
        WideString skins;
        LControlFactory::GetXmlStoreNames(W(c.location), app, framework, skins);
        EXPECT_EQ(Utf8(app), c.app);
        EXPECT_EQ(Utf8(framework), c.framework);
        EXPECT_EQ(Utf8(skins), c.skins);
    }
}

TEST(ControlFactoryTest, SizingBorderFollowsTheLimits)
{
    // Gives a new layout per call with minimum equal to maximum on both axes, 800 by 630, so a
    // change made for one case cannot leak into the next.
    auto fixed = [] {
        RCPtr<LLayoutDescriptor> layout(new LLayoutDescriptor());
        for (LLayoutDescriptor::Axis* axis : {&layout->x, &layout->y}) {
            const double size = axis == &layout->x ? 800.0 : 630.0;
            axis->minSize = {false, WideString(), 0.0f, size};
            axis->maxSize = {false, WideString(), 0.0f, size};
        }
        return layout;
    };
    EXPECT_FALSE(IsResizableLayout(*fixed()));
    RCPtr<LLayoutDescriptor> larger = fixed();
    // Width may now run from 800 to 1600 while height stays at 630: one free axis is enough.
    larger->x.maxSize.absOffset = 1600.0;
    EXPECT_TRUE(IsResizableLayout(*larger));
    // A new layout's maximum is unnamed with offset 0, yet it counts as resizable, so that zero
    // must not be read as a fixed size.
    EXPECT_TRUE(IsResizableLayout(LLayoutDescriptor()));
    RCPtr<LLayoutDescriptor> named = fixed();
    for (SizeLimitSpec* limit : {&named->x.minSize, &named->x.maxSize, &named->y.minSize, &named->y.maxSize})
        limit->named = true;
    EXPECT_FALSE(IsResizableLayout(*named));
    // Both y offsets are still 630. The mismatch between a named minimum and an unnamed maximum is
    // what makes the axis free.
    named->y.maxSize.named = false;
    EXPECT_TRUE(IsResizableLayout(*named));
}

// The factory is built with the fixture object, before SetUp, and anew for each test. The skin
// pointer is kept so that a test can change the font of the skin the factory is already using.
class FactorySkinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RCPtr<LFontDescriptor> font;
        LFontDescriptor::Create(font);
        font->SetFamily(W(u"Arial"));
        font->SetSize(8.25f);
        // Style 0 is set explicitly, which is different from leaving the style unset: GetSkinFont
        // then writes the 0.
        font->SetStyle(0);
        RCPtr<LControlDescriptor> main = MakeDescriptor(u"Tidewell.MainControl", u"mainControl", u"", u"Skin1");
        RCPtrArray<LControlDescriptor> list;
        list.Add(main);
        mSkin = MakeAppSkin(AppSkinName(W(u"Skin1")), font, MakeTable({{u"APP_TITLE", u"Updater"}}), list);
        RCPtrArray<LAppSkin> skins;
        skins.Add(mSkin);
        mFactory->SetApplicationDescriptor(MakeApplicationDescriptor(W(u"App"), skins));
        mFactory->SetCurrentSkinIndex(0);
    }

    RCPtr<LControlFactory> mFactory = LControlFactory::Create(W(u"App"));
    RCPtr<LAppSkin> mSkin;
};

TEST_F(FactorySkinTest, InvalidSkinIndexMeansNoSkin)
{
    EXPECT_TRUE(mFactory->GetCurrentStringTable());
    EXPECT_TRUE(mFactory->FindTopLevelDescriptor(W(u"mainControl")));
    EXPECT_FALSE(mFactory->FindTopLevelDescriptor(W(u"MainControl")));
    // With one skin, 1 is the first index past the end. The setter accepts all three values with
    // S_OK, and the lookups are what fail.
    for (std::int32_t index : {5, -1, 1}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(mFactory->SetCurrentSkinIndex(index), S_OK);
        EXPECT_EQ(mFactory->GetSkinCount(), 1);
        EXPECT_FALSE(mFactory->GetCurrentStringTable());
        EXPECT_FALSE(mFactory->FindTopLevelDescriptor(W(u"mainControl")));
        // Passing the skin explicitly does not help while the current index is invalid.
        EXPECT_FALSE(mFactory->FindTopLevelDescriptor(W(u"mainControl"), mSkin.Get()));
        WideString family;
        float size = 0.0f;
        std::int32_t style = 0;
        EXPECT_EQ(mFactory->GetSkinFont(family, size, style), E_FAIL);
    }
}

TEST_F(FactorySkinTest, SkinFontWritesWhatTheFontSets)
{
    WideString family;
    float size = 0.0f;
    std::int32_t style = 5;
    EXPECT_EQ(mFactory->GetSkinFont(family, size, style), S_OK);
    EXPECT_EQ(Utf8(family), "Arial");
    EXPECT_EQ(size, 8.25f);
    EXPECT_EQ(style, 0);

    RCPtr<LFontDescriptor> tiny;
    LFontDescriptor::Create(tiny);
    // This font has no family or style, and its size of 0.5 is reported as 9.0. The caller's
    // family and style survive, and S_FALSE marks the partial answer.
    tiny->SetSize(0.5f);
    mSkin->SetFont(tiny);
    family = W(u"kept");
    style = 3;
    EXPECT_EQ(mFactory->GetSkinFont(family, size, style), S_FALSE);
    EXPECT_EQ(Utf8(family), "kept");
    EXPECT_EQ(size, 9.0f);
    EXPECT_EQ(style, 3);

    mSkin->SetFont(nullptr);
    // Without a font the 9.0 fallback is not applied, so the caller's 2.0 stays.
    size = 2.0f;
    EXPECT_EQ(mFactory->GetSkinFont(family, size, style), S_FALSE);
    EXPECT_EQ(size, 2.0f);
}

TEST_F(FactorySkinTest, DescriptorWithLayoutIsAClone)
{
    RCPtr<LControlDescriptor> main = mFactory->FindControlDescriptor(W(u"mainControl"));
    RCPtr<LLayoutDescriptor> layout(new LLayoutDescriptor());
    layout->zOrder = 4;
    RCPtr<LControlDescriptor> made;
    mFactory->MakeDescriptorWithLayout(made, main, layout, W(u"item1"));
    ASSERT_TRUE(made);
    // The clone holds the caller's layout object itself, so later edits to that layout show
    // through it. The identifier joins application, skin and the new item name.
    EXPECT_EQ(made->GetLayout().Get(), layout.Get());
    EXPECT_EQ(Utf8(made->GetIdentifier()->ToString()), "-App-:Skin1:item1");
    EXPECT_NE(main->GetLayout().Get(), layout.Get());
}

} // namespace
