/*
 * Checks the parameter records that carry input data: their text forms, their fields and the pools
 * they are allocated from. Create returns a counted pointer, and when the last one goes the
 * record's block returns to the pool of its class for the next Create. The pools are static and
 * outlive each test, so counts taken from them depend on what ran before.
 */
#include "KWFramework/Application/LKeyParam.h"
#include "KWFramework/Application/LMenuActivationParam.h"
#include "KWFramework/Application/LMouseButtonParam.h"
#include "KWFramework/Application/LMouseWheelParam.h"
#include "KWFramework/Application/LValueParam.h"
#include "Support/TextSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace KW;

using TestSupport::Utf8;

TEST(InputParams, TextForms)
{
    EXPECT_EQ(Utf8(LPointParam::Create(10, 20)->ToString()), "point(10, 20)");
    // The text gives the modifiers as eight hex digits and leaves the last argument out.
    EXPECT_EQ(Utf8(LPointWithModifiersParam::Create(10, 20, 9, 0)->ToString()),
              "point(10, 20)  modifiers: 0x00000009");
    EXPECT_EQ(Utf8(LMouseButtonParam::Create(1, -3, 4, 0x40, 0, 1, 0)->ToString()),
              "point(-3, 4)  modifiers: 0x00000040");
    // Direction 0 is down; the other values tried, 1 to 3, all read as up.
    const char* directions[] = {"down", "up", "up", "up"};
    for (std::int32_t direction = 0; direction < 4; ++direction)
        EXPECT_EQ(Utf8(LMouseWheelParam::Create(1, 2, 0, direction)->ToString()),
                  std::string("point(1, 2)  modifiers: 0x00000000  direction: ") + directions[direction]);
    // The value is printed with six decimals, and the 50 does not appear.
    EXPECT_EQ(Utf8(LValueParam::Create(0.25, 50)->ToString()), "ValueParam = 0.250000");
    EXPECT_EQ(Utf8(LKeyParam::Create(KeyCode::FromString(u"alt+vkey_f4"), true)->ToString()), "Alt+VKEY_F4");
}

TEST(InputParams, MenuActivationHoldsItsMenu)
{
    const RCPtr<LMenuActivationParam> none = LMenuActivationParam::Create(nullptr, -1);
    EXPECT_FALSE(none->mMenuRCPtr);
    EXPECT_EQ(none->mItemIndex, -1);
    // Holds as long as no test keeps two of these records alive at once, since the pool is shared.
    EXPECT_EQ(LMenuActivationParam::Pool::GetAllocator().GetBlockCount(), 1u);
}

TEST(InputParams, ReleaseRecordKeepsTheButtonsStillHeld)
{
    // The left button released while the right one is still down.
    const RCPtr<LMouseButtonParam> release = LMouseButtonParam::Create(1, 5, 6, 0, 0, 4, 0);
    // The button that changed and the buttons still held are separate fields, here 1 and 4.
    EXPECT_EQ(release->mButton, 1);
    EXPECT_EQ(release->mButtonState, 4);
    // Create takes no pointer index for the wheel, so the field must be 0 by itself.
    EXPECT_EQ(LMouseWheelParam::Create(0, 0, 0, 2)->mPointerIndex, 0);
    const RCPtr<LKeyParam> key = LKeyParam::Create(KeyCode::FromCharacter(u'a', 0), false);
    EXPECT_FALSE(key->mPrimary);
    EXPECT_EQ(key->mKeyCode.mKey, u'a');
}

TEST(InputParams, ReleasedRecordsBlocksAreReused)
{
    auto& pool = LMouseButtonParam::Pool::GetAllocator();
    std::vector<RCPtr<LMouseButtonParam>> records;
    // All 33 are alive together, so none can reuse another's block. Earlier tests may have left
    // more blocks behind, hence the lower bound and the remembered count.
    for (int i = 0; i < 33; ++i)
        records.push_back(LMouseButtonParam::Create(1, i, i, 0, 0, 1, 0));
    const uint32_t blocks = pool.GetBlockCount();
    EXPECT_GE(blocks, 33u);
    records.clear();
    // Holds only if no other button record is alive at this point.
    EXPECT_EQ(pool.GetFreeCount(), blocks);
    for (int i = 0; i < 33; ++i)
        records.push_back(LMouseButtonParam::Create(4, i, i, 0, 0, 0, 0));
    EXPECT_EQ(pool.GetBlockCount(), blocks) << "no new block for the second 33";
    EXPECT_EQ(pool.GetFreeCount(), blocks - 33);
    // The classes have separate pools.
    const uint32_t pointBlocks = LPointWithModifiersParam::Pool::GetAllocator().GetBlockCount();
    records.clear();
    EXPECT_EQ(LPointWithModifiersParam::Pool::GetAllocator().GetBlockCount(), pointBlocks);
}

} // namespace
