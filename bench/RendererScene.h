/*
 * Describes one fixed picture as raw data and replays it as draw calls on an LRenderer. Scene
 * holds the pixels, rectangles and gradient, and SceneDrawing turns them into bitmaps, fonts and
 * wide texts in its constructor, so Draw creates none of these. SceneDrawing keeps only a
 * reference to the Scene and reads it on each Draw, so the Scene must outlive it. The floor in
 * Renderer.cpp repeats these positions and their order by hand; a change here must be made there
 * too, or the picture comparison counts the difference.
 */
#pragma once

// The scene of the renderer benchmarks: one repaint of the updater's window
// (800 × 630): background, sprite-sheet button cells, a tiled and a
// stretched strip, colorizer fills, label lines and one clip per control,
// drawn through any renderer.

#include "KWFramework/ControlBase/LColorizer.h"
#include "KWFramework/Renderer/LFont.h"
#include "KWFramework/Renderer/LRenderer.h"
#include "KWFramework/Utilities/Graphics/LBitmap.h"

#include <cstring>
#include <vector>

namespace BenchScene {

using namespace KW;

constexpr int kWidth = 800;
constexpr int kHeight = 630;

struct Label {
    const char* text;
    int x;
    int y;
    float points;
};

// The last literal is split after \x9F because a hex escape takes in each hex digit that follows,
// and the letter e is one.
const Label kLabels[] = {
    {"TORVEX Firmware Updater", 40, 30, 12},   {"Device state: In normal mode", 40, 80, 10},
    {"Device firmware: 2.4.1.0", 40, 105, 10}, {"Image firmware: 2.5.0.3", 40, 130, 10},
    {"Update result: none yet", 40, 155, 10},  {"UPDATE FIRMWARE", 72, 472, 9},
    {"EXIT", 352, 472, 9},                     {"Time remaining: 00:42", 40, 420, 9},
    {"Do not disconnect the device", 40, 560, 8}, {"Gr\xC3\xB6\xC3\x9F" "e \xE2\x80\x93 Version 3", 600, 600, 8},
};

struct Fill {
    RectT<int> rect;
    std::uint32_t argb;
};

// A pixel pattern standing in for a decoded image.
std::vector<std::uint32_t> MakePixels(int width, int height, std::uint32_t seed)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    // Alpha is fixed at 0xFF, so the pattern is opaque. With seed 1, x = 2 and y = 3 give red 15,
    // green 18 and blue 1: 0xFF0F1201.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y) * width + x] =
                0xFF000000u | (((x * 7 + seed) & 0xFF) << 16) | (((y * 5 + seed * 3) & 0xFF) << 8) | ((x ^ y) & 0xFF);
    return pixels;
}

RCPtr<LBitmap> MakeBitmap(const std::vector<std::uint32_t>& pixels, int width, int height)
{
    RCPtr<LBitmap> bitmap = LBitmap::CreateFilledBitmap({width, height}, ColorRGBA());
    // Copied row by row, since the bitmap's stride need not be width * 4.
    for (int y = 0; y < height; ++y)
        std::memcpy(bitmap->GetImageBuffer()->GetRow(y), &pixels[static_cast<std::size_t>(y) * width], width * 4u);
    return bitmap;
}

struct Scene {
    std::vector<std::uint32_t> background = MakePixels(kWidth, kHeight, 1);
    std::vector<std::uint32_t> sheet = MakePixels(160, 160, 2); // four 160 × 40 button cells
    std::vector<std::uint32_t> strip = MakePixels(10, 20, 3);
    std::vector<Fill> fills;
    std::vector<RectT<int>> controls;
    RCPtr<LBitmap> gradient; // a gradient colorizer's bitmap at its part's size

    Scene()
    {
        // Five columns by four rows, odd fills half transparent. Fill 7 lies at 320,240 with
        // colour 0x80018200; the mask keeps the product's overflow out of the alpha byte.
        for (int i = 0; i < 20; ++i)
            fills.push_back({{20 + (i % 5) * 150, 200 + (i / 5) * 40, 140, 30},
                             (i % 2 == 0 ? 0xFF000000u : 0x80000000u) | (0x203040u * (i + 1) & 0xFFFFFF)});
        for (int i = 0; i < 20; ++i)
            controls.push_back({10 + (i % 4) * 195, 10 + (i / 4) * 120, 190, 115});
        gradient = LBitmap::CreateColorizedBitmap(
            MakeColorizer(ColorRGBA(0.1f, 0.3f, 0.8f, 1), kColorizerLinearGradient, ColorRGBA(0.9f, 0.9f, 1, 1), 0, 0,
                          0, 1),
            1.0f, {760, 40});
    }
};

// The scene's images, fonts and texts, made once, drawn through a renderer.
class SceneDrawing {
public:
    explicit SceneDrawing(const Scene& scene) : mScene(scene)
    {
        mBackground = MakeBitmap(scene.background, kWidth, kHeight);
        mSheet = MakeBitmap(scene.sheet, 160, 160);
        mStrip = MakeBitmap(scene.strip, 10, 20);
        for (int i = 0; i < 4; ++i)
            mCells.push_back(mSheet->CreateSubBitmap({0, i * 40, 160, 40}));
        // Fonts and texts both follow the order of kLabels, so one index serves all three in Draw.
        for (const Label& label : kLabels)
            mFonts.push_back(LFont::GetFont(u"DejaVu Sans", label.points, 0));
        for (const Label& label : kLabels) {
            WideString text;
            ConvertUtf8ToWide(text, label.text, -1);
            mTexts.push_back(text);
        }
    }

    void Draw(LRenderer& renderer) const
    {
        renderer.DrawBitmap(mBackground, {0, 0, kWidth, kHeight}, kResizeStretch);
        // Nothing is drawn inside these clips: they add only the cost of a push and its matching
        // pop.
        for (std::size_t c = 0; c < mScene.controls.size(); ++c) {
            const RectT<int>& r = mScene.controls[c];
            const RectT<double> bounds{double(r.x), double(r.y), double(r.width), double(r.height)};
            renderer.PushClip(bounds, bounds, nullptr, true);
            renderer.PopState();
        }
        renderer.DrawBitmap(mScene.gradient, {20, 180, 760, 40}, kResizeStretch);
        // The top row of fills overlaps the gradient's lower 20 pixels, so the gradient must
        // already be there to blend with.
        for (const Fill& fill : mScene.fills) {
            ColorRGBA colour;
            colour.FromARGB(fill.argb);
            renderer.FillRect(fill.rect, colour, true);
        }
        renderer.DrawBitmap(mStrip, {20, 380, 760, 20}, kResizeTile);
        renderer.DrawBitmap(mStrip, {20, 400, 760, 20}, kResizeStretch);
        // Button 4 sits at 300,510 and shows cell 0 again. The bitmap goes to 0,0 because the
        // pushed bounds set the origin.
        for (int b = 0; b < 6; ++b) {
            const RectT<double> bounds{40.0 + (b % 3) * 260, 450.0 + (b / 3) * 60, 160, 40};
            renderer.PushClip(bounds, bounds, nullptr, true);
            renderer.DrawBitmap(mCells[static_cast<std::size_t>(b % 4)], {0, 0, 160, 40}, kResizeStretch);
            renderer.PopState();
        }
        // Labels come last, as two of them lie on buttons.
        for (std::size_t i = 0; i < mTexts.size(); ++i)
            renderer.DrawText(mTexts[i], mFonts[i], {kLabels[i].x, kLabels[i].y}, ColorRGBA(0.05f, 0.05f, 0.1f, 1));
    }

    const RCPtr<LFont>& GetFont(std::size_t i) const { return mFonts[i]; }

private:
    const Scene& mScene;
    RCPtr<LBitmap> mBackground, mSheet, mStrip;
    std::vector<RCPtr<LBitmap>> mCells;
    std::vector<RCPtr<LFont>> mFonts;
    std::vector<WideString> mTexts;
};

} // namespace BenchScene
