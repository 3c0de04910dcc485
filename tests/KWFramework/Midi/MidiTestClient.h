/*
 * Provides a notification client that turns each delivery into a plain record which a test can
 * inspect later. ReceiveNotification may run on another thread, so the records sit behind a mutex,
 * and a condition variable wakes a test blocked in WaitFor. Readers get copies, which stay valid
 * while further notifications come in.
 */
#pragma once

#include "KWFramework/Midi/LMidiCaptureNotificationData.h"
#include "KWFramework/Midi/LMidiConnectionStatusChangedNotificationData.h"
#include "KWFramework/Midi/LMidiDeviceConnectionStatusChangedNotification.h"
#include "KWFramework/Notification/LNotificationClient.h"
#include "KWFramework/Notification/LNotificationDistributor.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace MidiTest {

using namespace std::chrono_literals;

// Generous bound for waits on other threads; a passing test never reaches it.
inline constexpr std::chrono::milliseconds kClientWait = 10s;

// A client that keeps everything delivered to it, from any thread.
class RecordingClient : public KW::LNotificationClient {
public:
    // One delivery, flattened. Fields that the payload does not supply keep their defaults, so a
    // status of -1 means that no status was delivered.
    struct Received {
        std::u16string id;
        // The raw pointers here and below hold no reference; they serve to compare identity and
        // must not be followed once the object may be gone.
        const KW::LNotificationDistributor* distributor = nullptr;
        const KW::LNotification* notification = nullptr;
        std::vector<std::uint8_t> bytes;  // captured data
        double time = 0.0;
        const KW::LRefCountedObject* source = nullptr;
        std::u16string name;  // port or device name
        std::int32_t status = -1;
    };

    void ReceiveNotification(KW::NotificationDistributorRCPtr distributor,
                             KW::ConstNotificationRCPtr notification) override
    {
        // The record is filled before the lock is taken, so the mutex is held just for the append.
        Received received;
        received.id = notification->GetId();
        received.distributor = distributor.Get();
        received.notification = notification.Get();
        // The payload type decides which fields are set; a notification with none of the three
        // types is still recorded, with its id and pointers.
        if (const auto* data = notification->GetPayloadAs<KW::LMidiCaptureNotificationData>()) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(data->GetData());
            // Copies the bytes, so the record does not depend on how long the payload lives.
            received.bytes.assign(bytes, bytes + data->GetCount());
            received.time = data->GetTime();
            received.source = data->GetSource();
            received.name = data->GetPortName().GetView();
        } else if (const auto* change = notification->GetPayloadAs<KW::LMidiConnectionStatusChangedNotificationData>()) {
            received.source = change->GetSource();
            received.name = change->GetPortName().GetView();
            received.status = change->GetStatus();
        } else if (const auto* device =
                       notification->GetPayloadAs<KW::LMidiDeviceConnectionStatusChangedNotification>()) {
            received.name = device->GetName().GetView();
            received.status = device->GetStatus();
        }
        std::lock_guard lock(mMutex);
        mReceived.push_back(std::move(received));
        mChanged.notify_all();
    }

    // Returns true once at least count records exist, counting those that came before the call,
    // and false on timeout. Check the size separately where extra records would be an error.
    bool WaitFor(std::size_t count)
    {
        std::unique_lock lock(mMutex);
        return mChanged.wait_for(lock, kClientWait, [&] { return mReceived.size() >= count; });
    }

    std::vector<Received> All()
    {
        std::lock_guard lock(mMutex);
        return mReceived;
    }

    // One entry for each record in order of arrival; a notification without captured data gives an
    // empty one, so positions match those of All.
    std::vector<std::vector<std::uint8_t>> Bytes()
    {
        std::lock_guard lock(mMutex);
        std::vector<std::vector<std::uint8_t>> result;
        for (const Received& received : mReceived)
            result.push_back(received.bytes);
        return result;
    }

    void Clear()
    {
        std::lock_guard lock(mMutex);
        mReceived.clear();
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<Received> mReceived;
};

} // namespace MidiTest
