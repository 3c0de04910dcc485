/*
 * Compares, orders and prints image sources. Equality and IsBefore both begin with
 * CompareImageFileNames, so they agree on which names are one and the same. Both also stop at an
 * empty name: two sources without an image are equal and unordered, whatever their numbers.
 */
#include "KWFramework/ControlBase/ImageSource.h"

#include "KWFramework/ControlBase/SkinNames.h"

namespace KW {

namespace {

bool IsResourceName(const WideString& name)
{
    // The length is tested first, so that characters 0 and 1 exist when they are read.
    return name.GetLength() >= 2 && name.GetText()[0] == u':' && name.GetText()[1] == u':';
}

int CompareInts(std::int64_t a, std::int64_t b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

int CompareImageFileNames(const WideString& a, const WideString& b)
{
    // Two resource names share the "::" prefix, so comparing them ignoring
    // case keeps one consistent order with the exactly compared file names.
    const CaseSensitivity sensitivity =
        IsResourceName(a) && IsResourceName(b) ? CaseSensitivity::Insensitive : CaseSensitivity::Sensitive;
    return a.Compare(b, sensitivity);
}

int CompareSizes(std::int32_t widthA, std::int32_t heightA, std::int32_t widthB, std::int32_t heightB)
{
    // The products are formed in 64 bits: 65536 x 65536 would overflow 32. Sizes 2 x 6 and 3 x 4
    // both give 12, so the width decides and 2 x 6 comes first.
    if (const int order = CompareInts(std::int64_t{widthA} * heightA, std::int64_t{widthB} * heightB); order != 0)
        return order;
    if (const int order = CompareInts(widthA, widthB); order != 0)
        return order;
    // With area and width alike, heights can still differ when the width is 0, as in 0 x 5 and 0 x
    // 7.
    return CompareInts(heightA, heightB);
}

bool ImageSource::operator==(const ImageSource& other) const
{
    if (CompareImageFileNames(fileName, other.fileName) != 0)
        return false;
    if (fileName.IsEmpty())
        return true;
    return x == other.x && y == other.y && width == other.width && height == other.height;
}

bool ImageSource::IsBefore(const ImageSource& a, const ImageSource& b)
{
    if (const int order = CompareImageFileNames(a.fileName, b.fileName); order != 0)
        return order < 0;
    if (a.fileName.IsEmpty())
        return false;
    if (a.width == b.width && a.height == b.height) {
        if (a.x != b.x)
            return a.x < b.x;
        return a.y < b.y;
    }
    return CompareSizes(a.width, a.height, b.width, b.height) < 0;
}

WideString ImageSource::ToString() const
{
    WideString text = fileName;
    // x 10, y 20, width 30 and height 40 append ":20:10:60:40".
    for (const std::int64_t value : {std::int64_t{y}, std::int64_t{x}, std::int64_t{y} + height,
                                     std::int64_t{x} + width}) {
        AppendText(text, u":");
        AppendInt(text, static_cast<std::int32_t>(value));
    }
    return text;
}

} // namespace KW
