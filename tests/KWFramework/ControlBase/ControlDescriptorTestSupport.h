/*
 * Builds small control descriptors, skins, string tables and looks for tests, installs a control
 * factory as the current one, and counts registered objects. The builders hand back
 * reference-counted pointers, so what a test makes lives as long as something still holds it. A
 * typical test takes a RegistryCounts, builds its objects inside a block, lets them go, then
 * compares with a second RegistryCounts. The current factory is shared state outside these
 * helpers, and CurrentFactoryScope sets and clears it.
 */
#pragma once

#include "KWFramework/ControlBase/LAppSkin.h"
#include "KWFramework/ControlBase/LApplicationDescriptor.h"
#include "KWFramework/ControlBase/LColorizer.h"
#include "KWFramework/ControlBase/LControlDescriptor.h"
#include "KWFramework/ControlBase/LControlFactory.h"
#include "KWFramework/ControlBase/LDockedPart.h"
#include "KWFramework/ControlBase/LFontDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptor.h"
#include "KWFramework/ControlBase/LLookDescriptorBase.h"
#include "KWFramework/ControlBase/LNonClientList.h"
#include "KWFramework/ControlBase/LVisualPartDescriptor.h"
#include "Support/TextSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ControlDescriptorTestSupport {

using namespace KW;

using TestSupport::Utf8;

inline WideString W(const char16_t* text)
{
    return WideString(text);
}

// A descriptor with a layout of that lOrder (none when withLayout is false).
inline RCPtr<LControlDescriptor> MakeDescriptor(const char16_t* className, const char16_t* name,
                                                const char16_t* ownerClass, const char16_t* ownerSkin,
                                                std::int32_t lOrder = 0, bool withLayout = true)
{
    // When withLayout is false, lOrder is ignored and SetLayoutDescriptor is not called.
    RCPtr<LControlDescriptor> descriptor(new LControlDescriptor(W(className), W(name), W(ownerClass), W(ownerSkin)));
    if (withLayout) {
        RCPtr<LLayoutDescriptor> layout(new LLayoutDescriptor());
        // The order is set before the layout is handed over, so the descriptor never receives a
        // layout with an unset order.
        layout->lOrder = lOrder;
        descriptor->SetLayoutDescriptor(layout);
    }
    return descriptor;
}

// Gives the descriptor a fresh skin descriptor of its class and that skin
// name.
inline RCPtr<LSkinDescriptor> GiveSkin(const RCPtr<LControlDescriptor>& descriptor, const char16_t* skinName)
{
    // The class name is read from the descriptor itself, so the two cannot disagree.
    RCPtr<LSkinDescriptor> skin(new LSkinDescriptor(W(skinName), descriptor->GetClassName(), nullptr));
    descriptor->SetSkin(skin);
    // Returns what the descriptor reports after SetSkin rather than the local pointer, so tests
    // work with the skin as the descriptor exposes it.
    return descriptor->GetSkin();
}

// Takes pairs of id and text. Each text is stored under the same key, 9, so a lookup in a test has
// to use that key.
inline RCPtr<LStringTable> MakeTable(std::initializer_list<std::pair<const char16_t*, const char16_t*>> texts)
{
    StringTableMap entries;
    for (const auto& [id, text] : texts)
        entries.emplace(W(id), StringTableEntry(WideString(), {{9, W(text)}}));
    return MakeStringTable(entries);
}

// A look over a solid-colour client part docked on all sides, with a
// one-part border list when bordered.
inline RCPtr<LLookDescriptorBase> MakeLook(float red, bool bordered = false)
{
    RCPtr<LColorizer> colorizer = MakeColorizer(ColorRGBA(red, 0.0f, 0.0f, 1.0f));
    RCPtr<LVisualPartDescriptor> part = MakePartFromColorizer(colorizer, 4, 4, 0, 1.0f, ImageSource());
    DockedPartLayout layout;
    layout.sideMask = 15;
    // Stays null unless bordered is true, and is passed on that way.
    RCPtr<LNonClientList> border;
    if (bordered) {
        DockedPartLayout top;
        // 7 is the client part's 15 without the bit of value 8; the height is given explicitly
        // instead, as 1.
        top.sideMask = 7;
        top.hasHeight = true;
        top.height = 1;
        RCPtrArray<LDockedPart> parts;
        // The border puts red in the blue channel: with red 0.5 the client part is (0.5, 0, 0, 1)
        // and the border (0, 0, 0.5, 1), so a test can tell them apart unless red is 0.
        parts.Add(MakeDockedPart(MakePartFromColorizer(MakeColorizer(ColorRGBA(0.0f, 0.0f, red, 1.0f)), 1, 1, 1,
                                                       1.0f, ImageSource()),
                                 top));
        border = MakeNonClientList(parts);
    }
    return MakeLookDescriptorBase(MakeDockedPart(part, layout), border, nullptr);
}

inline RCPtr<LDockedPart> MakeOverridePart(float green)
{
    RCPtr<LColorizer> colorizer = MakeColorizer(ColorRGBA(0.0f, green, 0.0f, 1.0f));
    RCPtr<LVisualPartDescriptor> part = MakePartFromColorizer(colorizer, 2, 2, 1, 1.0f, ImageSource());
    DockedPartLayout layout;
    // 5 sets the bits of value 1 and 4, which makes this layout differ from both layouts in
    // MakeLook.
    layout.sideMask = 5;
    return MakeDockedPart(part, layout);
}

// Sets a factory holding the description as the current one for the scope.
class CurrentFactoryScope {
public:
    explicit CurrentFactoryScope(const RCPtr<LApplicationDescriptor>& description)
        : mFactory(LControlFactory::Create(W(u"TestApp")))
    {
        // The description and skin index 0 are set before the factory becomes current, so code
        // that asks for the current factory finds it already set up.
        mFactory->SetApplicationDescriptor(description);
        mFactory->SetCurrentSkinIndex(0);
        SetCurrentControlFactory(mFactory);
    }
    // Clears the current factory instead of restoring an earlier one, so scopes must not be
    // nested: after an inner scope ends, the outer one has no current factory. The member is
    // released after this body has run.
    ~CurrentFactoryScope() { SetCurrentControlFactory(nullptr); }
    CurrentFactoryScope(const CurrentFactoryScope&) = delete;
    CurrentFactoryScope& operator=(const CurrentFactoryScope&) = delete;

    // The reference is to the member, so copy the pointer if it must outlive the scope.
    const RCPtr<LControlFactory>& GetFactory() const { return mFactory; }

private:
    RCPtr<LControlFactory> mFactory;
};

// The registry sizes, to see that what a test built is gone afterwards.
struct RegistryCounts {
    // The initializers run when the struct is default-constructed, so declaring a variable takes
    // the snapshot; later changes in the registries do not alter it.
    std::uint32_t controls = LControlDescriptor::GetRegisteredCount();
    std::uint32_t skins = LSkinDescriptor::GetRegisteredCount();
    std::uint32_t skinIds = LSkinIdentifier::GetRegisteredCount();
    std::uint32_t controlIds = LControlIdentifier::GetRegisteredCount();
    std::uint32_t looks = LLookDescriptorBase::GetRegisteredCount();
    std::uint32_t lists = LNonClientList::GetRegisteredCount();
    std::uint32_t docked = LDockedPart::GetRegisteredCount();
    std::uint32_t parts = LVisualPartDescriptor::GetRegisteredCount();
    std::uint32_t colorizers = LColorizer::GetRegisteredCount();

    // Compares numbers, not identities: one object destroyed and another of the same type created
    // still counts as equal.
    bool operator==(const RegistryCounts& other) const = default;
};

// GoogleTest uses this operator to print both snapshots when a comparison fails, which shows the
// registry that differs.
inline std::ostream& operator<<(std::ostream& stream, const RegistryCounts& c)
{
    return stream << "controls " << c.controls << ", skins " << c.skins << ", skin ids " << c.skinIds
                  << ", control ids " << c.controlIds << ", looks " << c.looks << ", lists " << c.lists
                  << ", docked " << c.docked << ", parts " << c.parts << ", colorizers " << c.colorizers;
}

} // namespace ControlDescriptorTestSupport
