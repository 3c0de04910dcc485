#pragma once

#include "Platform/Midi/MidiFd.h"
#include "Platform/Midi/MidiTypes.h"
#include "Platform/Midi/MidiWakeup.h"
#include "Platform/Midi/VirtualMidiFolder.h"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace Platform {

// The device side of one virtual MIDI port pair: what stands in for the
// hardware (the simulated device, tests). While published it listens on
// <folder>/in/<id> (programs connect there to read what the device sends)
// and <folder>/out/<id> (programs connect there to write to the device);
// its id is its name unless it is given one of its own, and the name it
// shows is then written beside its ports, so that two devices of one name
// can be published at once, as two sound cards of one product are listed.
// Unpublish() removes both socket files and closes every connection, as an
// unplugged device would; Publish() makes them again. A device that declares
// where it is plugged in (its connection) has it written beside its ports
// while they are published, so that it is told by it across its restarts.
//
// Threads: the device's own thread accepts connections and calls the receive
// callback with the bytes programs write, as they arrive, one call at a time.
// The callback may call Send() but not Publish(), Unpublish() or the
// destructor. Every other operation may be called from any thread.
class VirtualMidiDevice {
public:
    using ReceiveCallback = std::function<void(std::span<const std::uint8_t> bytes)>;

    // An empty id is the name.
    VirtualMidiDevice(std::string portName, ReceiveCallback onReceive, VirtualMidiFolder folder = VirtualMidiFolder(),
                      std::string connection = std::string(), std::string portId = std::string());
    ~VirtualMidiDevice();
    VirtualMidiDevice(const VirtualMidiDevice&) = delete;
    VirtualMidiDevice& operator=(const VirtualMidiDevice&) = delete;

    // Creates the folders when needed and listens on both sockets. A stale
    // socket file left by a device that died is replaced; Busy when another
    // device, in this program or another, publishes this id or a live one
    // listens under it. Ok when already published. InvalidArgument for an
    // id that is no port name, or a name apart from it that is not one line
    // of printable text (VirtualMidiFolder::IsValidConnection).
    MidiResult Publish();
    void Unpublish();
    // Removes the socket files while the ports stay published, so that no
    // program connects anew and a listing no longer shows them, and keeps
    // the connections made: what a device sends now reaches the programs
    // that had it open, and is read once it is already gone. Unpublish()
    // ends them.
    void Unlist();
    bool IsPublished() const;
    // Why the last Publish refused the folder; empty when it did not.
    std::string PublishRefusal() const;

    // The name and the id (an empty one: the name) the next Publish takes,
    // as a device whose ports are named otherwise after a restart, or a
    // sound card that comes back under another number; InvalidArgument
    // while published.
    MidiResult SetPortName(std::string portName, std::string portId = std::string());
    std::string PortName() const;
    std::string PortId() const;
    const std::string& DeclaredConnection() const { return mConnection; }
    const VirtualMidiFolder& Folder() const { return mFolder; }

    // Writes the bytes to every program connected to in/<id>, in the order
    // of the calls. A program that takes nothing for the time-out, or has
    // gone, is disconnected. Ok when no program is connected; Closed when not
    // published; otherwise the first failure.
    MidiResult Send(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout = kMidiSendTimeout);

    // Programs connected to in/<id> (readers) and out/<id> (writers).
    std::size_t InputConnectionCount() const;
    std::size_t OutputConnectionCount() const;

    // Waits until at least that many programs are connected to each socket.
    bool WaitForConnections(std::size_t inputs, std::size_t outputs, std::chrono::milliseconds timeout) const;

private:
    struct Connection;
    using ConnectionList = std::vector<std::shared_ptr<Connection>>;

    struct Listener {
        MidiFd socket;
        std::string path;
        dev_t device = 0;
        ino_t inode = 0;
    };

    MidiResult LockName();
    MidiResult MakeListener(MidiDirection direction, Listener& listener);
    void RemoveListenerFile(const Listener& listener);
    void RemoveListener(Listener& listener);
    void Run();
    void AcceptAll(int listenerFd, ConnectionList& list);

    // Changed only while unpublished, under both locks; read by the
    // device's own thread only while published.
    std::string mPortName;
    std::string mPortId;
    const ReceiveCallback mOnReceive;
    const VirtualMidiFolder mFolder;
    const std::string mConnection;

    std::mutex mLifecycleMutex;  // Publish() and Unpublish()
    MidiFd mNameLock;  // held while published
    Listener mInputListener;
    Listener mOutputListener;
    MidiWakeup mStop;
    std::thread mThread;

    std::mutex mSendMutex;  // one Send() at a time
    mutable std::mutex mMutex;
    mutable std::condition_variable mChanged;
    bool mPublished = false;
    std::string mPublishRefusal;
    ConnectionList mInputs;   // programs reading what the device sends
    ConnectionList mOutputs;  // programs writing to the device
};

} // namespace Platform
