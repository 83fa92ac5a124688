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
#include <map>
#include <random>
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

// How many hops away the sender of a datagram is, from the TTL it arrived with: senders start
// at one of a few well-known values, and every router on the way took one off. Nothing when
// the socket was not told the TTL.
std::optional<int> HopsAwayFrom(msghdr& message) {
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level == SOL_IP && c->cmsg_type == IP_TTL) {
      int ttl = 0;
      std::copy_n(reinterpret_cast<const char*>(CMSG_DATA(c)), sizeof ttl,
                  reinterpret_cast<char*>(&ttl));
      for (const int initial : {32, 64, 128, 255}) {
        if (ttl > 0 && ttl <= initial) return initial - ttl + 1;
      }
    }
  }
  return std::nullopt;
}

// The probe's number, where the payload has room for it: the POKE's time-stamp field, which
// the server does not read and every router that quotes past the UDP header quotes back.
constexpr std::size_t StampAt = 4;
constexpr std::size_t StampBytes = 4;

// The kernel reports a queued ICMP error on the next send or receive of the socket too; such a
// report is not a failure of that call.
bool ReportsAnIcmpError(int code) {
  return code == ECONNREFUSED || code == EHOSTUNREACH || code == ENETUNREACH || code == EHOSTDOWN ||
         code == EACCES || code == EPROTO || code == EPERM;
}

PathAnswerKind UnreachableKind(std::uint8_t code) {
  switch (code) {
    case ICMP_PORT_UNREACH:
      return PathAnswerKind::PortUnreachable;
    case ICMP_HOST_UNREACH:
    case ICMP_HOST_UNKNOWN:
    case ICMP_HOST_ISOLATED:
    case ICMP_HOST_UNR_TOS:
      return PathAnswerKind::HostUnreachable;
    case ICMP_NET_UNREACH:
    case ICMP_NET_UNKNOWN:
    case ICMP_NET_UNR_TOS:
      return PathAnswerKind::NetUnreachable;
    case ICMP_NET_ANO:
    case ICMP_HOST_ANO:
    case ICMP_PKT_FILTERED:
      return PathAnswerKind::AdminProhibited;
    default:
      return PathAnswerKind::OtherUnreachable;
  }
}

}  // namespace

// One flow at a time: a socket connected to the target, its TTL set before each probe. Each
// probe carries its own number in the payload, so an answer names its probe by what it quotes.
struct PathProbeSocket::State {
  struct Probe {
    std::int64_t sentMonoNs;
    std::int64_t sentRealNs;
    int ttl;
  };
  sockaddr_in target{};
  std::vector<std::byte> payload;
  std::optional<Descriptor> flow;
  std::map<int, Probe> open;  // by number, so the earliest sent comes first
  int sent = 0;
  int unmatched = 0;
  int datagramFloor = 0;
  // Answers read while sending, handed out by the next Collect.
  std::vector<PathAnswer> early;
  // Where this socket's numbers start: an answer to another trace's probe quotes none of ours.
  std::uint32_t firstStamp = std::random_device{}();

  std::uint32_t StampOf(int number) const {
    return firstStamp + static_cast<std::uint32_t>(number);
  }
  void OpenFlow();
  // Reads everything the flow's socket holds; answers of open probes go to `answers`.
  void Drain(std::vector<PathAnswer>& answers);
  bool ReadError(std::vector<PathAnswer>& answers);
  bool ReadDatagram(std::vector<PathAnswer>& answers, int& failure);
  // The open probe an ICMP error quoting `quoted` (what came after the UDP header) answers.
  std::map<int, Probe>::iterator Quoted(std::span<const std::byte> quoted);
  PathAnswer AnswerTo(std::map<int, Probe>::iterator probe);
};

void PathProbeSocket::State::OpenFlow() {
  Descriptor socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  const int fd = socket.Get();
  if (fd < 0) ThrowSystem("socket", errno);
  const int on = 1;
  // The routers' ICMP answers come back on the socket's error queue, with who sent them.
  if (setsockopt(fd, SOL_IP, IP_RECVERR, &on, sizeof on) != 0) ThrowSystem("IP_RECVERR", errno);
  // Stamped by the kernel as they arrive, as the workers' answers are.
  setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
  // The TTL the server's datagram arrives with tells how far away the server is.
  setsockopt(fd, SOL_IP, IP_RECVTTL, &on, sizeof on);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0)
    ThrowSystem("connect", errno);
  flow = std::move(socket);
}

std::map<int, PathProbeSocket::State::Probe>::iterator PathProbeSocket::State::Quoted(
    std::span<const std::byte> quoted) {
  if (payload.size() < StampAt + StampBytes || quoted.size() < StampAt + StampBytes) {
    // An answer that quotes the headers only names the flow: that is a probe only while one
    // is open.
    return open.size() == 1 ? open.begin() : open.end();
  }
  std::uint32_t stamp = 0;
  for (std::size_t i = 0; i < StampBytes; ++i)
    stamp = (stamp << 8) | std::to_integer<std::uint32_t>(quoted[StampAt + i]);
  const int number = static_cast<int>(stamp - firstStamp);
  const auto found = open.find(number);
  if (found == open.end()) return found;
  // The rest of what is quoted is the payload as sent, or it is not our probe.
  for (std::size_t i = 0; i < quoted.size() && i < payload.size(); ++i) {
    if (i >= StampAt && i < StampAt + StampBytes) continue;
    if (quoted[i] != payload[i]) return open.end();
  }
  return found;
}

PathAnswer PathProbeSocket::State::AnswerTo(std::map<int, Probe>::iterator probe) {
  PathAnswer answer;
  answer.probe = probe->first;
  answer.sentMonoNs = probe->second.sentMonoNs;
  answer.sentRealNs = probe->second.sentRealNs;
  answer.seenMonoNs = MonotonicNowNs();
  answer.seenRealNs = RealtimeNowNs();
  return answer;
}

bool PathProbeSocket::State::ReadError(std::vector<PathAnswer>& answers) {
  std::array<std::byte, 512> data;
  iovec part{data.data(), data.size()};
  alignas(cmsghdr) std::array<char, 512> control{};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control.data();
  message.msg_controllen = control.size();
  ssize_t length;
  do {
    length = recvmsg(flow->Get(), &message, MSG_DONTWAIT | MSG_ERRQUEUE);
  } while (length < 0 && errno == EINTR);
  if (length < 0) return false;
  std::optional<sock_extended_err> extended;
  sockaddr_in offender{};
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level != SOL_IP || c->cmsg_type != IP_RECVERR) continue;
    extended.emplace();
    std::copy_n(reinterpret_cast<const char*>(CMSG_DATA(c)), sizeof *extended,
                reinterpret_cast<char*>(&*extended));
    std::copy_n(reinterpret_cast<const char*>(CMSG_DATA(c)) + sizeof *extended, sizeof offender,
                reinterpret_cast<char*>(&offender));
  }
  if (!extended || extended->ee_origin != SO_EE_ORIGIN_ICMP) return true;
  PathAnswerKind kind;
  if (extended->ee_type == ICMP_TIME_EXCEEDED) {
    kind = PathAnswerKind::TimeExceeded;
  } else if (extended->ee_type == ICMP_DEST_UNREACH) {
    kind = UnreachableKind(extended->ee_code);
  } else {
    return true;
  }
  const auto probe =
      Quoted(std::span(data.data(), static_cast<std::size_t>(std::max<ssize_t>(length, 0))));
  if (probe == open.end()) {
    ++unmatched;
    return true;
  }
  PathAnswer answer = AnswerTo(probe);
  answer.kind = kind;
  answer.from = offender.sin_addr.s_addr;
  answer.arrivalRealNs = ArrivalStamp(message);
  answers.push_back(answer);
  open.erase(probe);
  return true;
}

bool PathProbeSocket::State::ReadDatagram(std::vector<PathAnswer>& answers, int& failure) {
  std::array<std::byte, 512> data;
  iovec part{data.data(), data.size()};
  alignas(cmsghdr) std::array<char, 512> control{};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control.data();
  message.msg_controllen = control.size();
  ssize_t length;
  do {
    length = recvmsg(flow->Get(), &message, MSG_DONTWAIT);
  } while (length < 0 && errno == EINTR);
  if (length < 0) {
    failure = errno;
    return false;
  }
  // The server's answer quotes nothing: one flow keeps its order, so it answers the earliest
  // probe still open that may have reached it. A router whose answer was lost leaves its
  // probe open before the server's; the TTL the datagram came back with says how far the
  // server is, so a probe that cannot have gone that far is passed over where a later one is
  // open. Routes back are not always as long as the way there: a probe past that estimate is
  // taken only where one is open, the earliest otherwise.
  auto probe = open.lower_bound(datagramFloor);
  if (const std::optional<int> hops = HopsAwayFrom(message); hops && probe != open.end()) {
    for (auto far = probe; far != open.end(); ++far) {
      if (far->second.ttl >= *hops) {
        probe = far;
        break;
      }
    }
  }
  if (probe == open.end()) {
    ++unmatched;
    return true;
  }
  PathAnswer answer = AnswerTo(probe);
  answer.kind = PathAnswerKind::TargetReply;
  answer.from = target.sin_addr.s_addr;
  answer.arrivalRealNs = ArrivalStamp(message);
  answers.push_back(answer);
  open.erase(probe);
  return true;
}

void PathProbeSocket::State::Drain(std::vector<PathAnswer>& answers) {
  // Bounded: a flood on the flow is read a queue's worth at a time, between the waits.
  for (int pass = 0; pass < 256; ++pass) {
    bool any = false;
    while (ReadError(answers)) any = true;
    int failure = 0;
    if (ReadDatagram(answers, failure)) {
      any = true;
    } else if (ReportsAnIcmpError(failure)) {
      any = true;  // the report of an error already queued, or about to be
    }
    if (!any) return;
  }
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
  if (!state_->flow) state_->OpenFlow();
  const int fd = state_->flow->Get();
  if (setsockopt(fd, SOL_IP, IP_TTL, &ttl, sizeof ttl) != 0) ThrowSystem("IP_TTL", errno);
  const int number = state_->sent++;
  std::vector<std::byte> datagram = state_->payload;
  if (datagram.size() >= StampAt + StampBytes) {
    const std::uint32_t stamp = state_->StampOf(number);
    for (std::size_t i = 0; i < StampBytes; ++i)
      datagram[StampAt + i] = static_cast<std::byte>(stamp >> (8 * (StampBytes - 1 - i)));
  }
  // What the socket holds now is read first, so that a queued error is not taken for this send's.
  std::vector<PathAnswer> early;
  state_->Drain(early);
  const std::int64_t sentMonoNs = MonotonicNowNs();
  const std::int64_t sentRealNs = RealtimeNowNs();
  ssize_t sent = -1;
  for (int attempt = 0; attempt < 4 && sent < 0; ++attempt) {
    sent = send(fd, datagram.data(), datagram.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno != EINTR && !ReportsAnIcmpError(errno)) break;
  }
  if (sent < 0) ThrowSystem("send", errno);
  state_->open.emplace(number, State::Probe{sentMonoNs, sentRealNs, ttl});
  // Answers read just now belong to earlier probes; they stay for the next Collect.
  state_->early.insert(state_->early.end(), early.begin(), early.end());
  return number;
}

std::vector<PathAnswer> PathProbeSocket::Collect(std::int64_t deadlineNs) {
  std::vector<PathAnswer> answers = std::exchange(state_->early, {});
  while (answers.empty() && state_->flow && !state_->open.empty()) {
    const std::int64_t remaining = deadlineNs - MonotonicNowNs();
    if (remaining <= 0) break;
    pollfd watch{state_->flow->Get(), POLLIN, 0};
    const timespec wait{static_cast<time_t>(remaining / 1'000'000'000),
                        static_cast<long>(remaining % 1'000'000'000)};
    const int ready = ppoll(&watch, 1, &wait, nullptr);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) ThrowSystem("wait", errno);
    if (ready == 0) break;
    state_->Drain(answers);
  }
  return answers;
}

void PathProbeSocket::CreditDatagramsFrom(int probe) {
  state_->datagramFloor = probe;
}

void PathProbeSocket::Forget() {
  state_->open.clear();
  state_->early.clear();
  state_->flow.reset();
}

int PathProbeSocket::Open() const {
  return static_cast<int>(state_->open.size());
}

int PathProbeSocket::Unmatched() const {
  return state_->unmatched;
}

}  // namespace vq
