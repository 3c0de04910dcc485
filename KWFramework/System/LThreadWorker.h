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

    // The name a pool gives the threader that runs this worker's items.
    virtual std::string GetWorkerName() const { return GetDefaultText(); }

protected:
    LThreadWorker() = default;
};

} // namespace KW
