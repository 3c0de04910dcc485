#pragma once

#include "KWFramework/Renderer/Gdi/CashableBitmapDescriptor.h"
#include "KWFramework/Renderer/Gdi/LCachedBitmap.h"
#include "KWFramework/Renderer/Gdi/LGDIRenderContextInfo.h"
#include "KWFramework/Renderer/Gdi/LGraphicsPath.h"
#include "KWFramework/Renderer/LRenderer.h"
#include "KWFramework/Renderer/PurgableObjectCache.h"
#include "KWFramework/Utilities/Storage/HashBits.h"

#include <memory>
#include <vector>

namespace Platform {
class TextFont;
}

namespace KW {

inline std::uintptr_t GetPolylineCacheId(const PolylineT<float>& polyline) { return polyline.GetHandle(); }

// The renderer of the updater's window: draws with cairo and pango into the
// surfaces of its render contexts, which copy the painted areas to their
// present target at the end of each paint. Bitmaps are rendered once per
// (bitmap, destination size, resize type) and kept in a cache that a sweep
// empties of entries unused for one sweep interval (five minutes of the
// renderer clock); polyline geometry is kept in a second cache. Text uses
// fonts kept in a sorted list of font records.
//
// Drawing semantics: integer rectangles fill [x, x + w) × [y, y + h); pens
// are centred on pixel centres; shapes are not antialiased; colours are
// composited source over; the state's alpha is not drawn with. The clip is
// kept in device pixels as it was set.
//
// GUI thread only.
class LGDIRenderer : public LRenderer {
public:
    static constexpr std::uint32_t kSweepIntervalMs = 300000;
    static constexpr int kCacheCapacity = 256;

    using BitmapKey = CashableBitmapDescriptor<8>;
    using BitmapCache = PurgableObjectCache<LCachedBitmap, BitmapKey, BitmapKey, &BitmapKey::GetSelf, 8,
                                            &BitmapKey::GetHashBits>;
    using PathCache = PurgableObjectCache<LGraphicsPath, PolylineT<float>, std::uintptr_t, &GetPolylineCacheId, 8,
                                          &GetHandleBits>;

    // Units a font record is made for.
    enum FontUnit : int { kUnitPixel = 2, kUnitPoint = 3 };

    // One font of the renderer with its metrics in pixels.
    struct FontRecord {
        WideString family;
        float emSize = 0.0f;
        int style = 0;
        int unit = 0;
        // Shared by the records of one font in either unit.
        std::shared_ptr<Platform::TextFont> font;
        int height = 0;
        int ascent = 0;
        int descent = 0;
    };

    LGDIRenderer();
    ~LGDIRenderer() override;

    KWRESULT GetFontMetrics(const ConstRCPtr<LFont>& font, int& height, int& ascent, int& descent) const override;
    RectT<float> MeasureText(const WideString& text, const ConstRCPtr<LFont>& font) const override;
    int GetRendererType() const override { return kRendererGDI; }
    KWRESULT InitRenderContextInfo(const RectT<int>& viewport, RenderWindow window, bool offscreen,
                                   RCPtr<LRenderContextInfo>& context) override;
    KWRESULT RenderStart(const ConstRCPtr<LRenderContextInfo>& context) override;
    KWRESULT RenderFinish(const ConstRCPtr<LRenderContextInfo>& context) override;

    void DrawText(const WideString& text, const ConstRCPtr<LFont>& font, const PointT<int>& position,
                  const ColorRGBA& colour) override;
    void DrawRect(const RectT<int>& rect, const ColorRGBA& colour, float lineWidth) override;
    void FillRect(const RectT<int>& rect, const ColorRGBA& colour, bool blend) override;
    void FillColorRectList(const ColorRectListT<float>& list, const PointT<double>& offset, bool cacheable) override;
    void DrawLine(const PointT<float>& from, const PointT<float>& to, const ColorRGBA& colour,
                  float lineWidth) override;
    void DrawLines(const PolylineT<float>& points, const ColorRGBA& colour, const PointT<float>& offset,
                   const PointT<float>& scale, bool keepCached) override;
    void DrawPolyline(const PolylineT<float>& points, const ColorRGBA& colour, const PointT<float>& offset,
                      const PointT<float>& scale, bool keepCached) override;
    void DrawPolygon(const PolylineT<float>& points, const ColorRGBA& colour, const PointT<float>& offset,
                     const PointT<float>& scale, bool keepCached) override;
    void FillPolygon(const PolylineT<float>& points, const ColorRGBA& colour, const PointT<float>& offset,
                     const PointT<float>& scale, bool keepCached) override;
    // Destinations with a side not above 0 or past the pixel limits, and
    // bitmaps without pixels or with an empty rectangle, draw nothing.
    void DrawBitmap(const ConstRCPtr<LBitmap>& bitmap, const RectT<int>& destination, ResizeType type) override;
    KWRESULT DrawRenderContext(const ConstRCPtr<LRenderContextInfo>& source, const PointT<int>& destination,
                               const RectT<int>& sourceRect) override;
    KWRESULT ScrollRenderContext(const ConstRCPtr<LRenderContextInfo>& context, const PointT<int>& offset) override;

    void SetClipRect(const RectT<double>& clip) override;
    void Translate(const PointT<double>& offset) override;

    // The font record for a font in a unit at a scale, made on first use.
    const FontRecord& GetFontRecord(const LFont& font, FontUnit unit, float scale) const;
    std::size_t GetFontRecordCount() const { return mFontRecords.size(); }

    // Statistics for tests and benchmarks: bitmaps rendered into the cache,
    // and polyline geometry built.
    std::uint64_t GetBitmapRenderCount() const { return mBitmapRenders; }
    std::uint64_t GetPathBuildCount() const { return mPathBuilds; }
    const BitmapCache& GetBitmapCache() const { return mBitmapCache; }

    // The metrics formula, on a face's design units: height, ascent
    // (negative) and descent of a font of size points.
    static void ComputeMetrics(float size, float unitsPerEm, float cellAscent, float cellDescent,
                               float lineSpacing, int& height, int& ascent, int& descent);

private:
    Platform::Surface* CurrentSurface() const;
    void SyncSurfaceState(LGDIRenderContextInfo& context);
    void DrawPath(const PolylineT<float>& points, const ColorRGBA& colour, const PointT<float>& offset,
                  const PointT<float>& scale, bool keepCached, Platform::PathShape shape, bool fill);

    float mTextScale = 1.0f;
    RCPtr<LGDIRenderContextInfo> mCurrent;
    BitmapCache mBitmapCache{kCacheCapacity};
    PathCache mPathCache{kCacheCapacity};
    std::uint32_t mLastSweep = 0;
    mutable std::vector<std::unique_ptr<FontRecord>> mFontRecords;
    std::uint64_t mBitmapRenders = 0;
    std::uint64_t mPathBuilds = 0;
};

} // namespace KW
