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

constexpr int kTcpEstablishedState = 1;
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
        Reading reading;
        const auto visit = [&](const inet_diag_msg& socket) {
            if (ntohs(socket.id.idiag_sport) == port_)
                reading = {true, socket.idiag_rqueue, socket.idiag_wqueue};
        };
        if (fd_ < 0 || !SendRequest(family, 1u << kTcpListenState) || !ReadReply(visit))
            return {};
        if (reading.found)
            return reading;
    }
    return {};
}

// A connection the listener took is established on its side, in its queue or accepted; one whose
// last handshake packet it dropped is not, whatever its client believes.
std::optional<std::unordered_set<std::uint16_t>> AcceptQueueProbe::TakenPeerPorts() {
    std::unordered_set<std::uint16_t> ports;
    const auto visit = [&](const inet_diag_msg& socket) {
        if (ntohs(socket.id.idiag_sport) == port_)
            ports.insert(ntohs(socket.id.idiag_dport));
    };
    for (const int family : {AF_INET6, AF_INET})
        if (fd_ < 0 || !SendRequest(family, 1u << kTcpEstablishedState) || !ReadReply(visit))
            return std::nullopt;
    return ports;
}

// Dumps every TCP socket of the family in the states; a dump needs no socket cookie.
bool AcceptQueueProbe::SendRequest(int family, std::uint32_t states) {
    DumpRequest message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.request.sdiag_family = std::uint8_t(family);
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = states;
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

template <typename Visit> bool AcceptQueueProbe::ReadReply(Visit visit) {
    alignas(nlmsghdr) char buffer[32768];
    for (int parts = 0; parts < 1000; ++parts) {
        const ssize_t received = ::recv(fd_, buffer, sizeof buffer, 0);
        if (received < 0 && errno == EINTR)
            continue;
        if (received <= 0)
            return false;
        int left = int(received);
        for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, left);
             header = NLMSG_NEXT(header, left)) {
            if (header->nlmsg_type == NLMSG_DONE)
                return true;
            if (header->nlmsg_type == NLMSG_ERROR)
                return false;
            visit(*static_cast<const inet_diag_msg*>(NLMSG_DATA(header)));
        }
    }
    return false;
}

} // namespace bench
