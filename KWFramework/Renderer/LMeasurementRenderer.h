#pragma once

#include "KWFramework/ObjectBase/ConstRCPtr.h"
#include "KWFramework/ObjectBase/KWResult.h"
#include "KWFramework/ObjectBase/LRefCountedObject.h"
#include "KWFramework/Utilities/Storage/RectT.h"
#include "KWFramework/Utilities/Storage/StringT.h"

namespace KW {

class LFont;

// The two measuring operations, so that fonts and text layout can measure
// without a drawing renderer.
class LMeasurementRenderer : public virtual LRefCountedObject {
public:
    // Line height, ascent (negative: the top of the cell lies at baseline +
    // ascent) and descent (positive), in whole pixels.
    virtual KWRESULT GetFontMetrics(const ConstRCPtr<LFont>& font, int& height, int& ascent, int& descent) const = 0;
    // The box of the text set on one line, relative to its baseline origin;
    // y is the top and is negative.
    virtual RectT<float> MeasureText(const WideString& text, const ConstRCPtr<LFont>& font) const = 0;
};

} // namespace KW
