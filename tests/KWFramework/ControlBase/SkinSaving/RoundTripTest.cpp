#include "SkinSavingTestSupport.h"

#include <cstdlib>

using namespace KW;
using namespace SkinSavingTest;

namespace {

class RoundTrip : public SkinRootFixture {};

TEST_F(RoundTrip, ASavedDescriptionLoadsAndSavesToTheSameFiles)
{
    const std::string fixture =
        ReadText(std::string(KW_SOURCE_DIR) + "/tests/KWFramework/ControlBase/SkinStorage/fixtures/Application.dsc");
    for (const std::string& source : {fixture, MinimalDescription().dump()}) {
        mFolder.Write("AppSkins/Application.dsc", source);
        KWRESULT loaded = E_FAIL;
        ASSERT_GE(LoadAndSave(&loaded), 0);
        ASSERT_GE(loaded, 0);
        const auto first = Tree();
        ASSERT_GE(LoadAndSave(), 0);
        EXPECT_EQ(first, Tree());
    }
}

} // namespace
