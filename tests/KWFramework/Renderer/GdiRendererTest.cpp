/*
 * Paints with the GDI renderer into memory surfaces and reads the pixels back, singly or against
 * golden images. Start makes a context and opens it with RenderStart; drawing goes there until
 * RenderFinish, which for a window context also copies the dirty rectangles to a memory target.
 * TearDown closes a context that is still open, so a test finishes one itself when it needs the
 * end of the paint or another start. Bitmap renderings and path geometry are kept between draws,
 * and counters show when one was made anew.
 */
#include "KWFramework/Renderer/Gdi/LGDIRenderer.h"
#include "KWFramework/Renderer/LRenderer.h"
#include "KWFramework/Utilities/Graphics/LBitmap.h"
#include "Platform/Graphics/PresentTarget.h"
#include "Platform/Graphics/Surface.h"
#include "Support/RendererTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace KW;
using RendererTest::ExpectMatchesGolden;

namespace {

// Alpha is the top byte, then red, green and blue. Pixels are compared whole, so a wrong alpha
// fails too.
constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kGreen = 0xFF00FF00u;
constexpr std::uint32_t kBlue = 0xFF0000FFu;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

ColorRGBA Colour(std::uint32_t argb)
{
    ColorRGBA colour;
    colour.FromARGB(argb);
    return colour;
}

// An opaque image whose every pixel tells its position.
RCPtr<LBitmap> MakePattern(int width, int height)
{
    RCPtr<LBitmap> bitmap = LBitmap::CreateFilledBitmap({width, height}, Colour(0));
    LPixelBuffer<std::uint32_t>* pixels = bitmap->GetImageBuffer();
    // Red steps by 23 per column and green by 23 per row. As 23 and 256 share no factor, the
    // values repeat only after 256 pixels, and neighbours differ clearly. Blue adds a checkerboard
    // of 5-pixel squares.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            *pixels->GetPixelAddress(x, y) = 0xFF000000u | ((x * 23 % 256) << 16) | ((y * 23 % 256) << 8) |
                                             (((x / 5 + y / 5) % 2) * 255);
    return bitmap;
}

// Repeats the formula of MakePattern, so the two must change together.
std::uint32_t PatternPixel(int x, int y)
{
    return 0xFF000000u | ((x * 23 % 256) << 16) | ((y * 23 % 256) << 8) | (((x / 5 + y / 5) % 2) * 255);
}

// A renderer with one started context of the given size; a window context
// presents to a memory target.
class GdiFixture : public ::testing::Test {
protected:
    // May be called again within a test, but after RenderFinish: it replaces the context, and the
    // old one could then no longer be finished from here.
    void Start(int width, int height, bool offscreen = true)
    {
        // Made for offscreen contexts as well, though they are not given it, so a test can check
        // that it stayed untouched.
        target = std::make_unique<Platform::MemoryPresentTarget>(width, height);
        RCPtr<LRenderContextInfo> made;
        ASSERT_EQ(0, renderer->InitRenderContextInfo({0, 0, width, height}, offscreen ? nullptr : target.get(),
                                                     offscreen, made));
        // The tests need the surface, state and dirty region of the GDI context, which the factory
        // returns as its base type.
        context = RCPtr<LGDIRenderContextInfo>(dynamic_cast<LGDIRenderContextInfo*>(made.Get()));
        renderer->RenderStart(context);
    }
    void TearDown() override
    {
        // A test may have finished its paint already, and the depth is then 0.
        if (renderer->GetContextDepth() > 0)
            renderer->RenderFinish(context);
    }

    Platform::Surface& Surface() const { return *context->GetFrontSurface()->GetSurface(); }
    std::uint32_t Pixel(int x, int y) const { return Surface().GetPixel(x, y); }

    // Columns or rows of one line of pixels that hold the colour.
    std::vector<int> RowHits(int y, std::uint32_t colour) const
    {
        std::vector<int> hits;
        for (int x = 0; x < Surface().Width(); ++x)
            if (Pixel(x, y) == colour)
                hits.push_back(x);
        return hits;
    }

    RCPtr<LGDIRenderer> renderer{new LGDIRenderer};
    RCPtr<LGDIRenderContextInfo> context;
    std::unique_ptr<Platform::MemoryPresentTarget> target;
};

} // namespace

TEST_F(GdiFixture, RectanglesFillHalfOpenAndPensSitOnTheirPixels)
{
    Start(20, 20);
    // Covers columns 2 to 5 and rows 3 to 7: the far edges at 6 and 8 stay out.
    renderer->FillRect({2, 3, 4, 5}, Colour(kRed), true);
    EXPECT_EQ((std::vector<int>{2, 3, 4, 5}), RowHits(3, kRed));
    EXPECT_EQ((std::vector<int>{2, 3, 4, 5}), RowHits(7, kRed));
    EXPECT_TRUE(RowHits(8, kRed).empty());
    EXPECT_TRUE(RowHits(2, kRed).empty());

    // The outline reaches column 15 and row 14, one further than a fill of this size, because the
    // pen also sits on the far edges.
    renderer->DrawRect({10, 10, 5, 4}, Colour(kBlue), 1.0f);
    EXPECT_EQ((std::vector<int>{10, 11, 12, 13, 14, 15}), RowHits(10, kBlue));
    EXPECT_EQ((std::vector<int>{10, 11, 12, 13, 14, 15}), RowHits(14, kBlue));
    EXPECT_EQ((std::vector<int>{10, 15}), RowHits(12, kBlue));

    // A line covers its length; the end pixel is the next one's start.
    renderer->DrawLine({0, 18}, {5, 18}, Colour(kGreen), 1.0f);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), RowHits(18, kGreen));
}

TEST_F(GdiFixture, ColoursCompositeSourceOverAndIgnoreTheStateAlpha)
{
    Start(4, 4);
    renderer->FillRect({0, 0, 4, 4}, Colour(kWhite), true);
    // Were this applied, the red would weigh 0.125 and green would stay near 223 instead of
    // falling to 127.
    context->GetState().alpha = 0.25f;
    renderer->FillRect({0, 0, 2, 2}, ColorRGBA(1, 0, 0, 0.5f), true);
    const std::uint32_t blended = Pixel(0, 0);
    EXPECT_EQ(0xFFu, blended >> 24);
    EXPECT_NEAR(255, (blended >> 16) & 0xFF, 1);
    EXPECT_NEAR(127, (blended >> 8) & 0xFF, 1);
    EXPECT_EQ(kWhite, Pixel(3, 3));
}

TEST_F(GdiFixture, UnblendedFillWritesSurfacePixelsIgnoringOriginAndClip)
{
    Start(10, 10);
    renderer->FillRect({0, 0, 10, 10}, Colour(kRed), true);
    // Moves the origin to (5, 5) and narrows drawing to 2 by 2 pixels there. The unblended fills
    // ignore both: the first clears pixels 0 to 2 of the surface, and (5, 5) keeps its red.
    renderer->PushClip({5, 5, 2, 2}, {0, 0, 2, 2}, nullptr, true);
    renderer->FillRect({0, 0, 3, 3}, ColorRGBA(0, 0, 0, 0), false);
    // Reaches past the surface and is cut at 10. Its alpha of 0x80 is stored as it is; blending
    // over the opaque red would have left 0xFF.
    renderer->FillRect({8, 8, 5, 5}, Colour(0x80112233u), false);
    renderer->PopState();
    EXPECT_EQ(0u, Pixel(0, 0));
    EXPECT_EQ(0u, Pixel(2, 2));
    EXPECT_EQ(kRed, Pixel(3, 3));
    EXPECT_EQ(kRed, Pixel(5, 5));
    EXPECT_NEAR(0x80, Pixel(9, 9) >> 24, 0);
    EXPECT_NEAR(0x11, (Pixel(9, 9) >> 16) & 0xFF, 1);
}

TEST_F(GdiFixture, ClipStaysOnThePixelsItWasSetFor)
{
    Start(30, 30);
    renderer->PushClip({10, 10, 5, 5}, {0, 0, 100, 100}, nullptr, true);
    // In moved coordinates this covers surface pixels 0 to 29, so whatever is missing was cut by
    // the clip. The clip of 100 by 100 is itself held within the 5 by 5 rectangle at (10, 10).
    renderer->FillRect({-10, -10, 40, 40}, Colour(kRed), true);
    renderer->PopState();
    EXPECT_EQ((std::vector<int>{10, 11, 12, 13, 14}), RowHits(12, kRed));
    EXPECT_TRUE(RowHits(9, kRed).empty());
    EXPECT_TRUE(RowHits(15, kRed).empty());

    // Absolute: the clip is kept in device pixels as set, before the move.
    renderer->PushClip({20, 20, 5, 5}, {2, 2, 3, 3}, nullptr, false);
    renderer->FillRect({-20, -20, 40, 40}, Colour(kBlue), true);
    renderer->PopState();
    EXPECT_EQ((std::vector<int>{2, 3, 4}), RowHits(3, kBlue));
}

TEST_F(GdiFixture, OverlappingRectListShowsTheFirstOnTop)
{
    // At scale 2 the red rectangle covers rows 2 to 7 and the blue one rows 4 to 9. Pixel (7, 4)
    // lies in both and shows red, the one added first.
    Start(12, 12);
    ColorRectListT<float> list;
    list.Add({1, 1, 3, 3}, kRed);
    list.Add({2, 2, 3, 3}, kBlue);
    list.SetScale(2, 2);
    renderer->FillColorRectList(list, {1, 0}, false);
    EXPECT_EQ(kRed, Pixel(7, 4));
    EXPECT_EQ(kRed, Pixel(5, 5));
    EXPECT_EQ(kBlue, Pixel(10, 9));
    EXPECT_EQ(0u, Pixel(2, 2));
    ExpectMatchesGolden(Surface(), "rect-list-overlap", 0);
}

TEST_F(GdiFixture, PolylinesScalePointsNotThePenAndPolygonsFillEvenOdd)
{
    Start(40, 40);
    PolylineT<float> line({{2, 2}, {15, 2}, {15, 15}}, 1.0f);
    renderer->DrawPolyline(line, Colour(kRed), {0, 0}, {2, 2}, true);
    // The first segment runs from (2, 2) to (15, 2), so at scale 2 it lies on row 4 from column 4
    // to about 30, more than 20 pixels.
    EXPECT_EQ(1u, RowHits(4, kRed).size() > 20 ? 1u : 0u);
    // The pen stays one pixel wide at scale 2.
    EXPECT_EQ(kRed, Pixel(10, 4));
    EXPECT_EQ(0u, Pixel(10, 5));
    EXPECT_EQ(0u, Pixel(10, 3));

    // A pentagram: its centre is inside twice, so even-odd leaves it empty.
    PolylineT<float> star({{20, 21}, {27, 39}, {11, 28}, {29, 28}, {13, 39}}, 1.0f);
    renderer->FillPolygon(star, Colour(kBlue), {0, 0}, {1, 1}, false);
    // The point at (20, 26) is in the upper arm, inside once, and is filled.
    EXPECT_EQ(0u, Pixel(20, 31));
    EXPECT_EQ(kBlue, Pixel(20, 26));
    ExpectMatchesGolden(Surface(), "polylines", 0);
}

TEST_F(GdiFixture, PolylineGeometryIsKeptOnlyWhenAsked)
{
    Start(10, 10);
    PolylineT<float> line({{1, 1}, {8, 8}}, 1.0f);
    // With the last argument false each draw builds the path again, which makes two.
    renderer->DrawLines(line, Colour(kRed), {0, 0}, {1, 1}, false);
    renderer->DrawLines(line, Colour(kRed), {0, 0}, {1, 1}, false);
    EXPECT_EQ(2u, renderer->GetPathBuildCount());
    // Builds once more and keeps the geometry. DrawPolyline then reuses it although DrawLines made
    // it, so the count stops at 3.
    renderer->DrawLines(line, Colour(kRed), {0, 0}, {1, 1}, true);
    renderer->DrawPolyline(line, Colour(kRed), {0, 0}, {1, 1}, true);
    EXPECT_EQ(3u, renderer->GetPathBuildCount());
    // Marks the points as changed, so the kept path is stale and a fourth is built. Drawing clears
    // the mark again.
    line.SetChanged();
    renderer->DrawPolyline(line, Colour(kRed), {0, 0}, {1, 1}, true);
    EXPECT_EQ(4u, renderer->GetPathBuildCount());
    EXPECT_FALSE(line.IsChanged());
}

// Every scene is exact, the scaled ones too: the drawing library's bilinear
// filter works in fixed point with the same weights on every code path, so
// one version of it gives the same pixels on every machine. A new version
// that changes them is looked at, not hidden by a tolerance.
TEST_F(GdiFixture, BitmapFittingScenes)
{
    struct Case {
        const char* golden;
        PointT<int> source;
        RectT<int> destination;
        ResizeType type;
    };
    // The last case has an unknown type but needs no fitting, as source and destination are the
    // same size, so it draws. With different sizes an unknown type throws, as
    // BitmapRefusalsAndLimits checks.
    const Case cases[] = {
        {"tile-25x25", {10, 10}, {3, 4, 25, 25}, kResizeTile},
        {"tile-30x10", {10, 10}, {3, 4, 30, 10}, kResizeTile},
        {"center-100-in-50", {100, 100}, {3, 4, 50, 50}, kResizeCenter},
        {"fit-100x50-in-200", {100, 50}, {0, 0, 200, 200}, kResizeFit},
        {"stretch-10-to-40x25", {10, 10}, {2, 2, 40, 25}, kResizeStretch},
        {"bad-type-same-size", {10, 10}, {5, 5, 10, 10}, static_cast<ResizeType>(7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        // Leaves two empty pixels beyond the destination, so drawing past its edge would show in
        // the golden image.
        Start(c.destination.x + c.destination.width + 2, c.destination.y + c.destination.height + 2);
        RCPtr<LBitmap> bitmap = MakePattern(c.source.x, c.source.y);
        renderer->DrawBitmap(bitmap, c.destination, c.type);
        ExpectMatchesGolden(Surface(), c.golden, 0);
        // Each case starts a context of its own, and TearDown can close only the last.
        renderer->RenderFinish(context);
    }
}

TEST_F(GdiFixture, BitmapPixelsAreExactWhereTheyAreNotScaled)
{
    Start(60, 60);
    RCPtr<LBitmap> tile = MakePattern(10, 10);
    renderer->DrawBitmap(tile, {0, 0, 25, 25}, kResizeTile);
    // Tiles restart every 10 pixels: 24 leaves 4 and 19 leaves 9.
    EXPECT_EQ(PatternPixel(4, 9), Pixel(24, 19));
    EXPECT_EQ(0u, Pixel(25, 0));
    RCPtr<LBitmap> big = MakePattern(100, 100);
    renderer->DrawBitmap(big, {30, 30, 20, 20}, kResizeCenter);
    // Of the 100 pixels the middle 20 show, from (100 - 20) / 2 = 40 to 59, unscaled.
    EXPECT_EQ(PatternPixel(40, 40), Pixel(30, 30));
    EXPECT_EQ(PatternPixel(59, 59), Pixel(49, 49));
}

TEST_F(GdiFixture, EachBitmapIsRenderedOncePerSizeAndType)
{
    Start(100, 60);
    RCPtr<LBitmap> bitmap = MakePattern(10, 10);
    renderer->DrawBitmap(bitmap, {0, 0, 30, 20}, kResizeStretch);
    // Another position but the same size and type, so the first rendering is used again.
    renderer->DrawBitmap(bitmap, {40, 0, 30, 20}, kResizeStretch);
    EXPECT_EQ(1u, renderer->GetBitmapRenderCount());
    // The same size tiled is another picture.
    renderer->DrawBitmap(bitmap, {0, 30, 30, 20}, kResizeTile);
    EXPECT_EQ(2u, renderer->GetBitmapRenderCount());
    // Column 10 begins the second tile and shows the source's first pixel, whereas the stretched
    // picture is about a third of the way across there.
    EXPECT_EQ(PatternPixel(0, 0), Pixel(10, 30));
    EXPECT_NE(Pixel(10, 0), Pixel(10, 30));
}

TEST_F(GdiFixture, BitmapRefusalsAndLimits)
{
    Start(20, 20);
    RCPtr<LBitmap> bitmap = MakePattern(10, 10);
    try {
        // An unknown type together with a size that needs fitting, so the type has to be
        // interpreted and is refused.
        renderer->DrawBitmap(bitmap, {0, 0, 12, 12}, static_cast<ResizeType>(4));
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& error) {
        const std::string message = error.what();
        // Only the beginning of the message is compared; what follows may vary.
        EXPECT_EQ(0u, message.find("Invalid Argument : Invalid ResizeType passed to DrawBitmap. : "
                                   "KW::LGDIRenderer::DrawBitmap : "))
            << message;
    }
    // Destinations past the limits, or empty, draw and allocate nothing.
    for (const RectT<int>& destination : std::vector<RectT<int>>{
             {0, 0, 10, 16385}, {0, 0, 0, 10}, {0, 0, -5, 10}, {0, 0, 16384, 16384}}) {
        // The last of these would take 16384 * 16384 * 4 bytes, a whole gigabyte, so it must be
        // turned down before any pixels are allocated.
        renderer->DrawBitmap(bitmap, destination, kResizeStretch);
    }
    // The counter also catches a rendering that was made but left no visible pixel.
    EXPECT_EQ(0u, renderer->GetBitmapRenderCount());
    EXPECT_EQ(0u, Pixel(0, 0));
    // A bitmap without pixels draws nothing.
    renderer->DrawBitmap(RCPtr<LBitmap>(new LBitmap), {0, 0, 5, 5}, kResizeTile);
    EXPECT_EQ(0u, renderer->GetBitmapRenderCount());

    // With no context started, the next draw has nowhere to go and must throw, even though its
    // arguments are in order.
    renderer->RenderFinish(context);
    try {
        renderer->DrawBitmap(bitmap, {0, 0, 10, 10}, kResizeStretch);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(0u, std::string(error.what()).find("Runtime Error : KW::LGDIRenderer::DrawBitmap : "));
    }
}

TEST_F(GdiFixture, ViewsPastTheirImageDrawTransparentOutside)
{
    Start(20, 20);
    RCPtr<LBitmap> sheet = MakePattern(10, 10);
    // The sheet ends at 10, so a view of 8 by 8 from (6, 6) has real pixels in its first 4 by 4
    // alone. Pixel (3, 3) is the sheet's last, and (4, 4) must stay transparent.
    RCPtr<LBitmap> cell = sheet->CreateSubBitmap({6, 6, 8, 8});
    renderer->DrawBitmap(cell, {0, 0, 8, 8}, kResizeStretch);
    EXPECT_EQ(PatternPixel(6, 6), Pixel(0, 0));
    EXPECT_EQ(PatternPixel(9, 9), Pixel(3, 3));
    EXPECT_EQ(0u, Pixel(4, 4));
    EXPECT_EQ(0u, Pixel(7, 0));
    // Scaled, too: nothing is read outside the image.
    renderer->DrawBitmap(cell, {10, 10, 16, 16}, kResizeTile);
    EXPECT_EQ(PatternPixel(6, 6), Pixel(10, 10));
}

TEST_F(GdiFixture, TheSweepDropsBitmapsUnusedForAFullInterval)
{
    RendererTest::ScopedRendererClock clock(1000);
    // The fixture's renderer was made before the clock was replaced; a new one takes its times
    // from the test clock.
    renderer = RCPtr<LGDIRenderer>(new LGDIRenderer);
    RCPtr<LBitmap> bitmap = MakePattern(4, 4);
    RCPtr<LBitmap> other = MakePattern(3, 3);
    // Every paint draws another bitmap, so the one under test is never the
    // last lookup before a sweep.
    auto paint = [&](bool draw) {
        Start(10, 10);
        if (draw)
            renderer->DrawBitmap(bitmap, {0, 0, 8, 8}, kResizeStretch);
        renderer->DrawBitmap(other, {0, 0, 6, 6}, kResizeStretch);
        renderer->RenderFinish(context);
    };
    paint(true);
    clock.Advance(LGDIRenderer::kSweepIntervalMs);
    paint(false); // not yet: the interval must be exceeded
    // Entry 0 belongs to the bitmap under test, since it was the first to be drawn.
    EXPECT_FALSE(renderer->GetBitmapCache().GetEntryAt(0).IsEmpty());
    // One millisecond past the interval sets off the first sweep. The bitmap was used at 1000,
    // within the period being swept, and survives; the next sweep finds no use since and drops it.
    clock.Advance(1);
    paint(false); // first sweep: used since the start, kept
    EXPECT_FALSE(renderer->GetBitmapCache().GetEntryAt(0).IsEmpty());
    clock.Advance(LGDIRenderer::kSweepIntervalMs + 1);
    paint(false); // second sweep: unused for a whole interval, dropped
    EXPECT_TRUE(renderer->GetBitmapCache().GetEntryAt(0).IsEmpty());
    paint(true);
    // Two for the first draws of both bitmaps and one for the dropped bitmap's return. The other
    // bitmap was used in every paint and never made again.
    EXPECT_EQ(3u, renderer->GetBitmapRenderCount());
}

TEST_F(GdiFixture, OnlyDirtyRectanglesReachTheTargetInOrderAndCut)
{
    Start(20, 10, false);
    // Completes the first paint, so that the copies cleared next cannot mix with those of the
    // paint under test.
    renderer->RenderFinish(context);
    target->ClearCopies();

    context->GetDirtyRegion().Clear();
    // Given as left, top, right and bottom, and reaching past the 20 by 10 target: what is copied
    // is 5 by 5 at (15, 5).
    context->GetDirtyRegion().Add({15, 5, 25, 12});
    context->GetDirtyRegion().Add({-1, -1, 4, 3});
    renderer->RenderStart(context);
    renderer->FillRect({0, 0, 20, 10}, Colour(kRed), true);
    renderer->RenderFinish(context);
    std::vector<Platform::MemoryPresentTarget::Copy> expected;
    // Walks the region's own list, as its order need not be that of adding: the rectangle added
    // second is copied first.
    for (const RectList::Node* node = context->GetDirtyRegion().GetFirst(); node != nullptr; node = node->next) {
        const int left = std::max(node->left, 0), top = std::max(node->top, 0);
        expected.push_back({left, top, std::min(node->right, 20) - left, std::min(node->bottom, 10) - top});
    }
    EXPECT_EQ(expected, target->GetCopies());
    ASSERT_EQ(2u, target->GetCopies().size());
    EXPECT_EQ((Platform::MemoryPresentTarget::Copy{0, 0, 4, 3}), target->GetCopies()[0]);
    EXPECT_EQ(kRed, target->GetPixel(3, 2));
    // The fill painted this pixel on the surface, but it lies outside both rectangles and never
    // reached the target.
    EXPECT_EQ(0u, target->GetPixel(5, 5));
    EXPECT_EQ(kRed, target->GetPixel(19, 9));

    // A partial paint keeps the pixels outside its rectangles.
    context->GetDirtyRegion().Clear();
    // The region must be set before RenderStart, which decides from it whether the old pixels are
    // kept.
    context->GetDirtyRegion().Add({0, 0, 2, 2});
    renderer->RenderStart(context);
    renderer->FillRect({0, 0, 2, 2}, Colour(kBlue), true);
    renderer->RenderFinish(context);
    EXPECT_EQ(kRed, Pixel(10, 5));
    EXPECT_EQ(kBlue, Pixel(1, 1));

    // A paint of the whole viewport re-makes the surfaces.
    context->GetDirtyRegion().Clear();
    context->GetDirtyRegion().Add({0, 0, 20, 10});
    renderer->RenderStart(context);
    // Read right after the start, before anything is drawn: the earlier red is gone.
    EXPECT_EQ(0u, Pixel(10, 5));
}

TEST_F(GdiFixture, OffscreenContextsPresentNothing)
{
    Start(8, 8, true);
    context->GetDirtyRegion().Add({0, 0, 8, 8});
    renderer->FillRect({0, 0, 8, 8}, Colour(kRed), true);
    renderer->RenderFinish(context);
    EXPECT_TRUE(target->GetCopies().empty());

    RCPtr<LRenderContextInfo> empty;
    // An empty viewport still gets a surface of one pixel by one, so there is always something to
    // draw on.
    renderer->InitRenderContextInfo({0, 0, 0, 0}, nullptr, true, empty);
    auto* gdi = dynamic_cast<LGDIRenderContextInfo*>(empty.Get());
    EXPECT_EQ(1, gdi->GetFrontSurface()->GetSize().x);
    EXPECT_EQ(1, gdi->GetFrontSurface()->GetSize().y);
}

TEST_F(GdiFixture, RenderCachesAreDrawnAndScrolled)
{
    Start(30, 20);
    RCPtr<LRenderContextInfo> cacheMade;
    renderer->InitRenderContextInfo({0, 0, 10, 10}, nullptr, true, cacheMade);
    // Starts a second context while the first is open. Drawing goes to the inner one until it is
    // finished, then to the outer one again.
    renderer->RenderStart(cacheMade);
    renderer->FillRect({0, 0, 10, 10}, Colour(kGreen), true);
    renderer->FillRect({0, 0, 3, 3}, Colour(kRed), true);
    renderer->RenderFinish(cacheMade);
    // Moves the content 2 to the right and 4 down. The strips left open at the left and top become
    // transparent instead of keeping old pixels.
    EXPECT_EQ(0, renderer->ScrollRenderContext(cacheMade, {2, 4}));
    EXPECT_EQ(0, renderer->DrawRenderContext(cacheMade, {15, 5}, {0, 0, 10, 10}));
    // Drawn at (15, 5), so this is cache pixel (1, 0), in the open top strip. (15, 14) is (0, 9)
    // in the left strip, and (17, 9) is (2, 4), where the red corner moved.
    EXPECT_EQ(0u, Pixel(16, 5));
    EXPECT_EQ(0u, Pixel(15, 14));
    EXPECT_EQ(kRed, Pixel(17, 9));
    EXPECT_EQ(kGreen, Pixel(24, 14));
    ExpectMatchesGolden(Surface(), "scroll-strips", 0);

    RCPtr<LRenderContextInfo> window;
    renderer->InitRenderContextInfo({0, 0, 5, 5}, target.get(), false, window);
    // A context that presents to a window cannot serve as a cache. Both calls report this by
    // result code and do not throw.
    EXPECT_EQ(E_INVALIDARG, renderer->DrawRenderContext(window, {0, 0}, {0, 0, 1, 1}));
    EXPECT_EQ(E_INVALIDARG, renderer->ScrollRenderContext(window, {1, 1}));
}

TEST_F(GdiFixture, FarAwayCoordinatesDrawWhatLiesOnTheSurface)
{
    Start(10, 10);
    renderer->FillRect({2000000000, 5, 100, 100}, Colour(kRed), true);
    renderer->DrawBitmap(MakePattern(4, 4), {2000000000, 0, 4, 4}, kResizeStretch);
    EXPECT_EQ(0u, Pixel(9, 9));
    // The far edges come to 3 and 4, so columns 0 to 2 and rows 0 to 3 are filled. The sums need
    // integer or double precision: near two thousand million a float moves in steps of 128 and
    // would lose them.
    renderer->FillRect({-2000000000, -2000000000, 2000000003, 2000000004}, Colour(kBlue), true);
    EXPECT_EQ(kBlue, Pixel(2, 3));
    EXPECT_EQ(0u, Pixel(3, 3));
    EXPECT_EQ(0u, Pixel(2, 4));
    ColorRectListT<float> list;
    list.Add({0, 0, 3e30f, 3e30f}, kGreen); // each product saturates to the int range
    renderer->FillColorRectList(list, {0, 0}, false);
    EXPECT_EQ(kGreen, Pixel(9, 9));
}
