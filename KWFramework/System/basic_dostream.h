#pragma once

#include "KWFramework/System/basic_debugbuf.h"

#include <ostream>

namespace KW {

// An output stream over its own debug buffer. Text goes out when the stream
// is flushed (std::flush; std::endl for narrow text). The wide stream takes
// text and single characters; numbers are formatted into text first, as the
// standard library has no facets for char16_t.
template <class C>
class basic_dostream : public std::basic_ostream<C> {
public:
    explicit basic_dostream(DebugLog& log, DebugTarget target = DebugTarget::Log)
        : std::basic_ostream<C>(&mBuffer), mBuffer(log, target)
    {
    }
    basic_dostream(const basic_dostream&) = delete;
    basic_dostream& operator=(const basic_dostream&) = delete;
    ~basic_dostream() override = default;

    basic_debugbuf<C>& GetBuffer() { return mBuffer; }

private:
    basic_debugbuf<C> mBuffer;
};

} // namespace KW
