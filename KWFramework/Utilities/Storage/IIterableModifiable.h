#pragma once

#include "KWFramework/ObjectBase/KWResult.h"
#include "KWFramework/Utilities/Storage/IIterable.h"

namespace KW {

// The changes of a container. Indexes and counts are unsigned, so a negative
// index is simply too large. Operations that change the count return the new
// count or a negative code; removal keeps the order of the remaining elements.
template <class T>
class IIterableModifiable : public IIterable<T> {
public:
    virtual KWRESULT Swap(std::uint32_t first, std::uint32_t second) = 0;
    virtual KWRESULT RemoveAll() = 0;
    virtual KWRESULT Insert(std::uint32_t index, const T& value) = 0;
    virtual KWRESULT RemoveItem(std::uint32_t index, T& removed) = 0;
    virtual KWRESULT Append(const IConstIterable<T>& other) = 0;
    virtual KWRESULT Add(const T& value) = 0;
    virtual KWRESULT RemoveLast(T& removed) = 0;
    virtual KWRESULT Assign(const IConstIterable<T>& other) = 0;
    virtual KWRESULT SetCount(std::uint32_t count) = 0;
    virtual KWRESULT InsertEmpty(std::uint32_t index, std::uint32_t count) = 0;
    virtual KWRESULT RemoveRange(std::uint32_t index, std::uint32_t count) = 0;

protected:
    ~IIterableModifiable() = default;
};

} // namespace KW
