/*
 * Sends datagrams through one connected IPv4 socket, held from a successful Open until the next
 * Open or the destructor. Open takes only a dotted address, so a host name has to go through
 * ResolveIPv4 first. Send without an open socket gives -EBADF.
 */
#include "Platform/System/UdpSender.h"

#include <arpa/inet.h>
#include <cerrno>
#include <limits.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Platform {

UdpSender::~UdpSender()
{
    if (mDescriptor >= 0) {
        ::close(mDescriptor);
    }
}

std::string UdpSender::HostName()
{
    // The last byte is never offered to gethostname and stays zero, so the name is terminated even
    // when it is cut short.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) {
        return {};
    }
    return name;
}

std::string UdpSender::ResolveIPv4(std::string_view host)
{
    if (host.empty()) {
        return {};
    }
    addrinfo hints {};
    // Asking for AF_INET alone is what lets the result be read as a sockaddr_in below.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(std::string(host).c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        return {};
    }
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const bool converted = ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr;
    ::freeaddrinfo(found);
    return converted ? text : std::string();
}

int UdpSender::Open(std::string_view address, std::uint16_t port)
{
    // The old socket goes first, so a failed Open leaves the object closed instead of sending to
    // the former destination.
    if (mDescriptor >= 0) {
        ::close(mDescriptor);
        mDescriptor = -1;
    }
    sockaddr_in destination {};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(port);
    if (::inet_pton(AF_INET, std::string(address).c_str(), &destination.sin_addr) != 1) {
        return -EINVAL;
    }
    const int descriptor = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
        return -errno;
    }
    // A connected datagram socket keeps the destination and sends with send().
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&destination), sizeof destination) != 0) {
        // Saved before close, which may overwrite errno.
        const int error = errno;
        ::close(descriptor);
        return -error;
    }
    mDescriptor = descriptor;
    return 0;
}

int UdpSender::Send(std::string_view bytes)
{
    if (mDescriptor < 0) {
        return -EBADF;
    }
    ssize_t sent;
    do {
        sent = ::send(mDescriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    // A datagram is sent whole or not at all, so there is no remainder to send. An error may stem
    // from an earlier datagram that the destination refused.
    return sent < 0 ? -errno : 0;
}

} // namespace Platform
