/*
 * Records and replays GL display lists from one block of consecutive names. The first BeginCompile
 * generates the names, EndCompile closes the list being recorded, and Call replays a range of them
 * by number.
 */
#include "KWFramework/Renderer/OpenGL/LGLDisplayList.h"

#include "KWFramework/Renderer/OpenGL/TextureImage.h"

namespace KW {

RCPtr<LGLDisplayList> LGLDisplayList::Create(int count) { return RCPtr<LGLDisplayList>(new LGLDisplayList(count)); }

LGLDisplayList::~LGLDisplayList()
{
    if (mFirst > 0 && glIsList(static_cast<GLuint>(mFirst))) {
        glDeleteLists(static_cast<GLuint>(mFirst), mCount);
        DrainGLErrors();
    }
    mFirst = -1;
}

KWRESULT LGLDisplayList::BeginCompile(int index)
{
    // glGenLists answers 0 when it fails; mFirst goes back to -1, so the next call tries again.
    if (mFirst == -1)
        mFirst = glGenLists(mCount);
    if (mFirst == 0) {
        mFirst = -1;
        return E_FAIL;
    }
    if (index < 0 || index >= mCount)
        return E_INVALIDARG;
    glNewList(static_cast<GLuint>(mFirst + index), GL_COMPILE);
    DrainGLErrors();
    return 0;
}

KWRESULT LGLDisplayList::EndCompile()
{
    if (mFirst == -1)
        return E_FAIL;
    glEndList();
    DrainGLErrors();
    return 0;
}

KWRESULT LGLDisplayList::Call(int start, int number) const
{
    if (mFirst == -1)
        return E_FAIL;
    // With mCount 1, Call(0, 1) passes and Call(1, 1) fails, since 1 < 2. A number of 0 is valid
    // and draws nothing.
    if (start < 0 || number < 0 || mCount < start + number)
        return E_INVALIDARG;
    for (int i = 0; i < number; ++i) {
        const auto list = static_cast<GLuint>(mFirst + start + i);
        if (!glIsList(list))
            return E_FAIL;
        glCallList(list);
        DrainGLErrors();
    }
    return 0;
}

} // namespace KW
