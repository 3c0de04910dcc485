/*
 * Keeps one shared object for each pairing of a part descriptor and a docking layout, and turns
 * such a pairing into a rectangle. MakeDockedPart() searches the sorted registry and inserts a new
 * entry only when it finds no equal one; ReleaseInternalReferences() takes the entry out again.
 * The search needs IsBefore() for the order and IsEqual() for identity. GetPlacement() solves the
 * two axes independently through PlaceAxis().
 */
#include "KWFramework/ControlBase/LDockedPart.h"

#include "KWFramework/ControlBase/SkinRegistry.h"

#include <cmath>
#include <limits>

namespace KW {

namespace {

using DockedPartRegistry = SkinRegistry<LDockedPart>;

// Products outside the 32-bit range are clamped first, since casting them would be undefined. The
// negated test also catches NaN, which becomes the minimum. At scale 1.5, 5 gives 7 and -5 gives
// -7.
std::int32_t Scaled(std::int32_t value, float scale)
{
    const double product = std::trunc(static_cast<double>(value) * static_cast<double>(scale));
    if (!(product > std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (product > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(product);
}

// One axis of the placement: near and far offsets already scaled and made
// absolute, the part's scaled extent and the rectangle's extent. The result
// is (start, end).
void PlaceAxis(bool nearSet, bool farSet, std::int64_t nearEdge, std::int64_t farEdge, std::int64_t extent,
               std::int64_t size, std::int64_t& start, std::int64_t& end)
{
    // With no docked edge the part is centred: size 200 and extent 30 give 85 to 115.
    if (!nearSet && !farSet) {
        start = (size - extent) / 2;
        end = start + extent;
        return;
    }
    // With both edges docked the extent is ignored and the part stretches between them. With the
    // far edge alone, a far edge of 185 and an extent of 30 give 155 to 185.
    start = nearSet ? nearEdge : (farSet ? farEdge : size) - extent;
    end = farSet ? farEdge : start + extent;
}

std::int32_t Narrow(std::int64_t value)
{
    return static_cast<std::int32_t>(value);
}

} // namespace

LDockedPart::LDockedPart(const RCPtr<LVisualPartDescriptor>& part, const DockedPartLayout& layout)
    : mPart(part), mLayout(layout)
{
}

LDockedPart::~LDockedPart() = default;

bool LDockedPart::IsEqual(const LDockedPart* other) const
{
    return other != nullptr && mPart.Get() == other->mPart.Get() && mLayout == other->mLayout;
}

bool LDockedPart::IsBefore(const LDockedPart* a, const LDockedPart* b)
{
    // Null pointers sort first, and null is not before null, as a strict order needs.
    if (b == nullptr)
        return false;
    if (a == nullptr)
        return true;
    const LVisualPartDescriptor* partA = a->mPart.Get();
    const LVisualPartDescriptor* partB = b->mPart.Get();
    // Docked parts of one part (the common case in a list) differ only in
    // their layout.
    if (partA == nullptr || partB == nullptr) {
        if (partA != partB)
            return partA == nullptr;
    } else if (partA != partB) {
        // Distinct descriptors that sort alike and have the same description are ordered by
        // layout. Such docked parts can tie here and still fail IsEqual(), which compares
        // descriptor pointers.
        if (LVisualPartDescriptor::IsBefore(partA, partB))
            return true;
        if (LVisualPartDescriptor::IsBefore(partB, partA) || !partA->IsSameDescription(partB))
            return false;
    }
    return DockedPartLayout::IsBefore(a->mLayout, b->mLayout);
}

RectT<std::int32_t> LDockedPart::GetPlacement(std::int32_t width, std::int32_t height, float scale) const
{
    const std::int32_t mask = mLayout.sideMask;
    const std::int32_t partWidth = mLayout.hasWidth ? mLayout.width : (mPart ? mPart->GetWidth() : 0);
    const std::int32_t partHeight = mLayout.hasHeight ? mLayout.height : (mPart ? mPart->GetHeight() : 0);
    std::int64_t x0 = 0;
    std::int64_t x1 = 0;
    std::int64_t y0 = 0;
    std::int64_t y1 = 0;
    // Right and bottom offsets count from the far edge, so negative ones lie inside: width 200,
    // right -10 and scale 1.5 give 185. The sum is formed in 64 bits because it can exceed 32.
    PlaceAxis((mask & kDockLeft) != 0, (mask & kDockRight) != 0, Scaled(mLayout.left, scale),
              std::int64_t{width} + Scaled(mLayout.right, scale), Scaled(partWidth, scale), width, x0, x1);
    PlaceAxis((mask & kDockTop) != 0, (mask & kDockBottom) != 0, Scaled(mLayout.top, scale),
              std::int64_t{height} + Scaled(mLayout.bottom, scale), Scaled(partHeight, scale), height, y0, y1);
    return RectT<std::int32_t>{Narrow(x0), Narrow(y0), Narrow(x1 - x0), Narrow(y1 - y0)};
}

WideString LDockedPart::ToString() const
{
    WideString text = mLayout.ToString();
    text.Append(WideString(u":"));
    if (mPart)
        text.Append(mPart->GetName());
    return text;
}

KWRESULT LDockedPart::ReleaseInternalReferences()
{
    // The registry entry goes first, so that a later search cannot find an object that is already
    // letting go of its references.
    DockedPartRegistry::Instance().Remove(this);
    return LRefCountedObject::ReleaseInternalReferences();
}

std::uint32_t LDockedPart::GetRegisteredCount()
{
    return DockedPartRegistry::Instance().GetCount();
}

RCPtr<LDockedPart> MakeDockedPart(const RCPtr<LVisualPartDescriptor>& part, const DockedPartLayout& layout)
{
    DockedPartRegistry& registry = DockedPartRegistry::Instance();
    RCPtr<LDockedPart> docked(new LDockedPart(part, layout));
    // An equal docked part sorts where the entries before the new one end;
    // both places are found by bisection, and their neighbours compared.
    const std::uint32_t first = registry.UpperBound(
        [&docked](const LDockedPart* entry) { return LDockedPart::IsBefore(entry, docked.Get()); });
    const std::uint32_t position = registry.UpperBound([&docked](const LDockedPart* entry) {
        return LDockedPart::IsBefore(entry, docked.Get()) || entry->IsEqual(docked.Get());
    });
    // At position 0, position - 1 wraps to the largest unsigned value, which the count test
    // rejects. On a match the registered object is returned and the new one is dropped with its
    // handle.
    for (const std::uint32_t index : {first, position - 1, position}) {
        if (index < registry.GetCount() && registry.GetAt(index)->IsEqual(docked.Get()))
            return RCPtr<LDockedPart>(registry.GetAt(index));
    }
    registry.Insert(position, docked.Get());
    return docked;
}

} // namespace KW
