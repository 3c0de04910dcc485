#pragma once

namespace Platform {

// Owns one file descriptor and closes it when destroyed.
class MidiFd {
public:
    MidiFd() = default;
    explicit MidiFd(int fd) : mFd(fd) {}
    MidiFd(MidiFd&& other) noexcept : mFd(other.Release()) {}
    MidiFd& operator=(MidiFd&& other) noexcept;
    MidiFd(const MidiFd&) = delete;
    MidiFd& operator=(const MidiFd&) = delete;
    ~MidiFd() { Reset(); }

    int Get() const { return mFd; }
    bool IsValid() const { return mFd >= 0; }
    int Release();
    void Reset(int fd = -1);

private:
    int mFd = -1;
};

} // namespace Platform
