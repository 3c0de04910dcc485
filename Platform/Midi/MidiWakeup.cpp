#include "Platform/Midi/MidiWakeup.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace Platform {

MidiWakeup::MidiWakeup() : mFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void MidiWakeup::Signal()
{
    std::uint64_t one = 1;
    // The counter cannot overflow in practice; a failed write leaves it signalled anyway.
    [[maybe_unused]] ssize_t written = ::write(mFd.Get(), &one, sizeof one);
}

void MidiWakeup::Clear()
{
    std::uint64_t value = 0;
    [[maybe_unused]] ssize_t got = ::read(mFd.Get(), &value, sizeof value);
}

} // namespace Platform
