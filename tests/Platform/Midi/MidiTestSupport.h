/*
 * Gives the virtual MIDI tests a locked recorder for callback bytes, a temporary environment
 * override and a fixture with a private port folder. Port and device threads append to a ByteSink
 * under its mutex, and the test thread blocks on its condition variable until enough bytes or the
 * disconnect has come. The fixture sets the variable in its constructor, so it is in place before
 * the members of a derived fixture are built.
 */
#pragma once

#include "Platform/Midi/MidiTypes.h"
#include "Platform/Midi/VirtualMidiFolder.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace MidiTest {

using namespace std::chrono_literals;

// Generous bound for waits on other threads; a passing test never reaches it.
inline constexpr std::chrono::milliseconds kWait = 10s;

// Collects what an input callback or a device's receive callback is given.
class ByteSink {
public:
    Platform::MidiInputCallback InputCallback()
    {
        // The callback keeps a bare pointer to the sink, so the sink has to outlive whatever holds
        // the callback.
        return [this](Platform::MidiInputEvent event, std::span<const std::uint8_t> bytes) {
            std::lock_guard lock(mMutex);
            if (event == Platform::MidiInputEvent::Data) {
                EXPECT_FALSE(mDisconnected) << "bytes after the disconnect event";
                mBytes.insert(mBytes.end(), bytes.begin(), bytes.end());
            } else {
                EXPECT_FALSE(mDisconnected) << "second disconnect event";
                EXPECT_TRUE(bytes.empty());
                mDisconnected = true;
            }
            mChanged.notify_all();
        };
    }

    std::function<void(std::span<const std::uint8_t>)> ReceiveCallback()
    {
        return [this](std::span<const std::uint8_t> bytes) {
            std::lock_guard lock(mMutex);
            mBytes.insert(mBytes.end(), bytes.begin(), bytes.end());
            mChanged.notify_all();
        };
    }

    bool WaitForBytes(std::size_t count)
    {
        std::unique_lock lock(mMutex);
        // The count is a running total, as nothing clears mBytes: after two messages of 4 bytes a
        // test waits for 8.
        return mChanged.wait_for(lock, kWait, [&] { return mBytes.size() >= count; });
    }

    bool WaitForDisconnect()
    {
        std::unique_lock lock(mMutex);
        return mChanged.wait_for(lock, kWait, [&] { return mDisconnected; });
    }

    std::vector<std::uint8_t> Bytes()
    {
        std::lock_guard lock(mMutex);
        return mBytes;
    }

    bool Disconnected()
    {
        std::lock_guard lock(mMutex);
        return mDisconnected;
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<std::uint8_t> mBytes;
    bool mDisconnected = false;
};

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : mName(name)
    {
        // The old value is copied before setenv, which may invalidate the pointer from getenv. An
        // unset variable leaves mOld empty and is unset again at the end.
        if (const char* old = std::getenv(name))
            mOld = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (mOld)
            ::setenv(mName.c_str(), mOld->c_str(), 1);
        else
            ::unsetenv(mName.c_str());
    }

private:
    std::string mName;
    std::optional<std::string> mOld;
};

// Each test gets its own virtual MIDI folder, named by $KW_VIRTUAL_MIDI_DIR.
class VirtualMidiTest : public ::testing::Test {
protected:
    VirtualMidiTest()
    {
        mTemp = TestSupport::MakeTempFolder("kwmidi");
        EXPECT_FALSE(mTemp.empty());
        mRoot = mTemp + "/ports";
        mEnv.emplace("KW_VIRTUAL_MIDI_DIR", mRoot.c_str());
    }
    ~VirtualMidiTest() override
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(mTemp, ignored);
    }

    const std::string& Root() const { return mRoot; }
    const std::string& Temp() const { return mTemp; }
    Platform::VirtualMidiFolder Folder() const { return Platform::VirtualMidiFolder(mRoot); }

private:
    std::string mTemp;
    std::string mRoot;
    std::optional<ScopedEnv> mEnv;
};

// The size must be at least 1. The i / 128 term shifts the pattern from block to block, so lost or
// swapped blocks show: byte 1 is 7, but byte 129 is (903 + 1) & 0x7F = 8.
inline std::vector<std::uint8_t> Sysex(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 128) & 0x7F);
    bytes.front() = 0xF0;
    bytes.back() = 0xF7;
    return bytes;
}

} // namespace MidiTest
