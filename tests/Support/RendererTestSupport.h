#pragma once

// Helpers for tests of drawing and text: a measuring renderer with fixed
// advances, scoped installers for the renderer hooks (measurement renderer
// and millisecond clock), and golden-image comparison.

#include "KWFramework/Renderer/LFont.h"
#include "KWFramework/Renderer/LMeasurementRenderer.h"
#include "KWFramework/Renderer/RendererServices.h"
#include "Platform/Graphics/Surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace RendererTest {

// Measures every code point as `advance` pixels wide (a surrogate pair
// counts once), with a fixed line height and ascent. Counts its calls.
class FixedAdvanceRenderer : public KW::LMeasurementRenderer {
public:
    explicit FixedAdvanceRenderer(float advance = 10.0f, int height = 12, int ascent = -10, int descent = 2)
        : mAdvance(advance), mHeight(height), mAscent(ascent), mDescent(descent)
    {
    }

    KW::KWRESULT GetFontMetrics(const KW::ConstRCPtr<KW::LFont>&, int& height, int& ascent,
                                int& descent) const override
    {
        ++metricCalls;
        height = mHeight;
        ascent = mAscent;
        descent = mDescent;
        return 0;
    }

    KW::RectT<float> MeasureText(const KW::WideString& text, const KW::ConstRCPtr<KW::LFont>&) const override
    {
        ++measureCalls;
        int codePoints = 0;
        const char16_t* chars = text.GetText();
        for (std::uint32_t i = 0; i < text.GetLength(); ++i)
            if (!(chars[i] >= 0xDC00 && chars[i] <= 0xDFFF && i > 0 && chars[i - 1] >= 0xD800 && chars[i - 1] <= 0xDBFF))
                ++codePoints;
        return {0.0f, static_cast<float>(mAscent), mAdvance * codePoints, static_cast<float>(mHeight)};
    }

    mutable int metricCalls = 0;
    mutable int measureCalls = 0;

private:
    float mAdvance;
    int mHeight;
    int mAscent;
    int mDescent;
};

// Installs a measurement renderer for the life of the object.
class ScopedMeasurementRenderer {
public:
    explicit ScopedMeasurementRenderer(KW::RCPtr<KW::LMeasurementRenderer> renderer) : mRenderer(renderer)
    {
        KW::SetMeasurementRendererSource([renderer] { return renderer; });
    }
    ~ScopedMeasurementRenderer() { KW::SetMeasurementRendererSource(nullptr); }
    ScopedMeasurementRenderer(const ScopedMeasurementRenderer&) = delete;
    ScopedMeasurementRenderer& operator=(const ScopedMeasurementRenderer&) = delete;

private:
    KW::RCPtr<KW::LMeasurementRenderer> mRenderer;
};

// Installs a renderer clock that reads `now`, for the life of the object.
class ScopedRendererClock {
public:
    explicit ScopedRendererClock(std::uint32_t start = 0) : now(std::make_shared<std::uint32_t>(start))
    {
        auto shared = now;
        KW::SetRendererClock([shared] { return *shared; });
    }
    ~ScopedRendererClock() { KW::SetRendererClock(nullptr); }
    void Set(std::uint32_t ms) { *now = ms; }
    void Advance(std::uint32_t ms) { *now += ms; }

private:
    std::shared_ptr<std::uint32_t> now;
};

// Where a test writes the pictures it makes: build/test-artifacts/<test>/.
inline std::filesystem::path ArtifactFolder()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    const std::filesystem::path folder = std::filesystem::path(KW_BIN_DIR).parent_path() / "test-artifacts" / name;
    std::filesystem::create_directories(folder);
    return folder;
}

// The channel of a premultiplied pixel word.
inline int Channel(std::uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }

// How far a picture may be from its golden image, on premultiplied
// channels: a pixel is off when one of its channels differs by more than
// `channel`; at most `pixelsOff` pixels may be off, and the mean absolute
// difference over every channel of every pixel may be at most `meanError`.
struct GoldenTolerance {
    int channel = 0;
    int pixelsOff = 0;
    double meanError = 0.0;
};

// What a comparison found.
struct GoldenComparison {
    bool sameSize = false;
    int pixelsOff = 0;
    int worst = 0;          // the largest channel difference
    double meanError = 0.0; // the mean absolute channel difference
    bool Matches(const GoldenTolerance& tolerance) const
    {
        return sameSize && pixelsOff <= tolerance.pixelsOff && meanError <= tolerance.meanError;
    }
};

// Compares two pictures; with `diff`, paints it: red where a pixel is off,
// amber where it differs within the tolerance, dark grey where it is equal.
inline GoldenComparison ComparePictures(const Platform::Surface& actual, const Platform::Surface& expected,
                                        int channelTolerance, Platform::Surface* diff = nullptr)
{
    GoldenComparison result;
    result.sameSize = expected.Width() == actual.Width() && expected.Height() == actual.Height();
    if (!result.sameSize)
        return result;
    const std::uint32_t* a = actual.Pixels();
    const std::uint32_t* e = expected.Pixels();
    const std::int64_t strideA = actual.Stride() / 4;
    const std::int64_t strideE = expected.Stride() / 4;
    std::int64_t sum = 0;
    for (int y = 0; y < actual.Height(); ++y) {
        for (int x = 0; x < actual.Width(); ++x) {
            const std::uint32_t pa = a[y * strideA + x];
            const std::uint32_t pe = e[y * strideE + x];
            int delta = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const int channel = std::abs(Channel(pa, shift) - Channel(pe, shift));
                sum += channel;
                delta = std::max(delta, channel);
            }
            if (delta > channelTolerance)
                ++result.pixelsOff;
            result.worst = std::max(result.worst, delta);
            if (diff != nullptr)
                diff->SetPixels(x, y, 1, 1,
                                delta > channelTolerance ? 0xFFFF0000u : delta > 0 ? 0xFFFFC000u : 0xFF202020u);
        }
    }
    const std::int64_t channels = std::int64_t{actual.Width()} * actual.Height() * 4;
    result.meanError = channels > 0 ? static_cast<double>(sum) / static_cast<double>(channels) : 0.0;
    return result;
}

// The golden image `golden/<name>.png` of the test's folder, read by the
// drawing library's own reader; null when it is missing.
inline std::unique_ptr<Platform::Surface> ReadGolden(const std::string& goldenName)
{
    const std::filesystem::path golden = std::filesystem::path(KW_TEST_DATA_DIR) / "golden" / (goldenName + ".png");
    return Platform::ReadPngFile(golden.c_str());
}

// Compares a surface with its golden PNG within the tolerance. On a
// mismatch, or when the golden file is missing, the actual image and a diff
// are written to the artifact folder; with KW_WRITE_GOLDEN=1 in the
// environment a missing golden is written instead, to be looked at before
// it is committed.
inline void ExpectMatchesGolden(const Platform::Surface& actual, const std::string& goldenName,
                                const GoldenTolerance& tolerance)
{
    const std::filesystem::path golden = std::filesystem::path(KW_TEST_DATA_DIR) / "golden" / (goldenName + ".png");
    std::unique_ptr<Platform::Surface> expected = ReadGolden(goldenName);
    const std::filesystem::path folder = ArtifactFolder();
    actual.WritePng((folder / (goldenName + "-actual.png")).c_str());
    if (expected == nullptr) {
        const char* write = std::getenv("KW_WRITE_GOLDEN");
        if (write != nullptr && std::string(write) == "1") {
            std::filesystem::create_directories(golden.parent_path());
            actual.WritePng(golden.c_str());
        }
        ADD_FAILURE() << "no golden image " << golden << "; actual written to " << folder;
        return;
    }
    ASSERT_EQ(expected->Width(), actual.Width()) << goldenName;
    ASSERT_EQ(expected->Height(), actual.Height()) << goldenName;
    std::unique_ptr<Platform::Surface> diff = Platform::Surface::Create(actual.Width(), actual.Height());
    const GoldenComparison found = ComparePictures(actual, *expected, tolerance.channel, diff.get());
    const bool matches = found.Matches(tolerance);
    if (!matches)
        diff->WritePng((folder / (goldenName + "-diff.png")).c_str());
    EXPECT_TRUE(matches) << goldenName << ": " << found.pixelsOff << " pixels differ by more than "
                         << tolerance.channel << " (allowed " << tolerance.pixelsOff << "), worst channel by "
                         << found.worst << ", mean error " << found.meanError << " (allowed " << tolerance.meanError
                         << "); see " << folder;
}

// The same with a channel tolerance and a number of pixels allowed beyond
// it, and no bound on the mean error beyond what those allow.
inline void ExpectMatchesGolden(const Platform::Surface& actual, const std::string& goldenName, int tolerance,
                                int maxPixelsOff = 0)
{
    ExpectMatchesGolden(actual, goldenName, GoldenTolerance{tolerance, maxPixelsOff, 255.0});
}

} // namespace RendererTest
