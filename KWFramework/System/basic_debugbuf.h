#pragma once

#include <sstream>
#include <string_view>

namespace KW {

class DebugLog;

// Where a debug buffer's text goes: the log's choice (standard error, or UDP
// datagrams when the log has a port), or always standard error.
enum class DebugTarget { Log, StandardError };

// A string stream buffer that sends what it collected to its debug log on
// every flush (sync), and when a block write finds 1023 characters piled up.
// Wide text is sent as UTF-8. Text is sent only up to a zero character in
// it. Sending never fails the stream. What is left is sent by the destructor.
// No lock: one thread at a time.
template <class C>
class basic_debugbuf : public std::basic_stringbuf<C> {
public:
    static constexpr std::streamsize kMaxCollected = 1023;

    explicit basic_debugbuf(DebugLog& log, DebugTarget target = DebugTarget::Log);
    basic_debugbuf(const basic_debugbuf&) = delete;
    basic_debugbuf& operator=(const basic_debugbuf&) = delete;
    ~basic_debugbuf() override;

    DebugTarget GetTarget() const { return mTarget; }

protected:
    int sync() override;
    std::streamsize xsputn(const C* text, std::streamsize count) override;

private:
    std::streamsize GetCollected() const { return this->pptr() - this->pbase(); }

    DebugLog& mLog;
    const DebugTarget mTarget;
};

extern template class basic_debugbuf<char>;
extern template class basic_debugbuf<char16_t>;

} // namespace KW
