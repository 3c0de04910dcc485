/*
 * Checks how JsonDescriptionContext gathers named skin items into maps keyed by name, and what it
 * does with repeats. A shared fixture builds a small graph in which looks refer to parts and a
 * list, the list docks further parts, and one part uses a colorizer. The tests feed looks or whole
 * controls into a fresh context, then inspect its public maps. Pointer comparisons show which of
 * two equally named objects was kept, which a size check alone could not.
 */
#include "KWFramework/ControlBase/LColorizer.h"
#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LDockedPart.h"
#include "KWFramework/ControlBase/LLookDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptorBase.h"
#include "KWFramework/ControlBase/LLookTextDescriptor.h"
#include "KWFramework/ControlBase/LNonClientList.h"
#include "KWFramework/ControlBase/LSkinDescriptor.h"
#include "KWFramework/ControlBase/LVisualPartDescriptor.h"
#include "KWFramework/ControlBase/SkinStorage/JsonDescriptionContext.h"

#include "SkinStorageTestSupport.h"

#include <gtest/gtest.h>

using namespace KW;
using namespace SkinStorageTest;

namespace {

// Named items: a colorized part, an image part, a list docking both, and
// looks over them.
class ContextItems : public ::testing::Test {
protected:
    // Built from the leaves up, since each factory takes the finished items it refers to.
    // GoogleTest constructs a new fixture for each test, so no test sees another's objects.
    ContextItems()
    {
        colorizer = MakeNamedColorizer(Wide("ctxRed"), ColorRGBA(1, 0, 0, 1));
        colorPart = MakeNamedPartFromColorizer(Wide("ctxFill"), colorizer, 4, 4, 0, 1.0f, ImageSource());
        ImageSource image;
        image.fileName = Wide("ctx.png");
        image.width = 2;
        image.height = 2;
        imagePart = MakeNamedPartFromImage(Wide("ctxImage"), image, 0, RCPtr<LColorizer>(), 1.0f, ImageSource());
        clientPart = MakeNamedPartFromImage(Wide("ctxClient"), image, 1, RCPtr<LColorizer>(), 1.0f, ImageSource());
        DockedPartLayout top;
        top.sideMask = kDockTop;
        DockedPartLayout bottom;
        bottom.sideMask = kDockBottom;
        ConstRCPtrArray<LDockedPart> docked;
        docked.Add(ConstRCPtr<LDockedPart>(MakeDockedPart(colorPart, top)));
        docked.Add(ConstRCPtr<LDockedPart>(MakeDockedPart(imagePart, bottom)));
        list = MakeNamedNonClientList(Wide("ctxFrame"), docked);
        DockedPartLayout all;
        all.sideMask = 15;
        look = MakeNamedLookDescriptorBase(Wide("ctxLook"), MakeDockedPart(clientPart, all), list,
                                           RCPtr<LLookTextDescriptor>());
        // Shares clientPart with look and has no list. Collecting from both looks therefore meets
        // one part twice and a null list once.
        otherLook = MakeNamedLookDescriptorBase(Wide("ctxOther"), MakeDockedPart(clientPart, all),
                                                RCPtr<LNonClientList>(), RCPtr<LLookTextDescriptor>());
    }

    RCPtr<LColorizer> colorizer;
    RCPtr<LVisualPartDescriptor> colorPart;
    RCPtr<LVisualPartDescriptor> imagePart;
    RCPtr<LVisualPartDescriptor> clientPart;
    RCPtr<LNonClientList> list;
    RCPtr<LLookDescriptorBase> look;
    RCPtr<LLookDescriptorBase> otherLook;
};

// Two distinct look objects over the same base, plus a null, are added twice: six array entries
// must leave one map entry, holding the first object.
TEST_F(ContextItems, AddLooksKeepsTheFirstEntryOfAName)
{
    JsonDescriptionContext context(u"::");
    LRCPtrArray<LLookDescriptor> looks;
    const RCPtr<LLookDescriptor> first = LLookDescriptor::Create(look);
    looks.Add(first);
    looks.Add(RCPtr<LLookDescriptor>());
    looks.Add(LLookDescriptor::Create(look));
    context.AddLooks(looks);
    context.AddLooks(looks);
    ASSERT_EQ(1u, context.lookMap.size());
    EXPECT_EQ(first.Get(), context.lookMap.at(Wide("ctxLook")).Get());
    EXPECT_EQ(u"::", context.location);
}

// The colorizer is the deepest item: look, list, docked part, colorizer. Finding it shows that
// collection follows the whole chain and not just a look's direct members.
TEST_F(ContextItems, CollectReferencedItemsReachesEveryPartListAndColorizer)
{
    JsonDescriptionContext context(u"");
    LRCPtrArray<LLookDescriptor> looks;
    looks.Add(LLookDescriptor::Create(look));
    looks.Add(LLookDescriptor::Create(otherLook));
    context.AddLooks(looks);
    context.CollectReferencedItems();
    EXPECT_EQ(2u, context.lookMap.size());
    EXPECT_EQ(1u, context.nonClientListMap.size());
    // The expected names are in sorted order, so this relies on partMap iterating by name. The
    // parentheses around the vector keep the macro from splitting its arguments at the commas in
    // the braces.
    EXPECT_EQ((std::vector<std::string>{"ctxClient", "ctxFill", "ctxImage"}), [&] {
        std::vector<std::string> names;
        for (const auto& [name, part] : context.partMap)
            names.push_back(Narrow(name));
        return names;
    }());
    // Must be fatal on failure, because the next line dereferences begin().
    ASSERT_EQ(1u, context.colorizerMap.size());
    EXPECT_EQ(colorizer.Get(), context.colorizerMap.begin()->second.Get());

    context.ClearNameMaps();
    EXPECT_TRUE(context.lookMap.empty() && context.partMap.empty() && context.nonClientListMap.empty() &&
                context.colorizerMap.empty());
}

TEST_F(ContextItems, AddControlDescriptorEntersEachSkinKeyOnce)
{
    JsonDescriptionContext context(u"");
    // Skin name and class stay fixed, so only the look and the optional suffix vary between the
    // controls.
    const auto makeSkin = [&](const RCPtr<LLookDescriptorBase>& base, const char* suffix) {
        RCPtr<LSkinDescriptor> skin(new LSkinDescriptor(Wide("ctxSkin"), Wide("Framework.Button"),
                                                        RCPtr<LControlIdentifier>()));
        RCPtr<LookDescriptorList> looks(new LookDescriptorList());
        looks->Add(LLookDescriptor::Create(base));
        skin->SetLooks(looks);
        if (suffix != nullptr)
            skin->GetSuffixes().Add(Wide(suffix));
        return skin;
    };
    const auto makeControl = [&](const RCPtr<LSkinDescriptor>& skin) {
        RCPtr<LControlDescriptor> control(
            new LControlDescriptor(Wide("Framework.Button"), Wide("b"), WideString(), WideString()));
        control->SetSkin(skin);
        return control;
    };
    const RCPtr<LControlDescriptor> first = makeControl(makeSkin(look, nullptr));
    EXPECT_TRUE(context.AddControlDescriptor(first));
    // Same skin key as the first control but another look: the call returns false, and the checks
    // below confirm that the rejected control's look was not entered either.
    EXPECT_FALSE(context.AddControlDescriptor(makeControl(makeSkin(otherLook, nullptr))));
    EXPECT_EQ(1u, context.lookMap.count(Wide("ctxLook")));
    EXPECT_EQ(0u, context.lookMap.count(Wide("ctxOther")));
    // The suffix alone makes a new key, so the look refused above is now accepted with its control
    // and controlMap grows to two.
    EXPECT_TRUE(context.AddControlDescriptor(makeControl(makeSkin(otherLook, "Large"))));
    EXPECT_EQ(2u, context.controlMap.size());
    // Expects the key without a suffix to come first in the map's order.
    EXPECT_EQ(first.Get(), context.controlMap.begin()->second.Get());
}

} // namespace
