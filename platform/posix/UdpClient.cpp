#include "platform/UdpClient.h"

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <linux/net_tstamp.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <system_error>

#include "platform/Clock.h"
#include "platform/common/HostLiteral.h"

namespace vq {
namespace {

[[noreturn]] void ThrowSystem(const std::string& what, int code) {
  throw ESocketError(code, what + ": " + std::system_category().message(code));
}

// What a connected socket's next call reports of an ICMP error that named its flow. Anyone
// can send such an error, quoting any port, so it ends neither a send nor a wait.
bool ReportsAnIcmpError(int code) {
  return code == ECONNREFUSED || code == EHOSTUNREACH || code == ENETUNREACH || code == EHOSTDOWN ||
         code == EPROTO;
}

}  // namespace

std::uint32_t ResolveIPv4(const std::string& host) {
  in_addr address{};
  const std::string literal = LiteralAddressOf(host);
  if (inet_pton(AF_INET, literal.c_str(), &address) == 1) return address.s_addr;

  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (rc != 0 || found == nullptr) {
    const int code = rc == EAI_SYSTEM ? errno : rc;
    throw ESocketError(code, "Could not resolve " + host + ": " + gai_strerror(rc));
  }
  const std::uint32_t first = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(found);
  return first;
}

void TUdpClient::OpenSocketTo(std::uint32_t address) {
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port_);
  peer.sin_addr.s_addr = address;

  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) ThrowSystem("socket", errno);
  // The kernel stamps each datagram as it arrives, so a late wake-up of this thread does not
  // lengthen the measured round trip.
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
  // Likewise its departure, so that the thread being preempted between reading the clock and
  // sending does not lengthen it either. The stamp comes back on the error queue.
  const int stamping =
      SOF_TIMESTAMPING_TX_SOFTWARE | SOF_TIMESTAMPING_SOFTWARE | SOF_TIMESTAMPING_OPT_TSONLY;
  setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPING, &stamping, sizeof stamping);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
    const int code = errno;
    close(fd);
    ThrowSystem("connect", code);
  }
  fd_ = fd;
}

void TUdpClient::SendOnSocket(std::span<const std::byte> datagram) {
  if (fd_ < 0) ThrowSystem("send", ENOTCONN);
  ssize_t sent;
  int attempts = 0;
  do {
    sent = send(fd_, datagram.data(), datagram.size(), MSG_NOSIGNAL);
    // A reported error was taken by the failed call; the next one sends.
  } while (sent < 0 && (errno == EINTR || (ReportsAnIcmpError(errno) && ++attempts < 4)));
  if (sent < 0) ThrowSystem("send", errno);
  if (static_cast<std::size_t>(sent) != datagram.size()) ThrowSystem("send", EMSGSIZE);
  departure_.reset();
  TakeFromErrorQueue();
}

bool TUdpClient::TakeFromErrorQueue() {
  alignas(cmsghdr) std::array<char, 256> control{};
  msghdr message{};
  message.msg_control = control.data();
  message.msg_controllen = control.size();
  if (recvmsg(fd_, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) return false;
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPING) {
      scm_timestamping stamps{};
      std::copy_n(reinterpret_cast<const char*>(CMSG_DATA(c)), sizeof stamps,
                  reinterpret_cast<char*>(&stamps));
      if (!departure_ && (stamps.ts[0].tv_sec != 0 || stamps.ts[0].tv_nsec != 0))
        departure_ =
            static_cast<std::int64_t>(stamps.ts[0].tv_sec) * 1'000'000'000 + stamps.ts[0].tv_nsec;
    }
  }
  return true;
}

ReceiveResult TUdpClient::ReadWithin(std::chrono::milliseconds timeout) {
  if (fd_ < 0) ThrowSystem("receive", ENOTCONN);
  const std::int64_t deadline = MonotonicNowNs() + timeout.count() * 1'000'000;
  pollfd watch{fd_, POLLIN, 0};
  for (;;) {
    const std::int64_t remaining = deadline - MonotonicNowNs();
    if (remaining <= 0) return {};
    const timespec wait{static_cast<time_t>(remaining / 1'000'000'000),
                        static_cast<long>(remaining % 1'000'000'000)};
    const int ready = ppoll(&watch, 1, &wait, nullptr);
    if (ready == 0) return {};
    if (ready < 0) {
      if (errno != EINTR) ThrowSystem("wait", errno);
      continue;
    }
    // Readable for errors only: a departure stamp that came late, or an error, which the read
    // below reports.
    if ((watch.revents & POLLIN) == 0 && TakeFromErrorQueue()) continue;

    std::array<std::byte, BufferSize> buffer;
    iovec part{buffer.data(), buffer.size()};
    alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(timespec))> control{};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control.data();
    message.msg_controllen = control.size();
    ssize_t length;
    do {
      // A datagram longer than the buffer is cut to it (MSG_TRUNC is reported, not an error).
      length = recvmsg(fd_, &message, MSG_DONTWAIT);
    } while (length < 0 && errno == EINTR);
    // The answer is the server's datagram within the wait: an ICMP error before it is no
    // answer, and nothing that lay in the queue either.
    if (length < 0 && (ReportsAnIcmpError(errno) || errno == EAGAIN)) continue;
    if (length < 0) ThrowSystem("receive", errno);

    ReceiveResult result;
    result.departureRealtimeNs = departure_;
    result.received = true;
    result.length = static_cast<std::size_t>(length);
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
        timespec stamp{};
        std::copy_n(reinterpret_cast<const char*>(CMSG_DATA(c)), sizeof stamp,
                    reinterpret_cast<char*>(&stamp));
        result.arrivalRealtimeNs =
            static_cast<std::int64_t>(stamp.tv_sec) * 1'000'000'000 + stamp.tv_nsec;
      }
    }
    return result;
  }
}

void TUdpClient::CloseSocket() {
  shutdown(fd_, SHUT_WR);
  close(fd_);
  fd_ = -1;
}

}  // namespace vq
