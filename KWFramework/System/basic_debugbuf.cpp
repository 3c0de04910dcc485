/*
 * Collects stream text in a string buffer and hands it to a debug log in pieces. Block writes
 * enter through xsputn, which calls sync whenever the limit is reached; sync passes the text to
 * the Deliver overload for its character type and then empties the buffer.
 */
#include "KWFramework/System/basic_debugbuf.h"

#include "KWFramework/System/DebugLog.h"
#include "KWFramework/Utilities/Storage/StringT.h"

#include <algorithm>

namespace KW {

namespace {

void Deliver(DebugLog& log, DebugTarget target, std::string_view text)
{
    log.Deliver(text.substr(0, text.find('\0')), target);
}

void Deliver(DebugLog& log, DebugTarget target, std::u16string_view text)
{
    text = text.substr(0, text.find(u'\0'));
    NarrowString utf8;
    // A malformed end (a lone high surrogate) is dropped; what came before
    // is still sent.
    (void)ConvertWideToUtf8(utf8, text.data(), static_cast<std::int32_t>(text.size()));
    log.Deliver(utf8.GetView(), target);
}

} // namespace

template <class C>
basic_debugbuf<C>::basic_debugbuf(DebugLog& log, DebugTarget target)
    : std::basic_stringbuf<C>(std::ios_base::out), mLog(log), mTarget(target)
{
}

template <class C>
basic_debugbuf<C>::~basic_debugbuf()
{
    // Only this class's own sync can run here, as any derived part is already destroyed.
    if (GetCollected() > 0)
        sync();
}

template <class C>
int basic_debugbuf<C>::sync()
{
    if (GetCollected() > 0) {
        const std::basic_string_view<C> text(this->pbase(), static_cast<std::size_t>(GetCollected()));
        try {
            Deliver(mLog, mTarget, text);
        } catch (...) {
            // Sending never fails the stream: a text that cannot be sent is lost.
        }
    }
    // Emptied even when sending failed, so no text goes out twice and the buffer cannot stay full.
    this->str(std::basic_string<C>());
    return 0;
}

template <class C>
std::streamsize basic_debugbuf<C>::xsputn(const C* text, std::streamsize count)
{
    std::streamsize added = 0;
    while (added < count) {
        // Writing 2500 characters to an empty buffer sends 1023 twice and leaves 454 collected.
        if (GetCollected() >= kMaxCollected)
            sync();
        const std::streamsize piece = std::min(count - added, kMaxCollected - GetCollected());
        const std::streamsize written = std::basic_stringbuf<C>::xsputn(text + added, piece);
        if (written <= 0)
            break;
        added += written;
    }
    return added;
}

template class basic_debugbuf<char>;
template class basic_debugbuf<char16_t>;

} // namespace KW
