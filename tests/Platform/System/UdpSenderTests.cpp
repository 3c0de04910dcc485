/*
 * Checks UdpSender against a real loopback socket: what arrives, which errors come back and how
 * names resolve. A Receiver must exist before the sender is opened, because its port is known only
 * once it is bound. Datagrams then wait in its socket buffer, so one thread can send several and
 * read them afterwards.
 */
#include "Platform/System/UdpSender.h"

#include <arpa/inet.h>
#include <cerrno>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using Platform::UdpSender;

namespace {

// A receiving socket on the loopback address with a port of the system's choice.
class Receiver {
public:
    Receiver()
    {
        mDescriptor = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // The port stays 0, so bind picks a free one, which getsockname then writes back into
        // address.
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(mDescriptor, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(mDescriptor, reinterpret_cast<sockaddr*>(&address), &length);
        mPort = ntohs(address.sin_port);
        // Bounds each recv to five seconds, so a lost datagram fails the test instead of hanging
        // it.
        timeval timeout{5, 0};
        ::setsockopt(mDescriptor, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    ~Receiver() { ::close(mDescriptor); }

    std::string Next()
    {
        char buffer[4096];
        const ssize_t count = ::recv(mDescriptor, buffer, sizeof buffer, 0);
        // An empty datagram gives "", distinct from the text for a timeout or error.
        return count < 0 ? "(nothing)" : std::string(buffer, static_cast<std::size_t>(count));
    }

    std::uint16_t mPort = 0;

private:
    int mDescriptor = -1;
};

TEST(UdpSender, EachSendIsOneDatagramOfExactlyTheBytes)
{
    Receiver receiver;
    UdpSender sender;
    ASSERT_EQ(sender.Open("127.0.0.1", receiver.mPort), 0);
    EXPECT_EQ(sender.Send("first"), 0);
    // The explicit length keeps the NUL; from the bare literal the string would end after "a".
    EXPECT_EQ(sender.Send(std::string("a\0b", 3)), 0);
    EXPECT_EQ(sender.Send(std::string(1023, 'x')), 0);
    EXPECT_EQ(receiver.Next(), "first");
    EXPECT_EQ(receiver.Next(), std::string("a\0b", 3));
    EXPECT_EQ(receiver.Next(), std::string(1023, 'x'));
}

TEST(UdpSender, BadAddressesAndUnopenedSenders)
{
    UdpSender sender;
    EXPECT_EQ(sender.Send("x"), -EBADF);
    EXPECT_EQ(sender.Open("not an address", 9000), -EINVAL);
    EXPECT_EQ(sender.Open("localhost", 9000), -EINVAL) << "names are resolved first";
    // A failed Open leaves the sender closed.
    EXPECT_FALSE(sender.IsOpen());
}

TEST(UdpSender, ResolvesNamesAndDottedAddresses)
{
    EXPECT_EQ(UdpSender::ResolveIPv4("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(UdpSender::ResolveIPv4("10.1.2.3"), "10.1.2.3");
    EXPECT_EQ(UdpSender::ResolveIPv4("localhost"), "127.0.0.1");
    EXPECT_EQ(UdpSender::ResolveIPv4(""), "");
    EXPECT_FALSE(UdpSender::HostName().empty());
}

} // namespace
