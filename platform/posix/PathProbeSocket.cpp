#include "platform/PathProbeSocket.h"

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <string>
#include <system_error>
#include <utility>

#include "platform/Clock.h"
#include "platform/UdpClient.h"

namespace vq {
namespace {

[[noreturn]] void ThrowSystem(const std::string& what, int code) {
  throw ESocketError(code, what + ": " + std::system_category().message(code));
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  int Get() const { return fd_; }

 private:
  int fd_;
};

std::optional<std::int64_t> ArrivalStamp(msghdr& message) {
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
      timespec stamp{};
      std::copy_n(reinterpret_cast<const char*>(CMSG_DATA(c)), sizeof stamp,
                  reinterpret_cast<char*>(&stamp));
      return static_cast<std::int64_t>(stamp.tv_sec) * 1'000'000'000 + stamp.tv_nsec;
    }
  }
  return std::nullopt;
}

}  // namespace

// Each probe has a socket of its own, so that its source port tells whose answer is whose:
// the datagrams all carry the same bytes, and the routers quote only the headers back.
struct PathProbeSocket::State {
  struct Probe {
    int number;
    Descriptor socket;
    std::int64_t sentMonoNs;
    std::int64_t sentRealNs;
  };
  sockaddr_in target{};
  std::vector<std::byte> payload;
  std::vector<Probe> open;
  int sent = 0;

  // Reads what one readable socket holds: an ICMP error from its queue, or the target's datagram.
  std::optional<PathAnswer> Read(const Probe& probe, short events) const;
};

std::optional<PathAnswer> PathProbeSocket::State::Read(const Probe& probe, short events) const {
  PathAnswer answer;
  answer.probe = probe.number;
  answer.sentMonoNs = probe.sentMonoNs;
  answer.sentRealNs = probe.sentRealNs;
  std::array<std::byte, 512> data;
  iovec part{data.data(), data.size()};
  alignas(cmsghdr) std::array<char, 512> control{};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control.data();
  message.msg_controllen = control.size();
  const bool error = (events & POLLERR) != 0;
  ssize_t length;
  do {
    length = recvmsg(probe.socket.Get(), &message, MSG_DONTWAIT | (error ? MSG_ERRQUEUE : 0));
  } while (length < 0 && errno == EINTR);
  answer.seenMonoNs = MonotonicNowNs();
  answer.seenRealNs = RealtimeNowNs();
  if (length < 0) return std::nullopt;
  answer.arrivalRealNs = ArrivalStamp(message);
  if (!error) {
    answer.kind = PathAnswerKind::TargetReply;
    answer.from = target.sin_addr.s_addr;
    return answer;
  }
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level != SOL_IP || c->cmsg_type != IP_RECVERR) continue;
    sock_extended_err extended{};
    std::copy_n(reinterpret_cast<const char*>(CMSG_DATA(c)), sizeof extended,
                reinterpret_cast<char*>(&extended));
    if (extended.ee_origin != SO_EE_ORIGIN_ICMP) return std::nullopt;
    sockaddr_in offender{};
    std::copy_n(reinterpret_cast<const char*>(CMSG_DATA(c)) + sizeof extended, sizeof offender,
                reinterpret_cast<char*>(&offender));
    answer.from = offender.sin_addr.s_addr;
    if (extended.ee_type == ICMP_TIME_EXCEEDED) {
      answer.kind = PathAnswerKind::TimeExceeded;
    } else if (extended.ee_type == ICMP_DEST_UNREACH) {
      answer.kind = answer.from == target.sin_addr.s_addr ? PathAnswerKind::TargetReply
                                                          : PathAnswerKind::Unreachable;
    } else {
      return std::nullopt;
    }
    return answer;
  }
  return std::nullopt;
}

bool PathProbeSocket::SendsIcmp() {
  return false;
}

PathProbeSocket::PathProbeSocket(std::uint32_t target, std::uint16_t port,
                                 std::span<const std::byte> payload)
    : state_(std::make_unique<State>()) {
  state_->payload.assign(payload.begin(), payload.end());
  state_->target.sin_family = AF_INET;
  state_->target.sin_port = htons(port);
  state_->target.sin_addr.s_addr = target;
}

PathProbeSocket::~PathProbeSocket() = default;

int PathProbeSocket::Send(int ttl) {
  Descriptor socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  const int fd = socket.Get();
  if (fd < 0) ThrowSystem("socket", errno);
  const int on = 1;
  // The routers' ICMP answers come back on the socket's error queue, with who sent them.
  if (setsockopt(fd, SOL_IP, IP_RECVERR, &on, sizeof on) != 0) ThrowSystem("IP_RECVERR", errno);
  if (setsockopt(fd, SOL_IP, IP_TTL, &ttl, sizeof ttl) != 0) ThrowSystem("IP_TTL", errno);
  // Stamped by the kernel as they arrive, as the workers' answers are.
  setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&state_->target), sizeof state_->target) != 0)
    ThrowSystem("connect", errno);
  const std::int64_t sentMonoNs = MonotonicNowNs();
  const std::int64_t sentRealNs = RealtimeNowNs();
  ssize_t sent;
  do {
    sent = send(fd, state_->payload.data(), state_->payload.size(), MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  if (sent < 0) ThrowSystem("send", errno);
  const int number = state_->sent++;
  state_->open.push_back({number, std::move(socket), sentMonoNs, sentRealNs});
  return number;
}

std::vector<PathAnswer> PathProbeSocket::Collect(std::int64_t deadlineNs) {
  std::vector<PathAnswer> answers;
  std::vector<pollfd> watch;
  while (answers.empty() && !state_->open.empty()) {
    watch.clear();
    for (const State::Probe& probe : state_->open) watch.push_back({probe.socket.Get(), POLLIN, 0});
    const std::int64_t remaining = deadlineNs - MonotonicNowNs();
    if (remaining <= 0) break;
    const timespec wait{static_cast<time_t>(remaining / 1'000'000'000),
                        static_cast<long>(remaining % 1'000'000'000)};
    const int ready = ppoll(watch.data(), watch.size(), &wait, nullptr);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) ThrowSystem("wait", errno);
    if (ready == 0) break;
    std::vector<State::Probe> still;
    for (std::size_t i = 0; i < watch.size(); ++i) {
      State::Probe& probe = state_->open[i];
      std::optional<PathAnswer> answer;
      if (watch[i].revents != 0) answer = state_->Read(probe, watch[i].revents);
      if (answer) {
        answers.push_back(*answer);
      } else {
        still.push_back(std::move(probe));
      }
    }
    state_->open = std::move(still);
  }
  return answers;
}

void PathProbeSocket::Forget() {
  state_->open.clear();
}

int PathProbeSocket::Open() const {
  return static_cast<int>(state_->open.size());
}

}  // namespace vq
