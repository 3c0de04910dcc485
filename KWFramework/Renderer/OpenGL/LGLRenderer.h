#pragma once

#include "KWFramework/Renderer/FontRenderer/LFontRenderer.h"
#include "KWFramework/Renderer/LRenderer.h"
#include "KWFramework/Renderer/OpenGL/LGLDisplayList.h"
#include "KWFramework/Renderer/OpenGL/LGLRenderContextInfo.h"
#include "KWFramework/Renderer/OpenGL/LGLTexture.h"
#include "KWFramework/Renderer/PurgableObjectCache.h"
#include "KWFramework/Utilities/Storage/HashBits.h"

#include <memory>
#include <vector>

namespace Platform {
class GLWindowTarget;
class NativeWindow;
}

namespace KW {

inline std::uintptr_t GetGLPolylineId(const PolylineT<float>& polyline) { return polyline.GetHandle(); }
inline std::uintptr_t GetGLRectListId(const ColorRectListT<float>& list) { return list.GetHandle(); }
inline std::uintptr_t GetGLBitmapId(const ConstRCPtr<LBitmap>& bitmap) { return LBitmap::GetHandle(bitmap); }

// The renderer over OpenGL 1.x's fixed-function pipeline: immediate mode,
// vertex arrays, display lists and textures, clipped by the scissor alone.
// Geometry that callers keep cached is compiled once into display lists,
// bitmaps become textures (one per root image) and text is drawn from the
// glyph atlases of the font renderer's processor.
//
// One rendering context serves every render context: it is made on the
// window given at construction (which must have been made for OpenGL), or on
// a hidden window of the renderer's own, and no context is current between
// frames. RenderStart makes it current on the target's window (on the
// renderer's own window for an offscreen target); RenderFinish of a window
// target copies the back buffer to the front and releases it again.
// Caches not drawn from are purged at the end of an outermost frame at most
// every five minutes of the renderer clock.
//
// GUI thread only.
class LGLRenderer : public LRenderer {
public:
    static constexpr std::uint32_t kPurgeIntervalMs = 300000;
    static constexpr int kListCapacity = 256;
    static constexpr int kTextureCapacity = 64;

    using ListCache = PurgableObjectCache<LGLDisplayList, PolylineT<float>, std::uintptr_t, &GetGLPolylineId, 8,
                                          &GetHandleBits>;
    using RectListCache = PurgableObjectCache<LGLDisplayList, ColorRectListT<float>, std::uintptr_t,
                                              &GetGLRectListId, 8, &GetHandleBits>;
    using TextureCache =
        PurgableObjectCache<LGLTexture, ConstRCPtr<LBitmap>, std::uintptr_t, &GetGLBitmapId, 8, &GetHandleBits>;

    // Throws a runtime error, after telling the user through the renderer
    // error reporter, when no context can be made or made current.
    LGLRenderer(const RCPtr<LFontRenderer>& fontRenderer, RenderWindow window);
    ~LGLRenderer() override;

    KWRESULT GetFontMetrics(const ConstRCPtr<LFont>& font, int& height, int& ascent, int& descent) const override;
    RectT<float> MeasureText(const WideString& text, const ConstRCPtr<LFont>& font) const override;
    int GetRendererType() const override { return kRendererOpenGL; }
    KWRESULT InitRenderContextInfo(const RectT<int>& viewport, RenderWindow window, bool offscreen,
                                   RCPtr<LRenderContextInfo>& context) override;
    KWRESULT SetViewport(const RectT<int>& viewport) override;
    KWRESULT RenderStart(const ConstRCPtr<LRenderContextInfo>& context) override;
    KWRESULT RenderFinish(const ConstRCPtr<LRenderContextInfo>& context) override;

    void DrawText(const WideString& text, const ConstRCPtr<LFont>& font, const PointT<int>& position,
                  const ColorRGBA& colour) override;
    // Lines lie on the pixel grid as the cairo renderer draws them: an
    // upright line of whole width at whole coordinates covers whole pixels,
    // the ones cairo covers, and ends flat at its end points; where two
    // upright segments of a polyline or outline meet at a right angle the
    // corner is square. A frame has square corners; one without height or
    // width is a line with flat ends, and one without both draws nothing.
    void DrawRect(const RectT<int>& rect, const ColorRGBA& colour, float lineWidth) override;
    void FillRect(const RectT<int>& rect, const ColorRGBA& colour, bool blend) override;
    void FillColorRectList(const ColorRectListT<float>& list, const PointT<double>& offset, bool cacheable) override;
    void DrawLine(const PointT<float>& from, const PointT<float>& to, const ColorRGBA& colour,
                  float lineWidth) override;
    void DrawLines(const PolylineT<float>& points, const ColorRGBA& colour, const PointT<float>& offset,
                   const PointT<float>& scale, bool keepCached) override;
    void DrawPolyline(const PolylineT<float>& points, const ColorRGBA& colour, const PointT<float>& offset,
                      const PointT<float>& scale, bool keepCached) override;
    // The closed outline.
    void DrawPolygon(const PolylineT<float>& points, const ColorRGBA& colour, const PointT<float>& offset,
                     const PointT<float>& scale, bool keepCached) override;
    // Filled by the odd winding rule.
    void FillPolygon(const PolylineT<float>& points, const ColorRGBA& colour, const PointT<float>& offset,
                     const PointT<float>& scale, bool keepCached) override;
    // Tiles and centred bitmaps are cut at the destination; a bitmap
    // without pixels draws nothing. A bitmap samples its own rectangle of
    // the root image alone, so a stretched sprite cell shows nothing of its
    // neighbours.
    void DrawBitmap(const ConstRCPtr<LBitmap>& bitmap, const RectT<int>& destination, ResizeType type) override;
    KWRESULT DrawRenderContext(const ConstRCPtr<LRenderContextInfo>& source, const PointT<int>& destination,
                               const RectT<int>& sourceRect) override;
    KWRESULT ScrollRenderContext(const ConstRCPtr<LRenderContextInfo>& context, const PointT<int>& offset) override;

    void SetClipRect(const RectT<double>& clip) override;
    void Translate(const PointT<double>& offset) override;

    // Empties every cache entry not drawn from since the previous purge.
    void PurgeCaches();

    // For tests and benchmarks.
    bool IsDoubleBuffered() const { return mDoubleBuffered; }
    std::uint64_t GetCompileCount() const { return mCompiles; }
    std::uint64_t GetTextureLoadCount() const { return mTextureLoads; }
    std::uint64_t GetPurgeCount() const { return mPurges; }
    TextureCache& GetTextureCache() { return mTextures; }
    const RCPtr<LFontRenderer>& GetFontRenderer() const { return mFontRenderer; }
    // Makes the renderer's context current on its own window (tests read
    // GL state between frames with it).
    bool MakeCurrent();

    // A context going away: its GL objects go and its window forgets it.
    void ForgetContext(LGLRenderContextInfo& context);

private:
    enum class Shape { Lines, Strip, Outline, Fill };

    [[noreturn]] void Fail(const char16_t* messageId, const std::string& reason, const char* where);
    bool MakeCurrentFor(LGLRenderContextInfo& context);
    void BindTarget(LGLRenderContextInfo& context);
    void SetBlending(const LGLRenderContextInfo& context);
    void ApplyScissor(double x, double y, double width, double height);
    void ApplyCurrentClip();
    void CopyBackToFront();
    void Represent(LGLRenderContextInfo& context);
    void DrawShape(const PolylineT<float>& points, const ColorRGBA& colour, const PointT<float>& offset,
                   const PointT<float>& scale, bool keepCached, Shape shape);
    void EmitShape(const PolylineT<float>& points, Shape shape);
    // Strokes whose upright segments are drawn as the bands cairo fills,
    // with the points scaled here and the pen not; slanted segments stay GL
    // lines. Only for the shapes UsesBands accepts.
    static bool UsesBands(const PolylineT<float>& points, Shape shape, const PointT<float>& scale);
    void EmitBands(const PolylineT<float>& points, Shape shape, const PointT<float>& scale);
    // The keep-cached protocol: true when a list was replayed; otherwise
    // compiling tells whether the drawing that follows is being recorded. A
    // list recorded at another scale than the one given is recorded again.
    template <class Cache, class Object>
    bool BeginCached(Cache& cache, const Object& object, bool keep, RCPtr<LGLDisplayList>& compiling,
                     const PointT<float>* recordedScale = nullptr);
    void EndCached(const RCPtr<LGLDisplayList>& compiling);
    LGLRenderContextInfo* CurrentGL() const;

    RCPtr<LFontRenderer> mFontRenderer;
    Platform::GLWindowTarget* mWindow = nullptr;
    std::unique_ptr<Platform::NativeWindow> mOwnWindow;
    void* mContext = nullptr;
    bool mDoubleBuffered = true;
    // A swap keeps the back buffer: never under GLX, so the back buffer is
    // copied to the front instead of swapped.
    bool mSwapCopies = false;
    bool mCurrent = false;
    std::uint32_t mLastPurgeTime = 0;

    ListCache mFillLists{kListCapacity};
    ListCache mOutlineLists{kListCapacity};
    ListCache mSegmentLists{kListCapacity};
    ListCache mPolylineLists{kListCapacity};
    RectListCache mRectLists{kListCapacity};
    TextureCache mTextures{kTextureCapacity};
    std::vector<LGLRenderContextInfo*> mContexts;

    std::uint64_t mCompiles = 0;
    std::uint64_t mTextureLoads = 0;
    std::uint64_t mPurges = 0;
};

} // namespace KW
