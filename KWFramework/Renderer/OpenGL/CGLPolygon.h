#pragma once

#include "KWFramework/Utilities/Storage/PolylineT.h"

namespace KW {

// Fills polygons through GLU's tessellator by the odd winding rule, into
// immediate-mode GL (or the display list being compiled). Crossing edges
// get new vertices from the polygon's own pool; a polygon the tessellator
// fails on draws nothing. One tessellator serves every instance and lives
// until the process ends. A current GL context is needed; GUI thread only,
// one polygon at a time.
class CGLPolygon {
public:
    CGLPolygon();
    virtual ~CGLPolygon() = default;

    void Fill(const PolylineT<float>& points);
};

} // namespace KW
