#pragma once

namespace KW {

class IUndoable {
public:
    virtual ~IUndoable() = default;
    virtual void Undo() = 0;

protected:
    IUndoable() = default;
    IUndoable(const IUndoable&) = default;
    IUndoable& operator=(const IUndoable&) = default;
};

} // namespace KW
