/*
 * Hands a descriptor from owner to owner: Release() gives it up without closing, Reset() closes
 * the one held before.
 */
#include "Platform/Midi/MidiFd.h"

#include <unistd.h>

namespace Platform {

MidiFd& MidiFd::operator=(MidiFd&& other) noexcept
{
    if (this != &other)
        Reset(other.Release());
    return *this;
}

int MidiFd::Release()
{
    int fd = mFd;
    mFd = -1;
    return fd;
}

void MidiFd::Reset(int fd)
{
    if (mFd >= 0)
        ::close(mFd);
    mFd = fd;
}

} // namespace Platform
