/*
 * Opens the socket on demand: Send calls SetUp while no socket is open, and SetUp announces the
 * launch through Send itself.
 */
#include "KWFramework/System/DebugDatagramSender.h"

namespace KW {

void DebugDatagramSender::SetUp(std::string_view host, std::int32_t port)
{
    if (port < 1 || port > 65535)
        return;
    std::string address;
    if (!host.empty())
        address = Platform::UdpSender::ResolveIPv4(host);
    if (address.empty()) {
        const std::string ownName = Platform::UdpSender::HostName();
        if (!ownName.empty())
            address = Platform::UdpSender::ResolveIPv4(ownName);
    }
    if (address.empty())
        address = "127.0.0.1";
    mAddress = address;
    if (mSocket.Open(address, static_cast<std::uint16_t>(port)) < 0)
        return;
    // Reached only with an open socket, so these calls go straight to sending; with a closed one,
    // Send would enter SetUp again and recurse.
    Send(host, port, "*** APPLICATION Launched on ");
    Send(host, port, mAddress);
    Send(host, port, "***\n");
}

void DebugDatagramSender::Send(std::string_view host, std::int32_t port, std::string_view text)
{
    if (!mSocket.IsOpen())
        SetUp(host, port);
    if (text.empty() || !mSocket.IsOpen())
        return;
    (void)mSocket.Send(text);
}

} // namespace KW
