#pragma once

#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace KW {

// What a position or size is measured against. The texts are those of the
// application description's "reference" keys.
enum PositionKind : std::int32_t {
    PositionParent = 0, // "parent": the parent's outer rectangle
    PositionClient = 1, // "client": the parent's client area
    PositionSibling = 2, // any other text: the sibling of that name
};

enum SizeKind : std::int32_t {
    SizeParent = 0, // "parent"
    SizeClient = 1, // "client"
    SizeSelf = 2, // "self": a fixed size
    SizeSibling = 3, // a sibling's name, or "~POS~" and the name
    SizeSiblingWidth = 4, // "~WID~" and the name
    SizeSiblingHeight = 5, // "~HGT~" and the name
};

// The position along one axis. Offsets: relative ones are fractions,
// absolute ones unscaled pixels.
struct PositionSpec {
    float anchor = 0.0f;
    std::int32_t kind = PositionClient;
    WideString name;
    float relOffset = 0.0f;
    double absOffset = 0.0;
    bool docked = false;

    bool operator==(const PositionSpec& other) const = default;
};

struct SizeSpec {
    std::int32_t kind = SizeSelf;
    WideString name;
    float relOffset = 0.0f;
    double absOffset = 0.0;

    bool operator==(const SizeSpec& other) const = default;
};

// A minimum or maximum size. A named limit refers to the extent of the
// children: all of them for "Children", else the one child of that name.
struct SizeLimitSpec {
    bool named = false;
    WideString name;
    float relOffset = 0.0f;
    double absOffset = 0.0;

    bool operator==(const SizeLimitSpec& other) const = default;
};

// A control's placement record: per axis a position, a size and the size
// limits, and the flags. A new record places the control at its parent's
// client origin with the fixed size 16 x 40, shown, enabled, clipped and
// scaled.
class LLayoutDescriptor : public virtual LRefCountedObject {
public:
    struct Axis {
        PositionSpec position;
        SizeSpec size;
        SizeLimitSpec minSize;
        SizeLimitSpec maxSize;

        bool operator==(const Axis& other) const = default;
    };

    LLayoutDescriptor();
    ~LLayoutDescriptor() override = default;

    // A new record with every field copied.
    RCPtr<LLayoutDescriptor> Clone() const;

    bool operator==(const LLayoutDescriptor& other) const;

    std::int32_t lOrder = 0;
    std::int32_t tabStop = 0;
    std::int32_t zOrder = 0;
    bool clip = true;
    bool visible = true;
    bool enabled = true;
    bool scaled = true;
    Axis x;
    Axis y;
};

// Which field a reference text belongs to.
enum class LayoutReferenceRole { Position, Size, SizeLimit };

// The kind and name that a reference text of the description stands for:
// - position: "parent" 0, "client" 1, any other text a sibling (2) of that
//   name;
// - size: "parent" 0, "client" 1, "self" 2, "~WID~" and a name 4, "~HGT~" and
//   a name 5, "~POS~" and a name or any other text a sibling (3);
// - size limit: "self" is not named (0); any other text is named (1), with
//   "children" stored as "Children".
struct LayoutReference {
    std::int32_t kind;
    WideString name;
};

LayoutReference ParseLayoutReference(LayoutReferenceRole role, const WideString& text);

} // namespace KW
