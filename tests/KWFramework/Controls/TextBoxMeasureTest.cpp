// The text box places its caret, its character boxes and its selection by
// the advance of the text, also where the renderer's measured box holds a
// padding beside the text, as the desktop renderer's does.

#include "StandardControlsTestSupport.h"

#include "KWFramework/Controls/LTextBox.h"
#include "KWFramework/Renderer/RendererServices.h"

namespace {

using namespace StandardControlsTest;

// Every character 8 pixels wide, and 3 pixels more around any text.
class PaddedMeasureRenderer : public RecordingRenderer {
public:
    static constexpr int kPadding = 3;

    RectT<float> MeasureText(const WideString& text, const ConstRCPtr<LFont>& font) const override
    {
        RectT<float> box = RecordingRenderer::MeasureText(text, font);
        if (box.width > 0)
            box.width += kPadding;
        return box;
    }
};

class TextBoxMeasureTest : public ControlsFixture {
protected:
    void SetUp() override
    {
        SetMeasurementRendererSource([this] { return RCPtr<LMeasurementRenderer>(measurer.Get()); });
        std::vector<RCPtr<LLookDescriptor>> looks;
        for (std::uint32_t i = 0; i < 12; ++i)
            looks.push_back(SolidLook(0xFFF0F0F0u + i, {}, SolidPart(0xFF000000u)));
        Install({Make({u"Framework.TextBox", u"box", FixedLayout(10, 10, 200, 20), looks})});
        box = Find<LTextBox>(window.root->GetRootControl(), {u"box"});
        ASSERT_NE(box, nullptr);
        box->SetText(u"abcd");
    }
    void TearDown() override
    {
        static const RCPtr<RecordingRenderer>* const plain = new RCPtr<RecordingRenderer>(new RecordingRenderer());
        SetMeasurementRendererSource([] { return RCPtr<LMeasurementRenderer>(plain->Get()); });
    }

    RCPtr<PaddedMeasureRenderer> measurer{new PaddedMeasureRenderer()};
    LTextBox* box = nullptr;
};

TEST_F(TextBoxMeasureTest, CaretCharactersAndHitsFollowTheAdvanceNotThePadding)
{
    box->SetCaretPosition(0, true);
    const float start = box->GetCaretRect().x;
    const float origin = box->GetCharacterRect(0).x;
    EXPECT_EQ(start, origin - 1.0f) << "the caret stands one pixel before the character";
    for (std::int32_t i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        box->SetCaretPosition(i, true);
        EXPECT_EQ(box->GetCaretRect().x, start + 8.0f * i);
        EXPECT_EQ(box->GetCharacterRect(i).x, origin + 8.0f * i);
    }
    for (std::int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(box->GetCharacterRect(i).width, 7.0f) << i;
    // A point in the left half of the third character is before it, in its
    // right half after it.
    const double y = box->GetCharacterRect(0).y + 2;
    EXPECT_EQ(box->GetCharacterIndexAt({origin + 16 + 2 - box->GetScrollOffset().x, y}), 2);
    EXPECT_EQ(box->GetCharacterIndexAt({origin + 16 + 5 - box->GetScrollOffset().x, y}), 3);
}

} // namespace
