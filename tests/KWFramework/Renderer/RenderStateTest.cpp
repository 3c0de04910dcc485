/*
 * Checks the renderer's bracket of start and finish, its factory, its rounding and its stack of
 * saved states. State belongs to the current context, so the state tests run inside a bracket that
 * their fixture opens and closes. They compare whole states before and after matching pushes and
 * pops, or single fields where a worked value is known. The last test covers the D3D9 kind, which
 * keeps no context stack and answers with fixed results.
 */
#include "KWFramework/ObjectBase/ExceptionBase.h"
#include "KWFramework/Renderer/D3D9/LD3D9Renderer.h"
#include "KWFramework/Renderer/LRenderer.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>

using namespace KW;

namespace {

RCPtr<LRenderer> MakeRenderer(int kind = kRendererGDI)
{
    RCPtr<LRenderer> renderer;
    LRenderer::Create(renderer, kind, {0, 0, 10, 10}, nullptr);
    return renderer;
}

RCPtr<LRenderContextInfo> MakeContext(LRenderer& renderer)
{
    RCPtr<LRenderContextInfo> context;
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value;
    // after a failure the context is returned as it stands.
    EXPECT_EQ(0, renderer.InitRenderContextInfo({0, 0, 16, 16}, nullptr, true, context));
    return context;
}

// The message of a runtime error, checked by details and function only.
template <class Kind, class Call>
void ExpectThrows(Call call, const std::string& start, const std::string& function)
{
    // Three outcomes are told apart: no exception is recorded as a failure, a Kind is checked by
    // its message, and an exception of another type passes through to the test framework. The
    // message has to begin with start and to carry the function name between two " : " separators.
    try {
        call();
        ADD_FAILURE() << "no exception, expected " << start;
    } catch (const Kind& error) {
        const std::string message = error.what();
        EXPECT_EQ(0u, message.find(start)) << message;
        EXPECT_NE(std::string::npos, message.find(" : " + function + " : ")) << message;
    }
}

// Needs a started context, as the current one is dereferenced. The result refers to live state, so
// a caller that wants to compare later has to copy it.
const RenderState& State(LRenderer& renderer) { return renderer.GetCurrentContext()->GetState(); }

bool SameState(const RenderState& a, const RenderState& b)
{
    // Coordinates and alpha are compared exactly, because a pop has to bring back the very values
    // and not near ones. Stencils are compared by identity, so another stencil of the same size
    // counts as different.
    return a.originX == b.originX && a.originY == b.originY && a.clip.x == b.clip.x && a.clip.y == b.clip.y &&
           a.clip.width == b.clip.width && a.clip.height == b.clip.height && a.alpha == b.alpha &&
           a.stencilSet == b.stencilSet && a.stencil.Get() == b.stencil.Get();
}

class RenderStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        renderer = MakeRenderer();
        context = MakeContext(*renderer);
        renderer->RenderStart(context);
    }
    void TearDown() override
    {
        // A finish without a matching start throws, so it is called only while a context is still
        // open.
        if (renderer->GetContextDepth() > 0)
            renderer->RenderFinish(context);
    }

    RCPtr<LRenderer> renderer;
    RCPtr<LRenderContextInfo> context;
};

} // namespace

TEST(RendererBrackets, StartAndFinishCheckTheContextStack)
{
    RCPtr<LRenderer> renderer = MakeRenderer();
    RCPtr<LRenderContextInfo> window = MakeContext(*renderer);
    RCPtr<LRenderContextInfo> cache = MakeContext(*renderer);
    const std::string function = "KW::LRenderer::RenderStart";

    ExpectThrows<std::runtime_error>([&] { renderer->RenderStart(nullptr); }, "Runtime Error : Render context is NULL",
                                     function);
    // With nothing started there is no context to match, and the finish is refused with the same
    // message as a finish in the wrong order.
    ExpectThrows<std::runtime_error>([&] { renderer->RenderFinish(window); },
                                     "Runtime Error : RenderFinish context does not match RenderStart context",
                                     "KW::LRenderer::RenderFinish");

    renderer->RenderStart(window);
    renderer->RenderStart(cache);
    // Reentry is refused also when another context was started after it.
    ExpectThrows<std::runtime_error>([&] { renderer->RenderStart(window); },
                                     "Runtime Error : Render context reentered.", function);
    // Contexts close in reverse order: cache was started last, so window cannot be finished before
    // it.
    ExpectThrows<std::runtime_error>([&] { renderer->RenderFinish(window); },
                                     "Runtime Error : RenderFinish context does not match RenderStart context",
                                     "KW::LRenderer::RenderFinish");
    // The refused calls have left the stack alone: window and cache are still on it, with cache on
    // top.
    EXPECT_EQ(2u, renderer->GetContextDepth());
    EXPECT_EQ(cache.Get(), renderer->GetCurrentContext());
    renderer->RenderFinish(cache);
    renderer->RenderFinish(window);
    EXPECT_EQ(0u, renderer->GetContextDepth());
}

TEST(RendererFactory, KindsAndRefusals)
{
    EXPECT_EQ(kRendererGDI, MakeRenderer(kRendererGDI)->GetRendererType());
    EXPECT_EQ(kRendererD3D9, MakeRenderer(kRendererD3D9)->GetRendererType());
    RCPtr<LRenderer> kept = MakeRenderer(kRendererGDI);
    const LRenderer* before = kept.Get();
    // One kind above and one below the accepted range. A refused call has to leave the caller's
    // pointer as it was, so a renderer already held survives the failure.
    for (int kind : {3, -1}) {
        ExpectThrows<std::domain_error>([&] { LRenderer::Create(kept, kind, {}, nullptr); }, "Domain Error : ",
                                        "KW::LRenderer::Create");
        EXPECT_EQ(before, kept.Get());
    }
}

TEST(RendererRounding, HalfAwayAndTolerantFloor)
{
    struct Case {
        double value;
        double round;
        double floor;
    };
    // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3, while the floor of -2.5 is
    // also -3. The value 2.9999999999999996 is the nearest double below 3: a plain floor would
    // give 2, the tolerant one gives 3. Zero and negative zero compare equal, so the sign of a
    // zero result is not checked.
    const Case cases[] = {{2.5, 3, 2},   {-2.5, -3, -3}, {-0.0, 0, 0},   {0.4, 0, 0},
                          {-0.5, -1, -1}, {-3.0, -3, -3}, {2.9999999999999996, 3, 3}, {10.4, 10, 10}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.round, LRenderer::RoundHalfAway(c.value)) << c.value;
        EXPECT_EQ(c.floor, LRenderer::FloorTolerant(c.value)) << c.value;
    }
}

TEST_F(RenderStateTest, DefaultClipCoversEveryReachablePoint)
{
    const RectT<double>& clip = State(*renderer).clip;
    EXPECT_LE(clip.x, -5e15);
    // The clip is stored as a corner and a size, so the far edge is a sum: a far-off corner with
    // too small a size would fail here.
    EXPECT_GE(clip.x + clip.width, 5e15);
    EXPECT_LE(clip.y, -5e15);
    EXPECT_GE(clip.y + clip.height, 5e15);
}

TEST_F(RenderStateTest, PushClipAndTranslateCases)
{
    struct Case {
        const char* name;
        PointT<double> startOrigin;
        RectT<double> bounds;
        RectT<double> clip;
        bool relative;
        PointT<double> origin;
        RectT<double> storedClip;
    };
    // In the first case the origin rounds from (10.4, 20.6) to (10, 21). Seen from there the
    // bounds start at (0.4, -0.4), which floors to (0, -1), and the clip of 1000 is cut to the
    // bounds' 100 by 50. In the second the start origin is not added, and the 10 by 10 clip is not
    // cut to the 5 by 5 bounds. In the third 50 with width -20 becomes 30 with width 20.
    const Case cases[] = {
        {"relative worked example", {0, 0}, {10.4, 20.6, 100, 50}, {0, 0, 1000, 1000}, true, {10, 21}, {0, -1, 100, 50}},
        {"absolute bounds, clip kept as given", {100, 200}, {110, 220, 5, 5}, {3.5, 4.25, 10, 10}, false, {110, 220},
         {3, 4, 10, 10}},
        {"negative width normalised", {0, 0}, {0, 0, 1, 1}, {50, 0, -20, 10}, false, {0, 0}, {30, 0, 20, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer->PushState();
        renderer->Translate(c.startOrigin);
        renderer->PushClip(c.bounds, c.clip, nullptr, c.relative);
        const RenderState& state = State(*renderer);
        EXPECT_EQ(c.origin.x, state.originX);
        EXPECT_EQ(c.origin.y, state.originY);
        EXPECT_EQ(c.storedClip.x, state.clip.x);
        EXPECT_EQ(c.storedClip.y, state.clip.y);
        EXPECT_EQ(c.storedClip.width, state.clip.width);
        EXPECT_EQ(c.storedClip.height, state.clip.height);
        renderer->PopState();
        // The first pop takes back PushClip; this one takes back PushState and with it the
        // Translate made after it, so the next case starts from the default state.
        renderer->PopState();
        EXPECT_TRUE(SameState(RenderState(), State(*renderer)));
    }
}

TEST_F(RenderStateTest, PushTranslateNeedsASavedStateAndRoundsAway)
{
    renderer->PushTranslate({2.5, -2.5});
    EXPECT_TRUE(SameState(RenderState(), State(*renderer)));
    EXPECT_TRUE(context->GetSavedStates().empty());
    // A pop with nothing saved is harmless too: the state stays at its defaults.
    renderer->PopState();
    EXPECT_TRUE(SameState(RenderState(), State(*renderer)));

    renderer->PushState();
    renderer->SetClipRect({0, 0, 50, 50});
    renderer->PushTranslate({2.5, -2.5});
    EXPECT_EQ(3, State(*renderer).originX);
    EXPECT_EQ(-3, State(*renderer).originY);
    // The clip stays where it was while the origin moves by (3, -3), so in the new local
    // coordinates its corner goes from (0, 0) to (-3, 3).
    EXPECT_EQ(-3, State(*renderer).clip.x);
    EXPECT_EQ(3, State(*renderer).clip.y);
    renderer->PopState();
    renderer->PopState();
    EXPECT_TRUE(SameState(RenderState(), State(*renderer)));
}

TEST_F(RenderStateTest, SecondStencilIsANewOneOfTheSameSize)
{
    RCPtr<LStencil> first;
    RCPtr<LStencil> second;
    LStencil::Create(first, {4, 5});
    LStencil::Create(second, {7, 8});
    renderer->PushClip({0, 0, 10, 10}, {0, 0, 10, 10}, first, true);
    EXPECT_TRUE(State(*renderer).stencilSet);
    const LStencil* installed = State(*renderer).stencil.Get();
    ASSERT_NE(nullptr, installed);
    EXPECT_EQ(4, installed->GetSize().x);
    renderer->PushClip({0, 0, 10, 10}, {0, 0, 10, 10}, second, true);
    ASSERT_NE(nullptr, State(*renderer).stencil.Get());
    // The installed stencil is another object than the one passed in, but has its size of 7 by 8.
    // Popping then brings back the 4 by 5 one, and after that none.
    EXPECT_NE(second.Get(), State(*renderer).stencil.Get());
    EXPECT_EQ(7, State(*renderer).stencil->GetSize().x);
    EXPECT_EQ(8, State(*renderer).stencil->GetSize().y);
    renderer->PopState();
    ASSERT_NE(nullptr, State(*renderer).stencil.Get());
    EXPECT_EQ(4, State(*renderer).stencil->GetSize().x);
    renderer->PopState();
    EXPECT_EQ(nullptr, State(*renderer).stencil.Get());
    EXPECT_FALSE(State(*renderer).stencilSet);
}

TEST_F(RenderStateTest, RandomPushesAndPopsRestoreEveryField)
{
    // The fixed seed makes a failing run repeatable with the same standard library.
    std::mt19937 random(1234);
    std::uniform_real_distribution<double> coordinate(-500.0, 500.0);
    std::uniform_int_distribution<int> operation(0, 3);
    for (int run = 0; run < 50; ++run) {
        renderer->GetCurrentContext()->GetState().alpha = 0.75f;
        const RenderState before = State(*renderer);
        std::vector<RenderState> expected;
        for (int step = 0; step < 20; ++step) {
            // A copy, not a reference: the live state changes with the push that follows, and the
            // copy is what the matching pop must restore.
            const RenderState now = State(*renderer);
            if (!expected.empty() && operation(random) == 0) {
                renderer->PopState();
                EXPECT_TRUE(SameState(expected.back(), State(*renderer))) << "run " << run << " step " << step;
                expected.pop_back();
                continue;
            }
            const int kind = operation(random);
            // Without a saved state a translate push does nothing at all.
            if (kind == 1 && context->GetSavedStates().empty())
                continue;
            // The expected list mirrors the saved states one for one, so it grows only for calls
            // that really save.
            expected.push_back(now);
            switch (kind) {
            case 0:
                renderer->PushState();
                break;
            case 1:
                renderer->PushTranslate({coordinate(random), coordinate(random)});
                break;
            // Kinds 2 and 3 both land here, so clips make up half of the draws. The negative
            // height also sends the clip through normalisation, and about one push in four carries
            // a stencil.
            default: {
                RCPtr<LStencil> stencil;
                if (operation(random) == 0)
                    LStencil::Create(stencil, {3, 3});
                renderer->PushClip({coordinate(random), coordinate(random), 100, 80},
                                   {coordinate(random), coordinate(random), 300, -40}, stencil, operation(random) < 2);
                break;
            }
            }
            // Changing alpha after the push makes the live state differ from the saved one, so a
            // pop that forgot alpha would show.
            renderer->GetCurrentContext()->GetState().alpha *= 0.5f;
        }
        while (!expected.empty()) {
            renderer->PopState();
            EXPECT_TRUE(SameState(expected.back(), State(*renderer)));
            expected.pop_back();
        }
        EXPECT_TRUE(SameState(before, State(*renderer)));
    }
}

TEST(PlaceholderRenderer, AnswersWithZerosAndNotImplemented)
{
    RCPtr<LRenderer> renderer = MakeRenderer(kRendererD3D9);
    RCPtr<LRenderContextInfo> context = MakeContext(*renderer);
    EXPECT_EQ(0, context->GetMaxSurfaceSize().first);
    EXPECT_EQ(0, context->GetMaxSurfaceSize().second);
    EXPECT_EQ(0, renderer->RenderStart(nullptr));
    EXPECT_EQ(0, renderer->RenderStart(context));
    // Starting the same context twice raises no reentry error here, and the depth stays 0.
    EXPECT_EQ(0, renderer->RenderStart(context));
    EXPECT_EQ(0u, renderer->GetContextDepth());
    // Distinct non-zero values show that the outputs are left untouched although the call reports
    // 0.
    int height = 7, ascent = 8, descent = 9;
    EXPECT_EQ(0, renderer->GetFontMetrics(nullptr, height, ascent, descent));
    EXPECT_EQ(7, height);
    EXPECT_EQ(8, ascent);
    EXPECT_EQ(9, descent);
    const RectT<float> box = renderer->MeasureText(u"anything", nullptr);
    EXPECT_EQ(0.0f, box.x + box.y + box.width + box.height);
    EXPECT_EQ(E_NOTIMPL, renderer->DrawRenderContext(context, {0, 0}, {0, 0, 1, 1}));
    EXPECT_EQ(E_NOTIMPL, renderer->ScrollRenderContext(context, {1, 1}));
    // Push and pop run with no context on the stack; the test asks only that they return.
    renderer->PushClip({1, 1, 2, 2}, {0, 0, 5, 5}, nullptr, true);
    renderer->PopState();
    EXPECT_EQ(0, renderer->RenderFinish(context));
}
