/*
 * Keeps MIDI device lists in memory and hands out ports that record what is done to them. Opening
 * a port creates one record, shared by the backend's history and the port object, so a test can
 * still read the messages after the port is closed or deleted. One mutex guards the lists and the
 * ports' changes to the records. Ports point back to the backend without owning it, so the backend
 * must outlive them.
 */
#pragma once

#include "Platform/Midi/MidiBackend.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace MidiTest {

// An in-process stand-in for the machine's MIDI devices: the tests set the
// device lists, see which ids were opened, feed input bytes and read what
// was sent.
class FakeMidiBackend final : public Platform::MidiBackend {
public:
    // What one opened device did; shared with the open port object.
    struct Opened {
        std::string id;
        Platform::MidiInputCallback callback;
        // Feed() passes over an input until Start() has set this.
        bool started = false;
        // Closing only sets this flag; the record stays in the backend's history.
        bool closed = false;
        bool connected = true;
        // Each send adds one entry, so the boundaries between messages are kept.
        std::vector<std::vector<std::uint8_t>> shortMessages;
        std::vector<std::vector<std::uint8_t>> longMessages;
    };

    // Replaces the whole list, which also acts on open ports: leaving out a device's id makes its
    // port report that it is disconnected, and putting the id back reconnects it unless the port
    // was closed.
    void SetInputs(std::vector<Platform::MidiDeviceInfo> devices)
    {
        std::lock_guard lock(mMutex);
        mInputs = std::move(devices);
    }
    void SetOutputs(std::vector<Platform::MidiDeviceInfo> devices)
    {
        std::lock_guard lock(mMutex);
        mOutputs = std::move(devices);
    }
    // What the next long sends return.
    void SetLongResult(Platform::MidiResult result)
    {
        // Holds for every output and every later long send until it is set again.
        std::lock_guard lock(mMutex);
        mLongResult = result;
    }

    std::vector<Platform::MidiDeviceInfo> ListInputs() override
    {
        std::lock_guard lock(mMutex);
        return mInputs;
    }
    std::vector<Platform::MidiDeviceInfo> ListOutputs() override
    {
        std::lock_guard lock(mMutex);
        return mOutputs;
    }

    Platform::MidiResult OpenInput(const std::string& id, Platform::MidiInputCallback callback,
                                   std::unique_ptr<Platform::MidiInput>& input) override
    {
        std::lock_guard lock(mMutex);
        // An unknown id leaves the caller's pointer untouched and adds no record, so failed opens
        // don't show up in OpenedInputs().
        if (!Has(mInputs, id))
            return Platform::MidiResult::NotFound;
        auto opened = std::make_shared<Opened>();
        opened->id = id;
        opened->callback = std::move(callback);
        // The same id may be opened more than once; each open gets a record of its own, in order
        // of opening.
        mOpenedInputs.push_back(opened);
        input = std::make_unique<Input>(this, opened, Find(mInputs, id));
        return Platform::MidiResult::Ok;
    }

    Platform::MidiResult OpenOutput(const std::string& id, std::unique_ptr<Platform::MidiOutput>& output) override
    {
        std::lock_guard lock(mMutex);
        if (!Has(mOutputs, id))
            return Platform::MidiResult::NotFound;
        auto opened = std::make_shared<Opened>();
        opened->id = id;
        mOpenedOutputs.push_back(opened);
        output = std::make_unique<Output>(this, opened, Find(mOutputs, id));
        return Platform::MidiResult::Ok;
    }

    std::vector<std::shared_ptr<Opened>> OpenedInputs()
    {
        std::lock_guard lock(mMutex);
        // The list is a copy but its records are the live ones: later sends show up in them, later
        // opens don't.
        return mOpenedInputs;
    }
    std::vector<std::shared_ptr<Opened>> OpenedOutputs()
    {
        std::lock_guard lock(mMutex);
        return mOpenedOutputs;
    }

    // Hands bytes to the newest started input of that id, as its reader thread would.
    bool Feed(const std::string& id, std::vector<std::uint8_t> bytes)
    {
        std::shared_ptr<Opened> target;
        {
            std::lock_guard lock(mMutex);
            // There is no break, so the last match wins. With "a" opened and started twice, the
            // second gets the bytes; once that is closed, the first gets them again.
            for (const auto& opened : mOpenedInputs)
                if (opened->id == id && opened->started && !opened->closed)
                    target = opened;
        }
        if (!target)
            return false;
        // Called after the lock is released, because the callback may use the backend or a port,
        // and locking the same std::mutex twice on one thread is not allowed. It runs on the
        // thread that called Feed(), and target keeps the record alive meanwhile.
        target->callback(Platform::MidiInputEvent::Data, bytes);
        return true;
    }

private:
    // Takes no lock itself; callers hold mMutex.
    static bool Has(const std::vector<Platform::MidiDeviceInfo>& list, const std::string& id)
    {
        return std::any_of(list.begin(), list.end(), [&](const auto& device) { return device.id == id; });
    }
    static Platform::MidiDeviceInfo Find(const std::vector<Platform::MidiDeviceInfo>& list, const std::string& id)
    {
        // The result is dereferenced unchecked, so the id must be in the list: both callers test
        // Has() first, under the same lock.
        return *std::find_if(list.begin(), list.end(), [&](const auto& device) { return device.id == id; });
    }

    class Input final : public Platform::MidiInput {
    public:
        Input(FakeMidiBackend* owner, std::shared_ptr<Opened> opened, Platform::MidiDeviceInfo device)
            : mOwner(owner), mOpened(std::move(opened)), mDevice(std::move(device))
        {
        }
        Platform::MidiResult Start() override
        {
            std::lock_guard lock(mOwner->mMutex);
            mOpened->started = true;
            return Platform::MidiResult::Ok;
        }
        void Close() override
        {
            std::lock_guard lock(mOwner->mMutex);
            mOpened->closed = true;
        }
        bool IsConnected() override
        {
            std::lock_guard lock(mOwner->mMutex);
            // Looked up in the current list at each call, so unplugging is simulated by
            // SetInputs() alone.
            return !mOpened->closed && Has(mOwner->mInputs, mOpened->id);
        }
        // Returns the port's own copy, taken at opening, so it doesn't change when the device
        // lists do.
        const Platform::MidiDeviceInfo& Device() const override { return mDevice; }

    private:
        FakeMidiBackend* mOwner;
        std::shared_ptr<Opened> mOpened;
        Platform::MidiDeviceInfo mDevice;
    };

    class Output final : public Platform::MidiOutput {
    public:
        Output(FakeMidiBackend* owner, std::shared_ptr<Opened> opened, Platform::MidiDeviceInfo device)
            : mOwner(owner), mOpened(std::move(opened)), mDevice(std::move(device))
        {
        }
        Platform::MidiResult SendShort(std::span<const std::uint8_t> bytes) override
        {
            std::lock_guard lock(mOwner->mMutex);
            mOpened->shortMessages.emplace_back(bytes.begin(), bytes.end());
            return Platform::MidiResult::Ok;
        }
        Platform::MidiResult SendLong(std::span<const std::uint8_t> bytes, std::chrono::milliseconds) override
        {
            std::lock_guard lock(mOwner->mMutex);
            // The bytes are recorded whatever result is set, so a send that reports failure can
            // still be inspected. The timeout is ignored; the call never waits for a device.
            mOpened->longMessages.emplace_back(bytes.begin(), bytes.end());
            return mOwner->mLongResult;
        }
        bool IsConnected() override
        {
            std::lock_guard lock(mOwner->mMutex);
            return !mOpened->closed && Has(mOwner->mOutputs, mOpened->id);
        }
        void Close() override
        {
            std::lock_guard lock(mOwner->mMutex);
            mOpened->closed = true;
        }
        const Platform::MidiDeviceInfo& Device() const override { return mDevice; }

    private:
        FakeMidiBackend* mOwner;
        std::shared_ptr<Opened> mOpened;
        Platform::MidiDeviceInfo mDevice;
    };

    // Not recursive: code that holds it must not call the public methods, which lock it again.
    std::mutex mMutex;
    std::vector<Platform::MidiDeviceInfo> mInputs;
    std::vector<Platform::MidiDeviceInfo> mOutputs;
    std::vector<std::shared_ptr<Opened>> mOpenedInputs;
    std::vector<std::shared_ptr<Opened>> mOpenedOutputs;
    Platform::MidiResult mLongResult = Platform::MidiResult::Ok;
};

} // namespace MidiTest
