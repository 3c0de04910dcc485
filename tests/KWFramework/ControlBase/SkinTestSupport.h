/*
 * Gives the skin-model tests short builders for colours, parts and docked layouts, a snapshot of
 * the registry sizes, and an in-memory replacement for stored skin items. A test fills the maps of
 * a FakeSkinItemSource, installs it with CurrentSkinItemSource and then runs code that loads items
 * by name. The load counter tells how often the store was asked. Taking RegistryCounts before and
 * after shows whether everything made in between was released.
 */
#pragma once

#include "KWFramework/ControlBase/ISkinItemSource.h"
#include "KWFramework/ControlBase/LColorizer.h"
#include "KWFramework/ControlBase/LDockedPart.h"
#include "KWFramework/ControlBase/LLookDescriptorBase.h"
#include "KWFramework/ControlBase/LNonClientList.h"
#include "KWFramework/ControlBase/LVisualPartDescriptor.h"
#include "Support/TextSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>

namespace KWTest {

using TestSupport::Utf8;

// Reads up to the terminating zero, so a text with an embedded zero would be cut there.
inline KW::WideString Wide(const char* utf8)
{
    KW::WideString text;
    text.AssignNarrow(utf8);
    return text;
}

// An opaque colour from its packed 0xAARRGGBB value.
inline KW::ColorRGBA Argb(std::uint32_t packed)
{
    KW::ColorRGBA color;
    color.FromARGB(packed);
    return color;
}

// The sizes of all skin-model registries, to check that what a test made is
// gone again.
struct RegistryCounts {
    // The initialisers read the registries when the object is constructed. Declaring one is
    // therefore the snapshot, and a second object made later holds the new sizes.
    std::uint32_t colorizers = KW::LColorizer::GetRegisteredCount();
    std::uint32_t parts = KW::LVisualPartDescriptor::GetRegisteredCount();
    std::uint32_t dockedParts = KW::LDockedPart::GetRegisteredCount();
    std::uint32_t lists = KW::LNonClientList::GetRegisteredCount();
    std::uint32_t looks = KW::LLookDescriptorBase::GetRegisteredCount();

    bool operator==(const RegistryCounts&) const = default;
};

// Lets a failed comparison print all five sizes, so it shows which registry differs.
inline std::ostream& operator<<(std::ostream& out, const RegistryCounts& counts)
{
    return out << "{colorizers " << counts.colorizers << ", parts " << counts.parts << ", docked parts "
               << counts.dockedParts << ", lists " << counts.lists << ", looks " << counts.looks << "}";
}

// Stored items of a skin folder, standing in for the control factory's
// storage. Loads hand out what was put in; every load is counted.
class FakeSkinItemSource : public KW::ISkinItemSource {
public:
    // An unknown name gives S_OK and a null pointer, so a missing item shows in the pointer and
    // not in the result code. The load is counted either way.
    KW::KWRESULT LoadLook(KW::RCPtr<KW::LLookDescriptorBase>& look, const KW::WideString& name) override
    {
        ++loads;
        look = Lookup(looks, name);
        return KW::S_OK;
    }
    KW::KWRESULT LoadNonClientList(KW::RCPtr<KW::LNonClientList>& list, const KW::WideString& name) override
    {
        ++loads;
        list = Lookup(lists, name);
        return KW::S_OK;
    }
    KW::KWRESULT LoadPart(KW::RCPtr<KW::LVisualPartDescriptor>& part, const KW::WideString& name) override
    {
        ++loads;
        part = Lookup(parts, name);
        return KW::S_OK;
    }
    // The name lists come in the byte order of the UTF-8 keys, since std::map sorts them, and do
    // not count as loads.
    KW::KWRESULT GetLookNames(KW::StringArray& names) override { return Names(looks, names); }
    KW::KWRESULT GetNonClientListNames(KW::StringArray& names) override { return Names(lists, names); }
    KW::KWRESULT GetPartNames(KW::StringArray& names) override { return Names(parts, names); }

    // The keys are UTF-8 names. Each entry holds a reference, so a stored item stays alive, and
    // registered, at least as long as it is in the map.
    std::map<std::string, KW::RCPtr<KW::LLookDescriptorBase>> looks;
    std::map<std::string, KW::RCPtr<KW::LNonClientList>> lists;
    std::map<std::string, KW::RCPtr<KW::LVisualPartDescriptor>> parts;
    int loads = 0;

private:
    template <class T>
    static KW::RCPtr<T> Lookup(const std::map<std::string, KW::RCPtr<T>>& items, const KW::WideString& name)
    {
        // The match is exact, including case.
        const auto found = items.find(Utf8(name));
        return found == items.end() ? KW::RCPtr<T>() : found->second;
    }
    template <class T>
    static KW::KWRESULT Names(const std::map<std::string, KW::RCPtr<T>>& items, KW::StringArray& names)
    {
        // Appends to the caller's array without clearing it first.
        for (const auto& [name, item] : items)
            names.Add(Wide(name.c_str()));
        return KW::S_OK;
    }
};

// Makes a fake store the current skin item source for the test's duration.
class CurrentSkinItemSource {
public:
    // Only the raw pointer is handed over, so the source must outlive this guard: declare the fake
    // first.
    explicit CurrentSkinItemSource(KW::ISkinItemSource* source) { KW::SetCurrentSkinItemSource(source); }
    // Leaves no source set instead of the previous one, so these guards must not be nested.
    ~CurrentSkinItemSource() { KW::SetCurrentSkinItemSource(nullptr); }
    // A copy would clear the current source at its own end while the first guard is still in
    // scope.
    CurrentSkinItemSource(const CurrentSkinItemSource&) = delete;
    CurrentSkinItemSource& operator=(const CurrentSkinItemSource&) = delete;
};

// A solid, stretched part of the given size filled with the colour.
inline KW::RCPtr<KW::LVisualPartDescriptor> SolidPart(std::uint32_t argb, std::int32_t width, std::int32_t height)
{
    return KW::MakePartFromColorizer(KW::MakeColorizer(Argb(argb)), width, height, KW::kResizeStretch, 1.0f,
                                     KW::ImageSource());
}

inline KW::DockedPartLayout Layout(std::int32_t mask, std::int32_t left = 0, std::int32_t top = 0,
                                   std::int32_t right = 0, std::int32_t bottom = 0)
{
    // Width and height stay unset here; WithWidth and WithHeight add them.
    KW::DockedPartLayout layout;
    layout.sideMask = mask;
    layout.left = left;
    layout.top = top;
    layout.right = right;
    layout.bottom = bottom;
    return layout;
}

// Takes the layout by value and returns the changed copy, so calls can be chained, as in
// WithHeight(WithWidth(layout, 7), 7). The flag goes with the number: it is what marks the width
// as given.
inline KW::DockedPartLayout WithWidth(KW::DockedPartLayout layout, std::int32_t width)
{
    layout.hasWidth = true;
    layout.width = width;
    return layout;
}

inline KW::DockedPartLayout WithHeight(KW::DockedPartLayout layout, std::int32_t height)
{
    layout.hasHeight = true;
    layout.height = height;
    return layout;
}

} // namespace KWTest
