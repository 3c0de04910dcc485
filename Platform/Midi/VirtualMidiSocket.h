#pragma once

#include "Platform/Midi/MidiFd.h"
#include "Platform/Midi/MidiTypes.h"

#include <chrono>
#include <span>
#include <string>

namespace Platform {

// The Unix-socket calls under the virtual MIDI ports. Every socket is a
// non-blocking stream socket, and every peer must run as this process's
// effective user: a peer of another user is refused on both sides.
class VirtualMidiSocket {
public:
    // Connects to a listening port socket. NotFound when nobody listens there,
    // AccessDenied for a listener of another user, InvalidArgument for a path
    // too long for a socket address.
    static MidiResult Connect(const std::string& path, MidiFd& socket);

    // Binds and listens at `path`, which must not exist. The socket shows at
    // `path` only once it listens: it is made in the folder above and moved
    // there (in place when that name would not fit a socket address, or the
    // file system can neither move nor link it there). Busy when another
    // socket took `path` meanwhile.
    static MidiResult Listen(const std::string& path, MidiFd& socket);

    // True when `path` fits a socket address.
    static bool FitsAddress(const std::string& path);

    // Accepts one waiting connection; connections of another user are closed
    // and skipped. An invalid result means none is waiting (or an error).
    static MidiFd Accept(int listener);

    static bool PeerIsSameUser(int socket);

    // Writes all bytes. Waits at most `stallTimeout` for the peer to take
    // more (the wait starts again after each progress); returns Closed as
    // soon as `wakeupFd` (may be -1) turns readable.
    static MidiResult WriteAll(int socket, std::span<const std::uint8_t> bytes,
                               std::chrono::milliseconds stallTimeout, int wakeupFd);

    // True when the peer has closed its end or the socket failed; never waits.
    static bool PeerHasHungUp(int socket);

private:
    // A name of this process's own in the folder above the one of `path`;
    // empty when `path` has no such folder.
    static std::string StagingPath(const std::string& path);
};

} // namespace Platform
