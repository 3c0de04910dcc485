/*
 * Checks PNG decoding, the bitmap cache, views into bitmaps, raw pixel buffers, and the functions
 * that fill or tint a bitmap. Good images come from a data folder where a text file beside each
 * PNG lists its pixels, while damaged ones are built or altered in memory. Cache tests compare
 * counts with an earlier reading, since the cache is shared by the whole program. Pixels are
 * compared as 0xAARRGGBB words, and expected errors by exception type and the start of their
 * message.
 */
#include "KWFramework/ControlBase/LColorizer.h"
#include "KWFramework/Utilities/Graphics/LBitmap.h"
#include "Platform/Graphics/PngDecoder.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>
#include <zlib.h>

using namespace KW;
namespace fs = std::filesystem;

namespace {

const fs::path kPngFolder = fs::path(KW_TEST_DATA_DIR) / "png";

// Binary mode keeps the bytes unchanged on every platform. A file that cannot be opened gives an
// empty string, with no error raised here.
std::string ReadBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

WideString Wide(const std::string& text)
{
    WideString wide;
    ConvertUtf8ToWide(wide, text.c_str(), static_cast<std::int32_t>(text.size()));
    return wide;
}

struct Expected {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// Reads the width, the height and then one hexadecimal word per pixel, separated by white space,
// until the text ends. A word that is not hexadecimal makes std::stoul throw.
Expected ReadExpected(const fs::path& path)
{
    Expected expected;
    std::ifstream file(path);
    file >> expected.width >> expected.height;
    std::string word;
    while (file >> word)
        expected.pixels.push_back(static_cast<std::uint32_t>(std::stoul(word, nullptr, 16)));
    return expected;
}

// Builds one PNG chunk: a big-endian length, the kind, the data and a checksum. The length counts
// the data alone, while the checksum covers kind and data. The header chunk holds 4 + 4 + 5 = 13
// bytes, so its length is written as 00 00 00 0D.
std::string Chunk(const std::string& kind, const std::string& data)
{
    std::string out;
    const auto put32 = [&out](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<char>((v >> shift) & 0xFF));
    };
    put32(static_cast<std::uint32_t>(data.size()));
    const std::string body = kind + data;
    out += body;
    put32(static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    return out;
}

// A PNG whose header claims the size; its data is one short row.
std::string PngClaiming(std::uint32_t width, std::uint32_t height)
{
    std::string ihdr;
    for (std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            ihdr.push_back(static_cast<char>((v >> shift) & 0xFF));
    // The explicit length keeps the zero bytes; a string made from the bare literal would end at
    // the first of them.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    const unsigned char row[5] = {0, 1, 2, 3, 4};
    unsigned char packed[64];
    // Goes in as the room available and comes back as the number of bytes written, which is what
    // the IDAT chunk is cut to. 64 bytes are ample for a five-byte input.
    uLongf packedSize = sizeof(packed);
    compress(packed, &packedSize, row, sizeof(row));
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) +
           Chunk("IDAT", std::string(reinterpret_cast<char*>(packed), packedSize)) + Chunk("IEND", "");
}

// Makes an opaque bitmap whose pixels tell their own position: x is in the red byte, y in the
// green, and blue is 0x40. Pixel (5, 4) is 0xFF050440. Both coordinates must stay below 256, or
// they would spill into the next channel.
RCPtr<LBitmap> Pattern(int width, int height)
{
    RCPtr<LBitmap> bitmap = LBitmap::CreateFilledBitmap({width, height}, ColorRGBA());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            *bitmap->GetImageBuffer()->GetPixelAddress(x, y) = 0xFF000000u | (x << 16) | (y << 8) | 0x40;
    return bitmap;
}

// Requires the call to throw Kind or a type derived from it, with a message that starts with the
// kind of error, the function name and a colon. The text after that is left open. An exception of
// another type passes through and fails the test in the framework.
template <class Kind, class Call>
void ExpectError(Call call, const std::string& start, const std::string& function)
{
    try {
        call();
        ADD_FAILURE() << "no exception from " << function;
    } catch (const Kind& error) {
        const std::string message = error.what();
        EXPECT_EQ(0u, message.find(start + function + " : ")) << message;
    }
}

} // namespace

TEST(PngDecoding, EveryColourTypeAndDepthGivesItsPixelsUnpremultiplied)
{
    int checked = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(kPngFolder)) {
        if (entry.path().extension() != ".png")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        const Expected expected = ReadExpected(fs::path(entry.path()).replace_extension(".txt"));
        // The decoder is called directly on the bytes first, so a wrong pixel here points at
        // decoding and not at the cache.
        const std::string bytes = ReadBytes(entry.path());
        const Platform::DecodedImage image = Platform::DecodePng(bytes.data(), bytes.size());
        ASSERT_FALSE(image.IsNull());
        ASSERT_EQ(expected.width, image.width);
        ASSERT_EQ(expected.height, image.height);
        for (int i = 0; i < expected.width * expected.height; ++i)
            ASSERT_EQ(expected.pixels[i], image.pixels[i]) << "pixel " << i;

        // The same pixels through the bitmap cache.
        RCPtr<LBitmap> bitmap = LBitmap::GetCachedBitmap(Wide(entry.path().string()));
        ASSERT_NE(nullptr, bitmap.Get());
        EXPECT_EQ(expected.pixels.back(),
                  *bitmap->GetImageBuffer()->GetPixelAddress(expected.width - 1, expected.height - 1));
        ++checked;
    }
    // Guards against a loop that checked too little, for instance because images are missing from
    // the folder. Adding or removing a sample means changing this number.
    EXPECT_EQ(18, checked);
}

// Feeds the decoder truncated, altered and oversized input and expects a null image without
// pixels. The size cases sit around a limit of 16384 a side. 16384 × 16384 keeps both sides within
// it but asks for 268435456 pixels, a gigabyte at four bytes each.
TEST(PngDecoding, DamagedAndOversizedFilesGiveNull)
{
    const std::string good = ReadBytes(kPngFolder / "rgba8.png");
    std::string badCrc = good;
    // The signature takes 8 bytes and the chunk's length and kind another 8, so the header data
    // starts at byte 16. Byte 20 is the first byte of the height, and changing it no longer
    // matches the stored checksum.
    badCrc[20] ^= 0x01; // inside IHDR
    std::string badData = good;
    // A PNG ends with the 12-byte IEND chunk, preceded by the 4-byte checksum of the chunk before
    // it. This byte lies just ahead of that checksum, and the case that drops 16 bytes cuts the
    // checksum off as well.
    badData[good.size() - 20] ^= 0x55;
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"signature only", good.substr(0, 8)},
        {"cut in the header", good.substr(0, 20)},
        {"cut in the data", good.substr(0, good.size() - 16)},
        {"header checksum", badCrc},
        {"damaged data", badData},
        {"not a PNG", std::string("\xFF\xD8\xFF\xE0 JFIF", 10)},
        {"100000 square", PngClaiming(100000, 100000)},
        {"16385 high", PngClaiming(1, 16385)},
        {"zero wide", PngClaiming(0, 5)},
        {"within sides, too many pixels", PngClaiming(16384, 16384)},
    };
    for (const auto& [name, bytes] : cases) {
        const Platform::DecodedImage image = Platform::DecodePng(bytes.data(), bytes.size());
        EXPECT_TRUE(image.IsNull()) << name;
        EXPECT_EQ(nullptr, image.pixels.get()) << name;
    }
}

class BitmapCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test copies files to an
        // empty path.
        ASSERT_FALSE(made.Path().empty());
        folder = made.Path();
    }

    TestSupport::TempFolder made{"kw-bitmap"};
    fs::path folder;
};

TEST_F(BitmapCacheTest, ResourceNamesFoldCaseAndFilesShareTheirCanonicalPath)
{
    // All four pointers below stay alive to the end of the test, so the final count is this value
    // plus one resource and one file. The failed lookup adds nothing.
    const std::size_t before = LBitmap::GetCacheCount();
    // The program embeds png/rgb8.png as the resource RGB8_PNG.
    RCPtr<LBitmap> a = LBitmap::GetCachedBitmap(u"::Rgb8.png");
    RCPtr<LBitmap> b = LBitmap::GetCachedBitmap(u"::RGB8.png");
    ASSERT_NE(nullptr, a.Get());
    EXPECT_EQ(a.Get(), b.Get());
    EXPECT_EQ(5, a->GetSize().x);
    // The key holds the upper-case form of the name, which is why both spellings reach the same
    // entry.
    EXPECT_EQ(WideString(u"::RGB8.PNG"), a->GetKey());

    fs::copy_file(kPngFolder / "rgba8.png", folder / "Image.png");
    RCPtr<LBitmap> c = LBitmap::GetCachedBitmap(Wide((folder / "Image.png").string()));
    // The extra dot gives another spelling of the same path, which must still lead to the cached
    // bitmap.
    RCPtr<LBitmap> d = LBitmap::GetCachedBitmap(Wide((folder / "." / "Image.png").string()));
    ASSERT_NE(nullptr, c.Get());
    EXPECT_EQ(c.Get(), d.Get());
    // File names are compared exactly: another case is another file.
    EXPECT_EQ(nullptr, LBitmap::GetCachedBitmap(Wide((folder / "IMAGE.png").string())).Get());
    EXPECT_EQ(before + 2, LBitmap::GetCacheCount());
}

TEST_F(BitmapCacheTest, MissingImagesAreRetriedAndReleasedImagesReloaded)
{
    const WideString name = Wide((folder / "late.png").string());
    // The file does not exist yet. This failure must not be remembered, or the lookup after the
    // copy would give null again.
    EXPECT_EQ(nullptr, LBitmap::GetCachedBitmap(name).Get());
    const std::size_t before = LBitmap::GetCacheCount();
    fs::copy_file(kPngFolder / "grey8.png", folder / "late.png");
    {
        RCPtr<LBitmap> loaded = LBitmap::GetCachedBitmap(name);
        ASSERT_NE(nullptr, loaded.Get());
        // Dropping the bitmap's own pointer next leaves the view as the sole holder, so the entry
        // must last as long as the view and leave the cache with it.
        RCPtr<LBitmap> view = loaded->CreateSubBitmap({1, 1, 2, 2});
        loaded = nullptr;
        // The view keeps its root, and so the cache entry, alive.
        EXPECT_EQ(before + 1, LBitmap::GetCacheCount());
    }
    EXPECT_EQ(before, LBitmap::GetCacheCount());

    {
        RCPtr<LBitmap> first = LBitmap::GetCachedBitmap(u"::rgb8.png");
        ASSERT_NE(nullptr, first.Get());
        EXPECT_EQ(before + 1, LBitmap::GetCacheCount());
    }
    EXPECT_EQ(before, LBitmap::GetCacheCount());
    // Nothing holds the earlier bitmap any more, so this lookup has to load the image afresh. It
    // then stays alive and accounts for the one extra entry in the counts that follow.
    RCPtr<LBitmap> again = LBitmap::GetCachedBitmap(u"::rgb8.png");
    ASSERT_NE(nullptr, again.Get());
    EXPECT_EQ(before + 1, LBitmap::GetCacheCount());
    EXPECT_EQ(nullptr, LBitmap::GetCachedBitmap(u"::nothing.png").Get());
    // Only PNG is decoded: other bytes give null, and nothing is cached.
    fs::copy_file(kPngFolder / "rgb8.txt", folder / "text.png");
    EXPECT_EQ(nullptr, LBitmap::GetCachedBitmap(Wide((folder / "text.png").string())).Get());
    EXPECT_EQ(before + 1, LBitmap::GetCacheCount());
}

// The embedded images may be decoded ahead on another thread while the
// program starts; an image made from one is the image decoded where it is
// needed, under any spelling of its name, and after a release (the pixels
// decoded ahead are taken once) or once the rest are dropped, it is decoded
// again in place.
TEST_F(BitmapCacheTest, EmbeddedImagesDecodedAheadAreTheImagesDecodedInPlace)
{
    // Collects the pixels row by row, so that two images compare as whole vectors.
    const auto pixelsOf = [](const RCPtr<LBitmap>& image) {
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < image->GetSize().y; ++y)
            for (int x = 0; x < image->GetSize().x; ++x)
                pixels.push_back(image->GetPixel(x, y).ToARGB());
        return pixels;
    };
    // The reference pixels are taken before anything is decoded ahead. The inner block then
    // releases the image, since a live cache entry would answer the later lookups and the pixels
    // decoded ahead would go untested.
    std::vector<std::uint32_t> inPlace;
    {
        RCPtr<LBitmap> image = LBitmap::GetCachedBitmap(u"::rgb8.png");
        ASSERT_NE(nullptr, image.Get());
        inPlace = pixelsOf(image);
        ASSERT_FALSE(inPlace.empty());
    }
    for (const char16_t* name : {u"::RGB8.png", u"::rgb8.PNG"}) {
        LBitmap::DecodeEmbeddedImagesAhead();
        {
            RCPtr<LBitmap> ahead = LBitmap::GetCachedBitmap(name);
            ASSERT_NE(nullptr, ahead.Get());
            EXPECT_EQ(inPlace, pixelsOf(ahead));
        }
        // The block above has released the image made from the pixels decoded ahead, so this
        // lookup has to decode the image again.
        RCPtr<LBitmap> again = LBitmap::GetCachedBitmap(name);
        ASSERT_NE(nullptr, again.Get());
        EXPECT_EQ(inPlace, pixelsOf(again));
    }
    LBitmap::DecodeEmbeddedImagesAhead();
    // Dropped before any lookup could use them, so the next request has to do its own decoding.
    LBitmap::DropImagesDecodedAhead();
    RCPtr<LBitmap> afterDrop = LBitmap::GetCachedBitmap(u"::rgb8.png");
    ASSERT_NE(nullptr, afterDrop.Get());
    EXPECT_EQ(inPlace, pixelsOf(afterDrop));
}

TEST(BitmapViews, ViewsPastTheirImageReadTransparentOutside)
{
    RCPtr<LBitmap> root = Pattern(8, 6);
    // The view covers x 5 to 10 and y 4 to 9 of an 8 by 6 image, so just its first 3 columns and 2
    // rows hold pixels.
    RCPtr<LBitmap> view = root->CreateSubBitmap({5, 4, 6, 6});
    RCPtr<LBitmap> inner = view->CreateSubBitmap({1, 1, 3, 3});
    // A view of a view hangs directly from the root, and its origin is the sum of both offsets: 5
    // + 1 = 6 and 4 + 1 = 5.
    EXPECT_EQ(root.Get(), inner->GetParent().Get());
    EXPECT_EQ(6, inner->GetOrigin().x);
    EXPECT_EQ(5, inner->GetOrigin().y);
    // A zero width is not an empty view: the result is 6 wide, like the view it is cut from.
    RCPtr<LBitmap> whole = view->CreateSubBitmap({2, 2, 0, 5});
    EXPECT_EQ(6, whole->GetSize().x);

    EXPECT_EQ(0xFF050440u, view->GetPixel(0, 0).ToARGB());
    // Column 3 of the view is column 8 of the root, one past its last. Column -6 in the next line
    // is root column -1, so both sides are covered.
    EXPECT_EQ(0u, view->GetPixel(3, 0).ToARGB());
    EXPECT_EQ(0u, view->GetPixel(-6, 0).ToARGB());

    // The copy has the full 6 by 6 size of the view, with transparent pixels where the view
    // reaches past the root. Its pixel (2, 1) is root pixel (7, 5), the last real one.
    RCPtr<LBitmap> copy = view->GetWriteable();
    EXPECT_EQ(6, copy->GetSize().x);
    EXPECT_EQ(6, copy->GetSize().y);
    EXPECT_EQ(0xFF070540u, *copy->GetImageBuffer()->GetPixelAddress(2, 1));
    EXPECT_EQ(0u, *copy->GetImageBuffer()->GetPixelAddress(3, 1));
    EXPECT_EQ(0u, *copy->GetImageBuffer()->GetPixelAddress(0, 2));
    // The copy shares nothing with its source.
    *copy->GetImageBuffer()->GetPixelAddress(0, 0) = 0;
    EXPECT_EQ(0xFF050440u, view->GetPixel(0, 0).ToARGB());

    RCPtr<LBitmapData> data(new LBitmapData(view, LBitmapData::kLockRead, nullptr));
    EXPECT_NE(nullptr, data->GetPixelAddress(2, 1));
    EXPECT_EQ(nullptr, data->GetPixelAddress(3, 1));
    EXPECT_EQ(nullptr, data->GetPixelAddress(0, 6));
    EXPECT_EQ(nullptr, data->GetPixelAddress(-1, 0));
    // The supplied buffer is 1 by 1 while the view is 6 by 6, so the constructor must refuse it.
    ExpectError<std::domain_error>(
        [&] { LBitmapData(view, LBitmapData::kLockRead, RCPtr<LPixelBuffer<std::uint32_t>>(new LPixelBuffer<std::uint32_t>(1, 1, 0, nullptr))); },
        "Domain Error : ", "KW::LBitmapData::LBitmapData");
}

TEST(PixelBuffers, AddressesStayInsideTheMemory)
{
    LPixelBuffer<std::uint32_t> buffer(5, 3, 0, nullptr);
    // Five pixels take 20 bytes and the row is padded to 32, which is room for 8. That is why x =
    // 7 still has an address and x = 8 does not.
    EXPECT_EQ(32, buffer.GetStride());
    EXPECT_NE(nullptr, buffer.GetPixelAddress(4, 2));
    EXPECT_NE(nullptr, buffer.GetPixelAddress(7, 2)); // row padding
    EXPECT_EQ(nullptr, buffer.GetPixelAddress(8, 2));
    EXPECT_EQ(nullptr, buffer.GetPixelAddress(0, 3));
    EXPECT_EQ(nullptr, buffer.GetPixelAddress(-1, 1));
    EXPECT_EQ(nullptr, buffer.GetPixelAddress(0, -1));

    RCPtr<LBitmapData> data = LBitmapData::Create(5, 3, 0);
    EXPECT_EQ(5, data->GetWidth());
    EXPECT_EQ(3, data->GetHeight());
    EXPECT_EQ(32, data->GetStride());

    // Sizes past the limits allocate nothing; strides are 64-bit.
    LPixelBuffer<std::uint32_t> huge(1 << 29, 1, 0, nullptr);
    EXPECT_FALSE(huge.HasMemory());
    // The stride is still reported without memory: 2^29 pixels of 4 bytes make 2^31, one more than
    // a signed 32-bit number can hold.
    EXPECT_EQ((std::int64_t{1} << 31), huge.GetStride());
    EXPECT_EQ(nullptr, huge.GetPixelAddress(0, 0));
    LPixelBuffer<unsigned char> glyphs(17, 2, 0, nullptr);
    EXPECT_EQ(32, glyphs.GetStride());
}

TEST(PixelBuffers, AdoptedMemoryIsUsedInPlaceOrReleasedWhenRefused)
{
    // The buffer takes this memory over, and the test does not free it. Index 4 is pixel (1, 1),
    // since a row of three pixels takes 12 bytes.
    auto* memory = static_cast<std::uint32_t*>(std::malloc(3 * 2 * 4));
    memory[4] = 0xFF102030;
    RCPtr<LPixelBuffer<std::uint32_t>> adopted(LPixelBuffer<std::uint32_t>::Adopt(3, 2, 12, memory));
    ASSERT_TRUE(adopted->HasMemory());
    EXPECT_EQ(memory + 4, adopted->GetPixelAddress(1, 1));
    EXPECT_EQ(0xFF102030u, *adopted->GetPixelAddress(1, 1));
    EXPECT_EQ(nullptr, adopted->GetPixelAddress(0, 2));

    // Refused: the memory is released (the sanitizer run sees no leak).
    const std::vector<std::pair<int, std::int64_t>> refused = {{1 << 29, std::int64_t{1} << 31}, {3, 8}};
    for (const auto& [width, stride] : refused) {
        RCPtr<LPixelBuffer<std::uint32_t>> buffer(LPixelBuffer<std::uint32_t>::Adopt(width, 2, stride, std::malloc(64)));
        EXPECT_FALSE(buffer->HasMemory()) << width;
        EXPECT_EQ(nullptr, buffer->GetPixelAddress(0, 0)) << width;
    }
    RCPtr<LPixelBuffer<std::uint32_t>> none(LPixelBuffer<std::uint32_t>::Adopt(3, 2, 12, nullptr));
    EXPECT_FALSE(none->HasMemory());
}

TEST(BitmapMakers, SizesOutsideTheLimitsThrowAndAllocateNothing)
{
    // Covers a zero side, a negative side, a side far too long, one that is one past the limit,
    // and sides that are allowed singly but give too many pixels together.
    const std::vector<PointT<int>> sizes = {{0, 5}, {5, -1}, {1 << 29, 1}, {16385, 1}, {16384, 16384}};
    for (const PointT<int>& size : sizes) {
        ExpectError<std::runtime_error>([&] { LBitmap::CreateFilledBitmap(size, ColorRGBA(1, 0, 0, 1)); },
                                        "Runtime Error : ", "KW::LBitmap::CreateFilledBitmap");
        ExpectError<std::runtime_error>(
            [&] { LBitmap::CreateColorizedBitmap(MakeColorizer(ColorRGBA(1, 0, 0, 1)), 1.0f, size); },
            "Runtime Error : ", "KW::LBitmap::CreateColorizedBitmap");
    }
    // The size is valid here, so the missing colorizer alone causes the error.
    ExpectError<std::runtime_error>([&] { LBitmap::CreateColorizedBitmap(nullptr, 1.0f, {2, 2}); }, "Runtime Error : ",
                                    "KW::LBitmap::CreateColorizedBitmap");
}

TEST(BitmapMakers, GradientsAndTheirRefusals)
{
    const ColorRGBA red(1, 0, 0, 1);
    const ColorRGBA blue(0, 0, 1, 1);
    // Start and end are the same point, so the gradient has no length and the whole bitmap takes
    // the start colour.
    RCPtr<LBitmap> same = LBitmap::CreateGradientFilledBitmap({6, 4}, red, blue, {2, 2}, {2, 2}, false);
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(0xFFFF0000u, same->GetPixel(x, 3).ToARGB());

    // The ramp runs from x = 0 to x = 10, so pixel 9 is about nine tenths of the way to blue. The
    // loose bounds hold whether a pixel is sampled at its edge (0.9) or its centre (0.95).
    RCPtr<LBitmap> ramp = LBitmap::CreateGradientFilledBitmap({11, 2}, red, blue, {0, 0}, {10, 0}, false);
    EXPECT_GT(ramp->GetPixel(0, 0).red, 0.9f);
    EXPECT_LT(ramp->GetPixel(0, 0).blue, 0.1f);
    EXPECT_GT(ramp->GetPixel(9, 0).blue, 0.8f);
    EXPECT_LT(ramp->GetPixel(9, 0).red, 0.2f);

    ExpectError<std::domain_error>([&] { LBitmap::CreateGradientFilledBitmap({4, 4}, red, blue, {0, 0}, {4, 4}, true); },
                                   "Domain Error : ", "KW::LBitmap::CreateGradientFilledBitmap");
    RCPtr<LColorizer> radial = MakeColorizer(red, kColorizerRadialGradient, blue, 0, 0, 1, 1);
    // The message names CreateGradientFilledBitmap although the caller used another function,
    // because the refusal comes from there. ApplyColorizer below behaves the same way.
    ExpectError<std::domain_error>([&] { LBitmap::CreateColorizedBitmap(radial, 1.0f, {4, 4}); }, "Domain Error : ",
                                   "KW::LBitmap::CreateGradientFilledBitmap");
    ExpectError<std::domain_error>([&] { LBitmap::ApplyColorizer(radial, 1.0f, {4, 4}, Pattern(3, 3), nullptr); },
                                   "Domain Error : ", "KW::LBitmap::CreateGradientFilledBitmap");

    // Equal colours make a gradient colorizer solid.
    RCPtr<LColorizer> flat = MakeColorizer(red, kColorizerLinearGradient, red, 0, 0, 1, 1);
    RCPtr<LBitmap> filled = LBitmap::CreateColorizedBitmap(flat, 0.5f, {3, 3});
    // The alpha argument becomes the alpha byte, 0.5 × 255 + 0.5 = 128 or 0x80, while red stays at
    // full strength.
    EXPECT_EQ(0x80FF0000u, filled->GetPixel(2, 2).ToARGB());
    EXPECT_EQ(flat.Get(), filled->GetColorizer());
    EXPECT_EQ(flat->GetName(), filled->ToString());
}

TEST(BitmapMakers, SolidTintsAreByteExact)
{
    struct Case {
        float alpha;
        std::uint32_t before;
        std::uint32_t after;
    };
    // Colour (1, 0, 0.2); each channel v' = v (1 - a) + a c, stored as
    // int(v' × 255 + 0.5); alpha kept.
    const Case cases[] = {
        {0.0f, 0x80644020u, 0x80644020u},
        {0.5f, 0x80644020u, 0x80B2202Au},
        {1.0f, 0x80644020u, 0x80FF0033u},
        {0.5f, 0x00000000u, 0x0080001Au},
    };
    for (const Case& c : cases) {
        RCPtr<LBitmap> image = LBitmap::CreateFilledBitmap({2, 2}, ColorRGBA());
        *image->GetImageBuffer()->GetPixelAddress(1, 1) = c.before;
        RCPtr<LColorizer> colorizer = MakeColorizer(ColorRGBA(1.0f, 0.0f, 0.2f, 1.0f));
        // The size argument does not count when an image is given: the result is 2 by 2, not 9 by
        // 9. The tint goes into a new bitmap, so the source pixel must be unchanged.
        RCPtr<LBitmap> tinted = LBitmap::ApplyColorizer(colorizer, c.alpha, {9, 9}, image, nullptr);
        EXPECT_EQ(2, tinted->GetSize().x);
        EXPECT_EQ(c.after, *tinted->GetImageBuffer()->GetPixelAddress(1, 1)) << "alpha " << c.alpha;
        EXPECT_EQ(c.before, *image->GetImageBuffer()->GetPixelAddress(1, 1));
    }

    RCPtr<LColorizer> solid = MakeColorizer(ColorRGBA(0, 1, 0, 1));
    // Without an image the size argument decides, and the result is a plain fill.
    RCPtr<LBitmap> plain = LBitmap::ApplyColorizer(solid, 1.0f, {4, 3}, nullptr, nullptr);
    EXPECT_EQ(4, plain->GetSize().x);
    EXPECT_EQ(0xFF00FF00u, plain->GetPixel(3, 2).ToARGB());
    // A solid colorizer accepts an image in the fourth argument but not a further bitmap in the
    // fifth. A null colorizer is refused whichever of the two is given.
    ExpectError<std::domain_error>([&] { LBitmap::ApplyColorizer(solid, 1.0f, {2, 2}, Pattern(2, 2), Pattern(2, 2)); },
                                   "Domain Error : ", "KW::LBitmap::ApplyColorizer");
    ExpectError<std::runtime_error>([&] { LBitmap::ApplyColorizer(nullptr, 1.0f, {2, 2}, Pattern(2, 2), nullptr); },
                                    "Runtime Error : ", "KW::LBitmap::ApplyColorizer");
    ExpectError<std::runtime_error>([&] { LBitmap::ApplyColorizer(nullptr, 1.0f, {2, 2}, nullptr, Pattern(2, 2)); },
                                    "Runtime Error : ", "KW::LBitmap::ApplyColorizer");
}
