#pragma once

#include "KWFramework/ObjectBase/KWResult.h"
#include "KWFramework/ObjectBase/LRefCountedObject.h"
#include "KWFramework/ObjectBase/RCPtr.h"

#include <string>

namespace KW {

// Work that a RetriggerableThreader or a TThreadPool runs on its thread.
class LThreadWorker : public virtual LRefCountedObject {
public:
    // Does one piece of work with the parameter given to the trigger; runs on
    // the worker thread. An exception is caught by the thread that runs it
    // and counts as E_FAIL.
    virtual KWRESULT DoWork(RCPtr<LRefCountedObject>* parameter) = 0;

    // Instead of DoWork, on the worker thread, for an item that its threader
    // was stopped before it began: the item never runs, and whatever its
    // trigger began ends here. Does nothing by default; an exception is
    // caught and logged by the thread that calls it.
    virtual void SkipWork(RCPtr<LRefCountedObject>* /*parameter*/) {}

    // The name a pool gives the threader that runs this worker's items.
    virtual std::string GetName() const { return GetDefaultText(); }

protected:
    LThreadWorker() = default;
};

} // namespace KW
