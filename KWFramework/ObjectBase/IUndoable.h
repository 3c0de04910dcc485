/*
 * Adds an undo operation to a text form, and a virtual destructor that makes deletion through
 * IUndoable valid.
 */
#pragma once

#include "KWFramework/ObjectBase/IStringable.h"

namespace KW {

class IUndoable : public IStringable {
public:
    virtual ~IUndoable() = default;
    virtual void Undo() = 0;

protected:
    IUndoable() = default;
    IUndoable(const IUndoable&) = default;
    IUndoable& operator=(const IUndoable&) = default;
};

} // namespace KW
