#include "KWFramework/System/TrafficLightWithData.h"

#include <utility>

namespace KW {

TrafficLightWithData::TrafficLightWithData() = default;

TrafficLightWithData::~TrafficLightWithData()
{
    ClearData();
}

bool TrafficLightWithData::SetData(const ConstRCPtr<LRefCountedObject>& data)
{
    ConstRCPtr<LRefCountedObject> old;
    {
        std::lock_guard lock(mDataMutex);
        if (mData != data) {
            old = std::move(mData);
            mData = data;
        }
    }
    // The old result is released outside the lock, so its destruction may
    // use this light.
    old = nullptr;
    return SetGreen();
}

ConstRCPtr<LRefCountedObject> TrafficLightWithData::GetData() const
{
    std::lock_guard lock(mDataMutex);
    return mData;
}

void TrafficLightWithData::ClearData()
{
    ConstRCPtr<LRefCountedObject> old;
    {
        std::lock_guard lock(mDataMutex);
        old = std::move(mData);
    }
}

} // namespace KW
