#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Platform {

// Sends text as UDP datagrams to one IPv4 address, as the debug log does when
// it is given a port. Sending is fire and forget: nothing is received. Results:
// 0 or a negative errno value. One thread at a time per object.
class UdpSender {
public:
    UdpSender() = default;
    UdpSender(const UdpSender&) = delete;
    UdpSender& operator=(const UdpSender&) = delete;
    ~UdpSender();

    // This computer's name; empty when unknown.
    static std::string HostName();
    // The first IPv4 address of a host name or dotted address, in dotted form;
    // empty when the name cannot be resolved.
    static std::string ResolveIPv4(std::string_view host);

    // Makes the socket for a dotted IPv4 address and a port.
    int Open(std::string_view address, std::uint16_t port);
    bool IsOpen() const { return mDescriptor >= 0; }
    // One datagram of exactly these bytes.
    int Send(std::string_view bytes);

private:
    int mDescriptor = -1;
};

} // namespace Platform
