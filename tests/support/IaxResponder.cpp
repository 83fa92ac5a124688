/*
 * Runs a UDP responder on a loopback address, port 4569, that answers each datagram on a thread of
 * its own. The constructor binds the socket, turns on kernel receive and transmit stamps and
 * starts the thread running Serve. Serve waits with ppoll on the socket and an eventfd, queues
 * each request with its arrival stamp and a due time of now plus the current delay, and hands due
 * entries to Answer. Answer sends the mode's reply and reads the departure stamp back from the
 * error queue. exchangesMutex_ guards the exchanges and last request that test threads read while
 * Serve writes them.
 */
#include "tests/support/IaxResponder.h"

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <linux/net_tstamp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <random>
#include <stdexcept>
#include <system_error>

namespace vq::test {
namespace {

constexpr std::uint16_t ServerPort = 4569;

// A monotonic clock for due times, so a change of the wall clock cannot move an answer.
std::int64_t MonoNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Kernel stamps are realtime; this converts them to the nanoseconds stored in Exchange.
std::int64_t ToNs(const timespec& ts) {
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Reads errno when it throws, so it must be called right after the failing call.
[[noreturn]] void Fail(const char* what) {
  throw std::system_error(errno, std::system_category(), what);
}

// Binds a UDP socket to a random 127.a.b.c:4569 that no other process holds, so parallel tests
// never meet each other's responders. Returns the socket, or -1 with `probeOnly`, where the
// socket is closed again and only the free address is wanted.
int BindFreeLoopback(std::string& host, bool probeOnly) {
  // One generator per thread, so parallel tests on several threads share no generator state.
  static thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<int> octet(1, 254);
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The second octet is drawn from 16 to 254 and the last two from 1 to 254, giving addresses
    // such as 127.200.3.41.
    const int a = std::uniform_int_distribution<int>(16, 254)(random);
    const std::string candidate = "127." + std::to_string(a) + "." + std::to_string(octet(random)) +
                                  "." + std::to_string(octet(random));
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) Fail("socket");
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(ServerPort);
    inet_pton(AF_INET, candidate.c_str(), &local.sin_addr);
    // A failed bind, such as another responder holding the address, closes the socket and draws
    // another address, up to 100 times.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0) {
      host = candidate;
      if (!probeOnly) return fd;
      close(fd);
      return -1;
    }
    close(fd);
  }
  throw std::runtime_error("no free loopback address for a responder");
}

int BindGivenLoopback(const std::string& host) {
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(ServerPort);
  if (inet_pton(AF_INET, host.c_str(), &local.sin_addr) != 1 ||
      (ntohl(local.sin_addr.s_addr) >> 24) != 127)
    throw std::invalid_argument("not a loopback address: " + host);
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) Fail("socket");
  if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    const int code = errno;
    close(fd);
    throw std::system_error(code, std::system_category(), "bind " + host);
  }
  return fd;
}

}  // namespace

struct IaxResponder::Pending {
  std::int64_t dueMonoNs;
  std::int64_t arrivalNs;
  sockaddr_in peer;
};

IaxResponder::IaxResponder(Mode mode, std::chrono::milliseconds delay)
    : IaxResponder(mode, delay, std::string()) {}

IaxResponder::IaxResponder(Mode mode, std::chrono::milliseconds delay, const std::string& host)
    : mode_(mode), delayMs_(delay.count()), host_(host) {
  // An empty host picks a random free address; a given one must bind or the constructor throws.
  fd_ = host_.empty() ? BindFreeLoopback(host_, false) : BindGivenLoopback(host_);
  const int on = 1;
  // Each received datagram then carries its arrival time as an SCM_TIMESTAMPNS control message.
  setsockopt(fd_, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
  const int stamping =
      SOF_TIMESTAMPING_TX_SOFTWARE | SOF_TIMESTAMPING_SOFTWARE | SOF_TIMESTAMPING_OPT_TSONLY;
  // Software transmit stamps go to the error queue; OPT_TSONLY delivers the stamp without a copy
  // of the sent packet.
  setsockopt(fd_, SOL_SOCKET, SO_TIMESTAMPING, &stamping, sizeof stamping);
  // Port 0 on the same host lets the kernel pick another port, so answers leave from a port the
  // prober did not address.
  if (mode_ == Mode::FromOtherPort) {
    otherFd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, host_.c_str(), &local.sin_addr);
    if (otherFd_ < 0 ||
        bind(otherFd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
      Fail("bind");
  }
  wakeFd_ = eventfd(0, EFD_CLOEXEC);
  if (wakeFd_ < 0) Fail("eventfd");
  thread_ = std::thread([this] {
    // Timer slack of 1 ns makes ppoll wake at the due time rather than up to the default slack
    // later.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    Serve();
  });
}

IaxResponder::~IaxResponder() {
  const std::uint64_t one = 1;
  // Writing 1 makes the eventfd readable, which Serve takes as a stop. The join must come before
  // the sockets the thread still polls are closed.
  if (write(wakeFd_, &one, sizeof one) < 0) {
  }
  thread_.join();
  close(wakeFd_);
  if (otherFd_ >= 0) close(otherFd_);
  close(fd_);
}

// Returns a copy taken under the lock, a consistent snapshot while Serve keeps appending.
std::vector<IaxResponder::Exchange> IaxResponder::Exchanges() const {
  std::lock_guard lock(exchangesMutex_);
  return exchanges_;
}

std::vector<unsigned char> IaxResponder::LastRequest() const {
  std::lock_guard lock(exchangesMutex_);
  return lastRequest_;
}

void IaxResponder::Serve() {
  std::deque<Pending> pending;  // answers fall due in arrival order: one delay for all
  // Index 0 is the server socket and index 1 is the wake eventfd.
  std::array<pollfd, 2> watch{{{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}}};
  for (;;) {
    // Answers are due to the nanosecond: a late answer would show up as the prober's error.
    timespec wait{};
    bool bounded = false;
    if (!pending.empty()) {
      // Clamped at 0 so that an overdue answer makes ppoll return at once. For example, 1.5 ms
      // left gives 1'500'000 ns, which becomes {0, 1500000}.
      const std::int64_t left = std::max<std::int64_t>(0, pending.front().dueMonoNs - MonoNs());
      wait = {static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
      bounded = true;
    }
    // With nothing pending, a null timeout blocks until a datagram or a wake. EINTR goes round the
    // loop again.
    if (ppoll(watch.data(), watch.size(), bounded ? &wait : nullptr, nullptr) < 0 && errno != EINTR)
      return;
    // A wake stops serving at once; queued answers are never sent.
    if (watch[1].revents != 0) return;
    if (watch[0].revents & POLLERR) {
      // Stale transmit stamps would keep the socket readable for errors forever.
      std::array<char, 512> control{};
      msghdr message{};
      message.msg_control = control.data();
      message.msg_controllen = control.size();
      // recvmsg shrinks msg_controllen, so it is restored before each further read.
      while (recvmsg(fd_, &message, MSG_ERRQUEUE | MSG_DONTWAIT) >= 0)
        message.msg_controllen = control.size();
    }
    if (watch[0].revents & POLLIN) {
      std::array<char, 65536> buffer;
      iovec part{buffer.data(), buffer.size()};
      alignas(cmsghdr) std::array<char, 256> control{};
      Pending next{};
      msghdr message{};
      message.msg_name = &next.peer;
      message.msg_namelen = sizeof next.peer;
      message.msg_iov = &part;
      message.msg_iovlen = 1;
      message.msg_control = control.data();
      message.msg_controllen = control.size();
      // MSG_DONTWAIT keeps a spurious readiness from blocking the loop.
      const ssize_t length = recvmsg(fd_, &message, MSG_DONTWAIT);
      if (length >= 0) {
        {
          std::lock_guard lock(exchangesMutex_);
          lastRequest_.assign(buffer.data(), buffer.data() + length);
        }
        received_.fetch_add(1);
        // arrivalNs stays 0 when no stamp message came with the datagram.
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
          if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
            timespec stamp{};
            std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
            next.arrivalNs = ToNs(stamp);
          }
        }
        // The delay is read for each datagram, so SetDelay affects only later requests; a delay of
        // 20 ms gives now + 20'000'000 ns.
        next.dueMonoNs = MonoNs() + delayMs_.load() * 1'000'000;
        // Silent still records and counts the request but queues no answer.
        if (mode_ != Mode::Silent) pending.push_back(next);
      }
    }
    while (!pending.empty() && pending.front().dueMonoNs <= MonoNs()) {
      Answer(pending.front());
      pending.pop_front();
    }
  }
}

void IaxResponder::Answer(const Pending& pending) {
  static const std::array<char, 12> pong{'\x80', 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 3};
  static const std::vector<char> oversized(9000, 'x');
  const char* data = pong.data();
  std::size_t size = pong.size();
  // Empty sends from the same buffer with size 0: a zero-length datagram.
  if (mode_ == Mode::Empty) size = 0;
  if (mode_ == Mode::Oversized) {
    data = oversized.data();
    size = oversized.size();
  }
  const int fd = mode_ == Mode::FromOtherPort ? otherFd_ : fd_;
  // A failed send records no exchange.
  if (sendto(fd, data, size, 0, reinterpret_cast<const sockaddr*>(&pending.peer),
             sizeof pending.peer) < 0)
    return;

  Exchange exchange{pending.arrivalNs, 0};
  // The kernel reports when the answer left through the socket's error queue.
  if (fd == fd_) {
    // Each try that finds the queue empty waits up to 1 ms; events of 0 still report POLLERR. So
    // the loop gives up after about 100 ms, with departure left at 0, as it is for answers sent
    // from otherFd_.
    for (int tries = 0; tries < 100 && exchange.answerDepartureNs == 0; ++tries) {
      alignas(cmsghdr) std::array<char, 512> control{};
      msghdr message{};
      message.msg_control = control.data();
      message.msg_controllen = control.size();
      if (recvmsg(fd_, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) {
        // Any error other than EAGAIN ends the search.
        if (errno != EAGAIN) break;
        pollfd errors{fd_, 0, 0};
        poll(&errors, 1, 1);
        continue;
      }
      for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPING) {
          scm_timestamping stamps{};
          std::memcpy(&stamps, CMSG_DATA(c), sizeof stamps);
          // ts[0] holds the software stamp.
          exchange.answerDepartureNs = ToNs(stamps.ts[0]);
        }
      }
    }
  }
  std::lock_guard lock(exchangesMutex_);
  exchanges_.push_back(exchange);
}

// Constant facts for this platform: arrivals are stamped, responders run side by side, and an
// unreachable port fails the wait with ECONNREFUSED.
LoopbackFacts Loopback() {
  return {true, true, true, ECONNREFUSED};
}

std::string UnusedLoopbackHost() {
  std::string host;
  // The probe closes its socket, so the address was free only at the moment it was probed.
  BindFreeLoopback(host, true);
  return host;
}

}  // namespace vq::test
