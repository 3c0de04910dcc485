/*
 * Loads images into 32-bit ARGB pixel buffers, shares named ones through a process-wide cache, and
 * makes views, copies and filled images. GetCachedBitmap turns a name into a key and returns the
 * cached image or constructs a new one, whose pixels come from a background decoding thread or are
 * decoded on the spot. A view made by CreateSubBitmap owns no pixels: it keeps an offset and
 * reaches the buffer of its root through mParent. DecodeEmbeddedImagesAhead is useful only before
 * the images are first asked for, and a load works the same without it.
 */
#include "KWFramework/Utilities/Graphics/LBitmap.h"

#include "KWFramework/ObjectBase/Throw.h"
#include "KWFramework/Utilities/Storage/FileNameText.h"
#include "KWFramework/Utilities/Storage/FileOrResource.h"
#include "KWFramework/Utilities/Storage/GlobalMemoryBlock.h"
#include "Platform/Graphics/PngDecoder.h"
#include "Platform/Graphics/Surface.h"
#include "Platform/System/EmbeddedResources.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace KW {
namespace {

// The bitmap cache: key → image. Each entry's reference is counted as an
// internal reference of its image, so it does not keep the image alive.
std::map<WideString, LBitmap*>& Cache()
{
    static std::map<WideString, LBitmap*> cache;
    return cache;
}

// A leading "::" marks an embedded resource, so "::SKIN" is one while ":SKIN" and "SKIN" are file
// names.
bool IsResourceName(const WideString& name)
{
    return name.GetLength() >= 2 && name.GetText()[0] == u':' && name.GetText()[1] == u':';
}

// A file's name is bytes (FileNameText), UTF-8 or not.
std::string ToPathBytes(const WideString& name)
{
    std::string path = FileNameText::ToNameBytes(name);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::uint32_t ToARGBWord(const ColorRGBA& colour) { return colour.ToARGB(); }

// The program's embedded images that may be decoded ahead: a window's
// skin uses a few; a program that embeds many gets the first ones only.
constexpr std::size_t kMostImagesAhead = 16;

// Embedded images being decoded ahead, by their encoded bytes; each is
// taken once. The thread is waited for at exit at the latest.
struct ImagesAhead {
    // Guards pending and the assignment of thread. The decoding thread does not take it, so
    // joining that thread while holding it cannot deadlock.
    std::mutex mutex;
    std::map<const void*, std::future<Platform::DecodedImage>> pending;
    std::thread thread;

    ~ImagesAhead()
    {
        // Destroying a std::thread that is still joinable would end the process.
        if (thread.joinable())
            thread.join();
    }
};

ImagesAhead& TheImagesAhead()
{
    static ImagesAhead images;
    return images;
}

// The pixels decoded ahead from these bytes, waiting for them; false when
// none were.
bool TakeImageDecodedAhead(const void* bytes, Platform::DecodedImage& decoded)
{
    // The lookup goes by the address of the encoded bytes, not their content, so the caller must
    // pass the very pointer the resource table holds.
    ImagesAhead& images = TheImagesAhead();
    std::future<Platform::DecodedImage> pending;
    {
        const std::lock_guard<std::mutex> lock(images.mutex);
        const auto found = images.pending.find(bytes);
        if (found == images.pending.end())
            return false;
        // Moved out under the lock but waited for after it is released, so a slow decode does not
        // block other loads. A second request for the same bytes finds nothing and decodes for
        // itself.
        pending = std::move(found->second);
        images.pending.erase(found);
    }
    try {
        // Blocks until the decoding thread delivers. A promise destroyed without a value shows up
        // as a future_error, and the caller then decodes the image itself.
        decoded = pending.get();
    } catch (const std::future_error&) {
        return false;
    }
    return !decoded.IsNull();
}

} // namespace

void LBitmap::DecodeEmbeddedImagesAhead()
{
    ImagesAhead& images = TheImagesAhead();
    const std::lock_guard<std::mutex> lock(images.mutex);
    // Results of an earlier call are still to be taken, so no second round starts until they are
    // taken or dropped.
    if (!images.pending.empty())
        return;
    // An empty map does not mean the thread has ended, as dropping the results leaves it running.
    // Assigning over a joinable std::thread would end the process.
    if (images.thread.joinable())
        images.thread.join();
    std::vector<std::pair<const Platform::EmbeddedResource*, std::promise<Platform::DecodedImage>>> work;
    for (const Platform::EmbeddedResource& resource : Platform::EmbeddedResources::GetTable()) {
        // The limit counts accepted images, not table entries, so skipped resources do not use it
        // up.
        if (work.size() == kMostImagesAhead)
            break;
        // The resources LoadModuleResource gives for images.
        if (std::string_view(resource.type) != "GDIPLUS" || resource.size == 0 || resource.size > UINT32_MAX ||
            !Platform::HasPngSignature(resource.bytes, resource.size))
            continue;
        work.emplace_back(&resource, std::promise<Platform::DecodedImage>());
        // The future stays tied to its promise when the vector grows or is moved into the thread,
        // because both refer to a separate shared state.
        images.pending.emplace(resource.bytes, work.back().second.get_future());
    }
    if (work.empty())
        return;
    try {
        images.thread = std::thread([work = std::move(work)]() mutable {
            for (auto& [resource, promise] : work) {
                Platform::DecodedImage decoded;
                try {
                    decoded = Platform::DecodePng(resource->bytes, resource->size);
                } catch (const std::bad_alloc&) {
                    // Decoded again where it is needed.
                }
                // Reached after a failed allocation too, with the default-constructed image, so a
                // load waiting on the future is released in either case.
                promise.set_value(std::move(decoded));
            }
        });
    } catch (const std::system_error&) {
        // Decoded where each is needed.
        images.pending.clear();
    }
}

void LBitmap::DropImagesDecodedAhead()
{
    ImagesAhead& images = TheImagesAhead();
    const std::lock_guard<std::mutex> lock(images.mutex);
    // Discards the futures without stopping the thread; it still fills its promises, and the
    // unclaimed pixels are freed once those promises are gone too.
    images.pending.clear();
}

WideString LBitmap::MakeCacheKey(const WideString& name)
{
    // Upper case makes "::skin" and "::SKIN" share one cache entry.
    if (IsResourceName(name))
        return name.ToUpper();
    std::error_code error;
    // Resolves links, relative parts and dots, so different spellings of one file's path give the
    // same key. If that fails, for instance because the file does not exist, the name itself is
    // the key.
    const std::filesystem::path canonical = std::filesystem::canonical(ToPathBytes(name), error);
    if (error)
        return name;
    return FileNameText::FromBytes(canonical.string());
}

std::size_t LBitmap::GetCacheCount() { return Cache().size(); }

LBitmap::LBitmap(const WideString& name, const WideString& key) : mName(name), mKey(key)
{
    Platform::DecodedImage decoded;
    const std::uint8_t* resource = nullptr;
    std::uint32_t resourceSize = 0;
    // The tests run left to right: a file name goes straight to the general path, and a resource
    // does so when it cannot be found or was not decoded ahead. Otherwise decoded is already
    // filled and no encoded bytes are copied into a block.
    if (!IsResourceName(name) ||
        Failed(LoadModuleResource(GetResourceNameFromPath(name), WideString(u"GDIPLUS"), resource, resourceSize)) ||
        !TakeImageDecodedAhead(resource, decoded)) {
        GlobalMemoryBlock block;
        if (Failed(LoadBitmapFileOrResource(name, WideString(u"GDIPLUS"), block)))
            return;
        decoded = Platform::DecodePng(block.GetData(), block.GetSize());
        // The image never depends on the encoded bytes.
        block.Release();
    }
    // Every early return leaves the object without an image, which GetCachedBitmap detects through
    // IsValidLoaded.
    if (decoded.IsNull())
        return;
    // The decoded pixels become the image's own, without a copy.
    RCPtr<LPixelBuffer<std::uint32_t>> image(LPixelBuffer<std::uint32_t>::Adopt(
        decoded.width, decoded.height, std::int64_t{decoded.width} * 4, decoded.pixels.release()));
    if (!image->HasMemory())
        return;
    mImage = image;
    mWidth = decoded.width;
    mHeight = decoded.height;
}

LBitmap::~LBitmap()
{
    mImage = nullptr;
    mColorizer = nullptr;
    mPixelData = nullptr;
}

bool LBitmap::IsValidLoaded() const
{
    // The first two tests together demand an own image and no parent, so a view does not pass.
    return (mImage != nullptr) != (mParent != nullptr) && mImage != nullptr && mImage->GetWidth() == mWidth &&
           mImage->GetHeight() == mHeight;
}

RCPtr<LBitmap> LBitmap::GetCachedBitmap(const WideString& name)
{
    const WideString key = MakeCacheKey(name);
    auto found = Cache().find(key);
    if (found != Cache().end())
        return RCPtr<LBitmap>(found->second);
    RCPtr<LBitmap> image(new LBitmap(name, key));
    // A failed load is not cached, so the next request for the name tries again.
    if (!image->IsValidLoaded())
        return nullptr;
    Cache().emplace(key, image.Get());
    // Matches the release in ReleaseInternalReferences, which also erases the entry; the two must
    // stay paired.
    image->AddInternalReference();
    return image;
}

KWRESULT LBitmap::ReleaseInternalReferences()
{
    if (!mName.IsEmpty()) {
        auto found = Cache().find(mKey);
        // The key may by now belong to another image, whose entry must stay.
        if (found != Cache().end() && found->second == this) {
            // The empty name makes a repeated call skip this block, so the cache's reference is
            // not released twice.
            mName = WideString();
            Cache().erase(found);
            ReleaseInternalReference();
        }
    }
    // Succeeds when exactly one ordinary reference is left and no internal one.
    return GetRefCount() == 1 && GetInternalRefCount() == 0 ? S_OK : E_FAIL;
}

RCPtr<LBitmap> LBitmap::MakeInMemory(const PointT<int>& size)
{
    RCPtr<LBitmap> image(new LBitmap);
    image->mWidth = size.x;
    image->mHeight = size.y;
    // mImage is set to the buffer of mPixelData. The size is not checked here, and the buffer may
    // lack memory, so GetWriteable and CreateFilledBitmap test for both.
    image->mPixelData = LBitmapData::Create(size.x, size.y, 0);
    image->mImage = image->mPixelData->GetPixelBuffer();
    return image;
}

RCPtr<LBitmap> LBitmap::CreateSubBitmap(const RectT<int>& rect) const
{
    RCPtr<LBitmap> view(new LBitmap);
    RectT<int> r = rect;
    // A rectangle without area stands for the whole bitmap.
    if (r.width < 1 || r.height < 1)
        r = {0, 0, mWidth, mHeight};
    // Offsets add up and the parent is the root, so views do not nest: a view at (3, 4) of a view
    // at (10, 5) gets the offset (13, 9) and the same parent. The rectangle is not clipped, so
    // code that reads pixels must check against the root.
    view->mX = mX + r.x;
    view->mY = mY + r.y;
    view->mWidth = r.width;
    view->mHeight = r.height;
    view->mParent = mParent != nullptr ? mParent : RCPtr<LBitmap>(const_cast<LBitmap*>(this));
    return view;
}

LPixelBuffer<std::uint32_t>* LBitmap::GetImageBuffer() const
{
    if (mImage != nullptr)
        return mImage.Get();
    return mParent != nullptr ? mParent->GetImageBuffer() : nullptr;
}

std::uintptr_t LBitmap::GetHandle(const ConstRCPtr<LBitmap>& image)
{
    // A view and its root give the same handle. It is a bare address that holds no reference, so
    // the image must outlive its use.
    return image != nullptr ? reinterpret_cast<std::uintptr_t>(image->GetImageBuffer()) : 0;
}

ColorRGBA LBitmap::GetPixel(int x, int y) const
{
    ColorRGBA colour;
    const LPixelBuffer<std::uint32_t>* root = GetImageBuffer();
    // Added in 64 bits, as the sum of two ints could overflow. The limits are those of the root,
    // not the view: x = -1 in a view at column 10 reads column 9.
    const std::int64_t rootX = std::int64_t{x} + mX;
    const std::int64_t rootY = std::int64_t{y} + mY;
    if (root == nullptr || rootX < 0 || rootY < 0 || rootX >= root->GetWidth() || rootY >= root->GetHeight())
        return colour;
    const std::uint32_t* pixel =
        root->GetConstPixelAddress(static_cast<std::int32_t>(rootX), static_cast<std::int32_t>(rootY));
    if (pixel != nullptr)
        colour.FromARGB(*pixel);
    return colour;
}

RCPtr<LBitmapData> LBitmap::GetBitmapData() const
{
    // A view hands back the data of its whole root, without its own offset applied.
    if (mParent != nullptr)
        return mParent->GetBitmapData();
    return RCPtr<LBitmapData>(
        new LBitmapData(RCPtr<LBitmap>(const_cast<LBitmap*>(this)), LBitmapData::kLockRead, nullptr));
}

RCPtr<LBitmap> LBitmap::GetWriteable() const
{
    const LPixelBuffer<std::uint32_t>* root = GetImageBuffer();
    if (root == nullptr || !IsAllowedPixelSize(mWidth, mHeight))
        ThrowRuntimeError("Runtime Error : " KW_WHERE("KW::LBitmap::GetWriteable"));
    RCPtr<LBitmap> copy = MakeInMemory({mWidth, mHeight});
    LPixelBuffer<std::uint32_t>* target = copy->mImage.Get();
    if (!target->HasMemory())
        ThrowRuntimeError("Runtime Error : " KW_WHERE("KW::LBitmap::GetWriteable"));
    // Only the part of the rectangle inside the root is copied; the rest
    // stays transparent.
    const std::int32_t left = std::max(0, -mX);
    const std::int32_t top = std::max(0, -mY);
    // Limits are in the view's coordinates. With mX = -3, mWidth = 10 and a root 5 wide, left is 3
    // and right is min(10, 8) = 8, so root columns 0 to 4 land in columns 3 to 7.
    const std::int64_t right = std::min<std::int64_t>(mWidth, std::int64_t{root->GetWidth()} - mX);
    const std::int64_t bottom = std::min<std::int64_t>(mHeight, std::int64_t{root->GetHeight()} - mY);
    for (std::int64_t row = top; row < bottom; ++row) {
        const std::uint32_t* source = root->GetConstPixelAddress(mX + left, static_cast<std::int32_t>(mY + row));
        std::uint32_t* destination = target->GetPixelAddress(left, static_cast<std::int32_t>(row));
        // When the view lies wholly beside the root, right can be less than left, and std::copy
        // would get an end before its start.
        if (source != nullptr && destination != nullptr && right > left)
            std::copy(source, source + (right - left), destination);
    }
    return copy;
}

WideString LBitmap::ToString() const
{
    // A view reports its root's name; the colorizer's name is used only when that is empty.
    const LBitmap* root = mParent != nullptr ? mParent.Get() : this;
    if (root->mName.IsEmpty() && mColorizer != nullptr)
        return mColorizerName;
    return root->mName;
}

RCPtr<LBitmap> LBitmap::CreateFilledBitmap(const PointT<int>& size, const ColorRGBA& colour)
{
    if (!IsAllowedPixelSize(size.x, size.y))
        ThrowRuntimeError("Runtime Error : " KW_WHERE("KW::LBitmap::CreateFilledBitmap"));
    RCPtr<LBitmap> image = MakeInMemory(size);
    LPixelBuffer<std::uint32_t>* pixels = image->mImage.Get();
    if (!pixels->HasMemory())
        ThrowRuntimeError("Runtime Error : " KW_WHERE("KW::LBitmap::CreateFilledBitmap"));
    const std::uint32_t word = ToARGBWord(colour);
    for (std::int32_t row = 0; row < size.y; ++row) {
        std::uint32_t* line = pixels->GetRow(row);
        // Fills the visible width alone, leaving any bytes up to the next row untouched.
        std::fill(line, line + size.x, word);
    }
    return image;
}

RCPtr<LBitmap> LBitmap::CreateGradientFilledBitmap(const PointT<int>& size, const ColorRGBA& colour1,
                                                   const ColorRGBA& colour2, const PointT<int>& start,
                                                   const PointT<int>& end, bool radial)
{
    if (radial)
        ThrowDomainError("Domain Error : " KW_WHERE("KW::LBitmap::CreateGradientFilledBitmap"));
    // Also checks the size and the memory, so row 0 can be passed on directly below.
    RCPtr<LBitmap> image = CreateFilledBitmap(size, colour1);
    LPixelBuffer<std::uint32_t>* pixels = image->mImage.Get();
    Platform::FillLinearGradient(pixels->GetRow(0), size.x, size.y, pixels->GetStride(), start.x, start.y,
                                 ToARGBWord(colour1), end.x, end.y, ToARGBWord(colour2));
    return image;
}

} // namespace KW
