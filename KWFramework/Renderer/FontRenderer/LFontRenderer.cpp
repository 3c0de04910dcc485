/*
 * Measures text by running RenderText into the renderer's own processor with the measuring flags
 * and then reading back the bounds it collected.
 */
#include "KWFramework/Renderer/FontRenderer/LFontRenderer.h"

#include "KWFramework/Renderer/LFont.h"

#include <algorithm>

namespace KW {

RectT<float> LFontRenderer::MeasureText(const WideString& text, const ConstRCPtr<LFont>& font)
{
    RenderText(text, font, mOwnProcessor, 0, 0.0f, kMeasureFlags);
    float left = 0, top = 0, right = 0, bottom = 0;
    GetTextBounds(left, top, right, bottom);
    const float ascent = font != nullptr ? static_cast<float>(font->GetAscent()) : 0.0f;
    const float descent = font != nullptr ? static_cast<float>(font->GetDescent()) : 0.0f;
    // The box covers at least the font's ascent to descent: top -9, bottom 1, ascent -12 and
    // descent 3 give y -12 and height 15.
    const float y = std::min(top, ascent);
    return {left, y, right + 1.0f - left, std::max(bottom, descent) - y};
}

void LFontRenderer::GetTextBounds(float& left, float& top, float& right, float& bottom) const
{
    if (mOwnProcessor == nullptr) {
        left = top = right = bottom = 0.0f;
        return;
    }
    mOwnProcessor->GetBounds(left, top, right, bottom);
}

} // namespace KW
