#pragma once

#include "KWFramework/ObjectBase/ConstRCPtr.h"
#include "KWFramework/System/TrafficLight.h"

#include <mutex>

namespace KW {

// A gate that carries the result it announces: storing a result turns it
// green. The consumer sets it red (and drops the old result) before it asks
// for a result, then waits; the producer stores the result from another
// thread. Storing, reading and dropping the result are each atomic; callers
// that must keep an old result from meeting a new green light order the
// resetting against the storing with a lock of their own.
class TrafficLightWithData : public TrafficLight {
public:
    TrafficLightWithData();
    ~TrafficLightWithData() override;

    // Replaces the held result when it is another object, then turns green.
    bool SetData(const ConstRCPtr<LRefCountedObject>& data);
    ConstRCPtr<LRefCountedObject> GetData() const;
    void ClearData();

private:
    mutable std::mutex mDataMutex;
    ConstRCPtr<LRefCountedObject> mData;
};

} // namespace KW
