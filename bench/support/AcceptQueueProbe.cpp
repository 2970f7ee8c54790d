#include "AcceptQueueProbe.h"

#include <cerrno>
#include <initializer_list>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace bench {

namespace {

constexpr int kTcpListenState = 10;

struct DumpRequest {
    nlmsghdr header;
    inet_diag_req_v2 request;
};

} // namespace

AcceptQueueProbe::AcceptQueueProbe(std::uint16_t port)
    : port_(port)
    , fd_(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)) {}

AcceptQueueProbe::~AcceptQueueProbe() {
    if (fd_ >= 0)
        ::close(fd_);
}

// A listener on both families is an IPv6 socket; one on IPv4 alone is not. Each family is dumped
// on its own.
AcceptQueueProbe::Reading AcceptQueueProbe::Read() {
    for (const int family : {AF_INET6, AF_INET}) {
        if (fd_ < 0 || !SendRequest(family))
            return {};
        if (const Reading reading = ReadReply(); reading.found)
            return reading;
    }
    return {};
}

// Dumps every TCP listener of the family; a host has few, and a dump needs no socket cookie.
bool AcceptQueueProbe::SendRequest(int family) {
    DumpRequest message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.request.sdiag_family = std::uint8_t(family);
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = 1u << kTcpListenState;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    for (;;) {
        const ssize_t sent =
            ::sendto(fd_, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel);
        if (sent == ssize_t(sizeof message))
            return true;
        if (sent < 0 && errno == EINTR)
            continue;
        return false;
    }
}

AcceptQueueProbe::Reading AcceptQueueProbe::ReadReply() {
    Reading reading;
    alignas(nlmsghdr) char buffer[32768];
    for (int parts = 0; parts < 1000; ++parts) {
        const ssize_t received = ::recv(fd_, buffer, sizeof buffer, 0);
        if (received < 0 && errno == EINTR)
            continue;
        if (received <= 0)
            return {};
        int left = int(received);
        for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, left);
             header = NLMSG_NEXT(header, left)) {
            if (header->nlmsg_type == NLMSG_DONE)
                return reading;
            if (header->nlmsg_type == NLMSG_ERROR)
                return {};
            const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
            if (ntohs(socket->id.idiag_sport) == port_)
                reading = {true, socket->idiag_rqueue, socket->idiag_wqueue};
        }
    }
    return {};
}

} // namespace bench
