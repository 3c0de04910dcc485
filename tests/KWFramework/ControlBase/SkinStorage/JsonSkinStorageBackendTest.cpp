/*
 * Exercises the JSON back end as its users see it, directly and through LControlFactory. A
 * location is set first, then a description is loaded from it, either from the embedded resource
 * at "::" or from the AppSkins folder below a directory. Besides the descriptor it hands out, the
 * back end keeps a cache of control skins and the last load error, and both must match the latest
 * load, whether it succeeded or failed. Saving is refused throughout.
 */
#include "KWFramework/ControlBase/LAppSkin.h"
#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LControlFactory.h"
#include "KWFramework/ControlBase/LLookDescriptorBase.h"
#include "KWFramework/ControlBase/SkinStorage/JsonSkinStorageBackend.h"
#include "KWFramework/System/DebugLog.h"

#include "JsonReaderTestSupport.h"

#include <gtest/gtest.h>

using namespace KW;
using namespace SkinStorageTest;

namespace {

TEST(JsonBackend, SetLocationKeepsTheTextUpToItsFirstNul)
{
    JsonSkinStorageBackend backend;
    EXPECT_EQ(Wide(""), backend.GetLocation());
    backend.SetLocation(Wide("C:\\Skins"));
    EXPECT_EQ(Wide("C:\\Skins"), backend.GetLocation());
    // The view's length of 11 covers "/skins", the NUL and "tail". Without it the literal would
    // already end at the NUL and the test would prove nothing.
    backend.SetLocation(WideString(std::u16string_view(u"/skins\0tail", 11)));
    EXPECT_EQ(Wide("/skins"), backend.GetLocation());
}

TEST(JsonBackend, TheEmbeddedDescriptionLoadsThroughTheResourceLocation)
{
    JsonSkinStorageBackend backend;
    backend.SetLocation(Wide("::"));
    RCPtr<LApplicationDescriptor> descriptor;
    ASSERT_EQ(S_OK, backend.LoadApplicationDescriptor(descriptor, Wide("Application.dsc")))
        << backend.GetLastLoadError().ToString();
    ASSERT_TRUE(descriptor);
    EXPECT_EQ(Wide("Embedded Fixture"), descriptor->mName);
    ASSERT_EQ(1u, descriptor->mAppSkins.GetCount());
    EXPECT_EQ(Wide("Skin1"), descriptor->mAppSkins.GetAt(0)->GetName().name);
    EXPECT_EQ(1u, backend.GetControlSkinCache().size());
    EXPECT_TRUE(backend.GetLastLoadError().IsEmpty());

    // The items and lists answer as an empty store; saving is refused.
    RCPtr<LLookDescriptorBase> look;
    EXPECT_EQ(S_OK, backend.LoadLook(look, Wide("PanelLook")));
    EXPECT_FALSE(look);
    StringArray names;
    names.Add(Wide("stale"));
    EXPECT_EQ(S_OK, backend.GetImageNames(names));
    EXPECT_EQ(0u, names.GetCount());
    EXPECT_EQ(E_FAIL, backend.SaveApplicationDescriptor(descriptor, Wide("Application.dsc")));
}

// The factory starts without a skin folder and takes its location from the load call. It must hand
// that location on to its JSON back end unchanged and report the JSON storage kind afterwards.
TEST(JsonBackend, TheFactoryReadsFromItsGivenLocationAndRefusesToSave)
{
    const RCPtr<LControlFactory> factory = LControlFactory::Create(Wide("Tidewell"));
    EXPECT_TRUE(factory->GetSkinFolder().IsEmpty());
    ASSERT_EQ(S_OK, factory->LoadApplicationDescriptor(Wide("::"), 9));
    EXPECT_EQ(SkinStorageJson, factory->GetStorageKind());
    ASSERT_TRUE(factory->GetApplicationDescriptor());
    EXPECT_EQ(Wide("Embedded Fixture"), factory->GetApplicationDescriptor()->mName);
    EXPECT_EQ(Wide("::"), factory->GetJsonBackend().GetLocation());
    EXPECT_EQ(E_FAIL, factory->SaveApplicationDescriptor(factory->GetApplicationDescriptor()));
}

TEST(JsonBackend, AFailedLoadEmptiesTheCacheAndKeepsItsReason)
{
    TempFolder folder;
    JsonSkinStorageBackend backend;
    backend.SetLocation(folder.WidePath());
    RCPtr<LApplicationDescriptor> descriptor;

    folder.Write("AppSkins/Application.dsc", MinimalDescription().dump());
    ASSERT_EQ(S_OK, backend.LoadApplicationDescriptor(descriptor, Wide("Application.dsc")));
    // The two skins of the minimal description, Framework.Panel:Main and Framework.Button:Small.
    EXPECT_EQ(2u, backend.GetControlSkinCache().size());

    Json broken = MinimalDescription();
    // Valid JSON with a reference to nothing, so the load fails while names are resolved and not
    // while the text is parsed.
    broken["looks"][0]["nonClientList"] = "Missing";
    folder.Write("AppSkins/Application.dsc", broken.dump());
    // A second reference to the first descriptor. It shows below that a failed load leaves the
    // caller's pointer alone, and it keeps the object alive, so its address cannot be reused by
    // the descriptor of the later load.
    const RCPtr<LApplicationDescriptor> before = descriptor;
    testing::internal::CaptureStderr();
    EXPECT_EQ(E_FAIL, backend.LoadApplicationDescriptor(descriptor, Wide("Application.dsc")));
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(before.Get(), descriptor.Get());
    EXPECT_TRUE(backend.GetControlSkinCache().empty());
    const JsonLoadError& error = backend.GetLastLoadError();
    EXPECT_EQ(folder.Path("AppSkins/Application.dsc"), error.file);
    // The position is a path into the document: the key "looks", element 0, then the key whose
    // value could not be resolved.
    EXPECT_EQ("/looks/0/nonClientList", error.position);
    EXPECT_EQ("non-client list not found", error.message);
    // Why is its caller's to tell, once: the back end writes nothing.
    EXPECT_EQ(std::string::npos, logged.find("non-client list not found")) << logged;

    // A syntax error this time: the array is closed by a brace on the second line. The reason then
    // gives a line and column, and it too goes into the error and not to stderr.
    folder.Write("AppSkins/Application.dsc", "{\n  \"skins\": [}\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(E_FAIL, backend.LoadApplicationDescriptor(descriptor, Wide("Application.dsc")));
    EXPECT_EQ(std::string::npos, testing::internal::GetCapturedStderr().find("line 2, column"));
    EXPECT_NE(std::string::npos, backend.GetLastLoadError().ToString().find("line 2, column"))
        << backend.GetLastLoadError().ToString();

    folder.Write("AppSkins/Application.dsc", MinimalDescription().dump());
    ASSERT_EQ(S_OK, backend.LoadApplicationDescriptor(descriptor, Wide("Application.dsc")));
    // A later good load builds a new descriptor, fills the cache again and clears the error left
    // by the failures.
    EXPECT_NE(before.Get(), descriptor.Get());
    EXPECT_EQ(2u, backend.GetControlSkinCache().size());
    EXPECT_TRUE(backend.GetLastLoadError().IsEmpty());

    // A location without a description.
    backend.SetLocation(Wide(folder.Path("nothing")));
    // Captured only to keep the test output quiet. The capture must still be ended, since
    // GoogleTest allows one stderr capture at a time.
    testing::internal::CaptureStderr();
    EXPECT_EQ(E_FAIL, backend.LoadApplicationDescriptor(descriptor, Wide("Application.dsc")));
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(backend.GetLastLoadError().IsEmpty());
    EXPECT_TRUE(backend.GetControlSkinCache().empty());
}

} // namespace
