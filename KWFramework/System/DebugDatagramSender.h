#pragma once

#include "Platform/System/UdpSender.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace KW {

// The debug log's UDP sender. The first send sets it up: the destination is
// the host's first IPv4 address, else this computer's own, else 127.0.0.1,
// with the port of that first send; three datagrams announce the launch
// ("*** APPLICATION Launched on ", the address, "***\n"). The destination then
// stays for the life of the sender. Every text is one datagram of its bytes
// without a header. Nothing is reported: a send that fails is lost, and a
// sender whose socket could not be made tries again on the next send. A port
// outside 1 to 65535 makes no socket. No lock: one thread at a time.
class DebugDatagramSender {
public:
    DebugDatagramSender() = default;
    DebugDatagramSender(const DebugDatagramSender&) = delete;
    DebugDatagramSender& operator=(const DebugDatagramSender&) = delete;

    // An empty host means none.
    void Send(std::string_view host, std::int32_t port, std::string_view text);

    bool IsSetUp() const { return mSocket.IsOpen(); }
    // The dotted destination address; empty before the set-up.
    const std::string& GetAddress() const { return mAddress; }

private:
    void SetUp(std::string_view host, std::int32_t port);

    Platform::UdpSender mSocket;
    std::string mAddress;
};

} // namespace KW
