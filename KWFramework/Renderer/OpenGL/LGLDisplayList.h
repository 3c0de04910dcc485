#pragma once

#include "KWFramework/ObjectBase/KWResult.h"
#include "KWFramework/ObjectBase/LRefCountedObject.h"
#include "KWFramework/ObjectBase/RCPtr.h"

#include <GL/gl.h>

#include <cstdint>

namespace KW {

// A block of consecutive display lists whose names are generated at the
// first compile. A block whose names could not be generated keeps first
// -1: it ends and calls nothing (E_FAIL) and counts as empty. The rendering
// context that made it must be current; GUI thread only.
class LGLDisplayList : public virtual LRefCountedObject {
public:
    static RCPtr<LGLDisplayList> Create(int count);
    ~LGLDisplayList() override;

    // Starts recording list index (GL_COMPILE); E_FAIL without names.
    KWRESULT BeginCompile(int index);
    KWRESULT EndCompile();
    // Replays lists start to start + number - 1; E_INVALIDARG past the
    // count, E_FAIL without names or at the first list GL does not know.
    KWRESULT Call(int start, int number) const;

    std::int64_t GetFirst() const { return mFirst; }
    int GetCount() const { return mCount; }
    bool IsEmpty() const { return mFirst < 0; }

    // A list whose vertices were scaled when it was recorded fits that scale
    // alone, and one recorded without a scale fits only callers that scale
    // their own matrix.
    void SetRecordedScale(float x, float y)
    {
        mScaled = true;
        mScaleX = x;
        mScaleY = y;
    }
    bool IsRecordedScaled() const { return mScaled; }
    bool IsRecordedAt(float x, float y) const { return mScaled && mScaleX == x && mScaleY == y; }

private:
    explicit LGLDisplayList(int count) : mCount(count) {}

    std::int64_t mFirst = -1;
    int mCount = 1;
    bool mScaled = false;
    float mScaleX = 0.0f;
    float mScaleY = 0.0f;
};

} // namespace KW
