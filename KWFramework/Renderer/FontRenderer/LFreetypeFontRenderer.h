#pragma once

#include "KWFramework/Renderer/FontRenderer/LFontRenderer.h"

namespace KW {

// The font renderer over FreeType. Each font's file comes from the font
// file table (LFontFileInfo), which construction builds and destruction
// empties; FreeType's cache manager keeps the opened faces and sizes (8
// faces, 16 sizes, 4 MiB). Fonts below 8 points are rasterised in mono,
// larger ones anti-aliased. A font size that is not finite or lies outside
// (0, 1000] points has no size: metrics fail and nothing is laid out.
//
// The FreeType state is process-wide, so one renderer lives at a time:
// making a second while one lives raises a logic error. GUI thread only.
class LFreetypeFontRenderer : public LFontRenderer {
public:
    LFreetypeFontRenderer(const RCPtr<LGlyphProcessor>& first, const RCPtr<LGlyphProcessor>& own);
    ~LFreetypeFontRenderer() override;

    KWRESULT GetFontMetrics(const ConstRCPtr<LFont>& font, int& height, int& ascent, int& descent) override;
    int RenderText(const WideString& text, const ConstRCPtr<LFont>& font, const RCPtr<LGlyphProcessor>& processor,
                   int start, float maxWidth, int flags) override;

    // Whether the size is one a font may be laid out at.
    static bool IsUsableSize(float points);
};

} // namespace KW
