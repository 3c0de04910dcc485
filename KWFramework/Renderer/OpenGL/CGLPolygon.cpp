/*
 * Fills a polygon of any shape, concave or self-crossing, by letting GLU cut it into simple
 * primitives and drawing those with immediate-mode OpenGL. The constructor sets up one tessellator
 * that all objects share. Fill feeds it the points, the callbacks collect the result in a
 * Tessellation on the stack, and drawing starts only once the whole polygon has gone through
 * without an error.
 */
#include "KWFramework/Renderer/OpenGL/CGLPolygon.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <array>
#include <deque>
#include <vector>

namespace KW {

namespace {

#ifndef CALLBACK
#define CALLBACK
#endif

using Vertex = std::array<double, 3>;

// What one polygon's tessellation gives: its primitives, the vertices the
// crossings made (their addresses stay put while the polygon is open), and
// whether GLU reported an error.
struct Tessellation {
    // The vertices are borrowed pointers into the shared coordinates or into made, so they hold
    // only during one Fill.
    struct Primitive {
        GLenum mode;
        std::vector<const double*> vertices;
    };
    std::vector<Primitive> primitives;
    std::deque<Vertex> made;
    bool failed = false;
};

GLUtesselator*& SharedTessellator()
{
    static GLUtesselator* tessellator = nullptr;
    return tessellator;
}

std::vector<double>& SharedCoordinates()
{
    static std::vector<double> coordinates;
    return coordinates;
}

void CALLBACK OnBegin(GLenum mode, void* data)
{
    static_cast<Tessellation*>(data)->primitives.push_back({mode, {}});
}

void CALLBACK OnVertex(void* vertex, void* data)
{
    auto* tessellation = static_cast<Tessellation*>(data);
    if (!tessellation->primitives.empty())
        tessellation->primitives.back().vertices.push_back(static_cast<const double*>(vertex));
}

// Nothing needs closing, as the next OnBegin starts a new primitive.
void CALLBACK OnEnd(void*) {}

// GLU calls this where edges cross or points merge, and later hands the address put in out to
// OnVertex like that of an input point.
void CALLBACK OnCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* data)
{
    auto* tessellation = static_cast<Tessellation*>(data);
    tessellation->made.push_back({coords[0], coords[1], coords[2]});
    *out = tessellation->made.back().data();
}

void CALLBACK OnError(GLenum, void* data) { static_cast<Tessellation*>(data)->failed = true; }

using Callback = void(CALLBACK*)();

} // namespace

CGLPolygon::CGLPolygon()
{
    GLUtesselator*& tessellator = SharedTessellator();
    if (tessellator != nullptr)
        return;
    // On failure the shared pointer stays null: Fill draws nothing, and the next constructor tries
    // again.
    tessellator = gluNewTess();
    if (tessellator == nullptr)
        return;
    // All points have z 0, so the normal is known and GLU needn't work it out.
    gluTessNormal(tessellator, 0, 0, 1);
    gluTessProperty(tessellator, GLU_TESS_TOLERANCE, 1.0);
    // Areas enclosed an even number of times stay empty, such as the middle of a five-pointed star
    // drawn in one stroke.
    gluTessProperty(tessellator, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    // The DATA forms pass on the pointer given to gluTessBeginPolygon, which is how the callbacks
    // reach the Tessellation of the running Fill.
    gluTessCallback(tessellator, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(&OnBegin));
    gluTessCallback(tessellator, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(&OnVertex));
    gluTessCallback(tessellator, GLU_TESS_END_DATA, reinterpret_cast<Callback>(&OnEnd));
    gluTessCallback(tessellator, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(&OnCombine));
    gluTessCallback(tessellator, GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(&OnError));
}

void CGLPolygon::Fill(const PolylineT<float>& points)
{
    GLUtesselator* tessellator = SharedTessellator();
    const std::uint32_t count = points.GetCount();
    if (tessellator == nullptr || count < 3)
        return;
    // The tessellator keeps the vertex addresses until the polygon ends, so
    // the array is sized before the first vertex is given.
    std::vector<double>& coordinates = SharedCoordinates();
    // The array only grows, so later polygons reuse it; 5 points need 15 doubles.
    if (coordinates.size() < 3 * std::size_t{count})
        coordinates.resize(3 * std::size_t{count});
    Tessellation tessellation;
    gluTessProperty(tessellator, GLU_TESS_BOUNDARY_ONLY, 0);
    gluTessBeginPolygon(tessellator, &tessellation);
    gluTessBeginContour(tessellator);
    const PointT<float>* data = points.GetData();
    for (std::uint32_t i = 0; i < count; ++i) {
        double* vertex = &coordinates[3 * std::size_t{i}];
        vertex[0] = data[i].x;
        vertex[1] = data[i].y;
        vertex[2] = 0.0;
        // The first pointer is the position GLU reads, the second is what OnVertex gets back.
        gluTessVertex(tessellator, vertex, vertex);
    }
    gluTessEndContour(tessellator);
    gluTessEndPolygon(tessellator);
    // A polygon is drawn whole or not at all.
    if (tessellation.failed)
        return;
    for (const Tessellation::Primitive& primitive : tessellation.primitives) {
        glBegin(primitive.mode);
        for (const double* vertex : primitive.vertices)
            glVertex3dv(vertex);
        glEnd();
    }
}

} // namespace KW
