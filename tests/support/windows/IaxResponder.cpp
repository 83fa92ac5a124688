#include "tests/support/IaxResponder.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <array>
#include <deque>
#include <random>
#include <stdexcept>
#include <system_error>

namespace vq::test {
namespace {

constexpr std::uint16_t ServerPort = 4569;
// Wine binds every loopback address but 127.0.0.1 to the wildcard address on the loopback
// device, so a second responder on port 4569 finds the port taken and answers would leave
// from 127.0.0.1 rather than the address asked; Windows itself binds any 127.x.y.z. So every
// responder listens on 127.0.0.1, one at a time: the tests that use them run one by one.
constexpr const char* ResponderHost = "127.0.0.1";
// A bind that finds the port still held by a responder of a test just ended is tried again.
constexpr int BindAttempts = 100;
constexpr DWORD BindRetryMs = 100;

std::int64_t MonoNs() {
  static const std::int64_t frequency = [] {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    return f.QuadPart;
  }();
  LARGE_INTEGER count{};
  QueryPerformanceCounter(&count);
  return count.QuadPart / frequency * 1'000'000'000 +
         count.QuadPart % frequency * 1'000'000'000 / frequency;
}

std::int64_t RealtimeNs() {
  FILETIME now{};
  GetSystemTimePreciseAsFileTime(&now);
  const std::int64_t ticks =
      (static_cast<std::int64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return (ticks - 116'444'736'000'000'000) * 100;
}

[[noreturn]] void Fail(const char* what) {
  throw std::system_error(WSAGetLastError(), std::system_category(), what);
}

void StartWinsock() {
  static const bool started = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) throw std::runtime_error("WSAStartup failed");
}

sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  inet_pton(AF_INET, ResponderHost, &address.sin_addr);
  return address;
}

SOCKET BoundSocket(std::uint16_t port) {
  const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (s == INVALID_SOCKET) Fail("socket");
  const sockaddr_in local = Loopback(port);
  for (int attempt = 0; attempt < BindAttempts; ++attempt) {
    if (bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0) return s;
    if (WSAGetLastError() != WSAEADDRINUSE) break;
    Sleep(BindRetryMs);
  }
  closesocket(s);
  Fail("bind");
}

std::uint16_t PortOf(SOCKET s) {
  sockaddr_in local{};
  int length = sizeof local;
  getsockname(s, reinterpret_cast<sockaddr*>(&local), &length);
  return ntohs(local.sin_port);
}

// The mode, once the host asked for is the one address responders can listen on here; checked
// before the responder's thread starts.
IaxResponder::Mode OnlyOnResponderHost(IaxResponder::Mode mode, const std::string& host) {
  if (host != ResponderHost) throw std::invalid_argument("responders listen on 127.0.0.1 only");
  return mode;
}

SOCKET SocketOf(int fd) {
  return static_cast<SOCKET>(static_cast<std::intptr_t>(fd));
}

}  // namespace

struct IaxResponder::Pending {
  std::int64_t dueMonoNs;
  std::int64_t arrivalNs;
  sockaddr_in peer;
};

IaxResponder::IaxResponder(Mode mode, std::chrono::milliseconds delay)
    : mode_(mode), delayMs_(delay.count()) {
  StartWinsock();
  host_ = ResponderHost;
  fd_ = static_cast<int>(BoundSocket(ServerPort));
  if (mode_ == Mode::FromOtherPort) otherFd_ = static_cast<int>(BoundSocket(0));
  // The destructor wakes the serving thread with a datagram to this socket of its own.
  wakeFd_ = static_cast<int>(BoundSocket(0));
  thread_ = std::thread([this] { Serve(); });
}

IaxResponder::IaxResponder(Mode mode, std::chrono::milliseconds delay, const std::string& host)
    : IaxResponder(OnlyOnResponderHost(mode, host), delay) {}

IaxResponder::~IaxResponder() {
  const SOCKET waker = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  const sockaddr_in wake = Loopback(PortOf(SocketOf(wakeFd_)));
  sendto(waker, "", 0, 0, reinterpret_cast<const sockaddr*>(&wake), sizeof wake);
  thread_.join();
  closesocket(waker);
  closesocket(SocketOf(wakeFd_));
  if (otherFd_ >= 0) closesocket(SocketOf(otherFd_));
  closesocket(SocketOf(fd_));
}

std::vector<IaxResponder::Exchange> IaxResponder::Exchanges() const {
  std::lock_guard lock(exchangesMutex_);
  return exchanges_;
}

std::vector<unsigned char> IaxResponder::LastRequest() const {
  std::lock_guard lock(exchangesMutex_);
  return lastRequest_;
}

void IaxResponder::Serve() {
  const SOCKET server = SocketOf(fd_);
  const SOCKET wake = SocketOf(wakeFd_);
  std::deque<Pending> pending;  // answers fall due in arrival order: one delay for all
  for (;;) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(server, &readable);
    FD_SET(wake, &readable);
    timeval wait{};
    timeval* bounded = nullptr;
    if (!pending.empty()) {
      const std::int64_t leftUs =
          std::max<std::int64_t>(0, (pending.front().dueMonoNs - MonoNs() + 999) / 1000);
      wait = {static_cast<long>(leftUs / 1'000'000), static_cast<long>(leftUs % 1'000'000)};
      bounded = &wait;
    }
    if (select(0, &readable, nullptr, nullptr, bounded) == SOCKET_ERROR) return;
    if (FD_ISSET(wake, &readable)) return;
    if (FD_ISSET(server, &readable)) {
      std::array<char, 65536> buffer;
      Pending next{};
      int peerLength = sizeof next.peer;
      const int length = recvfrom(server, buffer.data(), static_cast<int>(buffer.size()), 0,
                                  reinterpret_cast<sockaddr*>(&next.peer), &peerLength);
      if (length >= 0) {
        next.arrivalNs = RealtimeNs();
        {
          std::lock_guard lock(exchangesMutex_);
          lastRequest_.assign(buffer.data(), buffer.data() + length);
        }
        received_.fetch_add(1);
        next.dueMonoNs = MonoNs() + delayMs_.load() * 1'000'000;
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
  int size = static_cast<int>(pong.size());
  if (mode_ == Mode::Empty) size = 0;
  if (mode_ == Mode::Oversized) {
    data = oversized.data();
    size = static_cast<int>(oversized.size());
  }
  const SOCKET from = SocketOf(mode_ == Mode::FromOtherPort ? otherFd_ : fd_);
  if (sendto(from, data, size, 0, reinterpret_cast<const sockaddr*>(&pending.peer),
             sizeof pending.peer) == SOCKET_ERROR) {
    return;
  }
  // Windows stamps neither arrival nor departure; the wall clock at each end stands in.
  std::lock_guard lock(exchangesMutex_);
  exchanges_.push_back({pending.arrivalNs, RealtimeNs()});
}

// No receive stamps on Windows; one responder at a time on 127.0.0.1 (see above); and Wine
// does not wake a wait for an ICMP port-unreachable, where Windows fails it.
LoopbackFacts Loopback() {
  return {false, false, false, WSAECONNRESET};
}

std::string UnusedLoopbackHost() {
  // Responders listen on 127.0.0.1 only, so any other loopback address has nobody on port 4569.
  static thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<int> octet(1, 254);
  return "127." + std::to_string(std::uniform_int_distribution<int>(16, 254)(random)) + "." +
         std::to_string(octet(random)) + "." + std::to_string(octet(random));
}

}  // namespace vq::test
