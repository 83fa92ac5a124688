#include "platform/UdpClient.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <system_error>
#include <utility>

#include "platform/Clock.h"
#include "platform/common/HostLiteral.h"

namespace vq {
namespace {

// Winsock is started once per process, before the first socket, and left running until the
// process ends: workers open sockets until the very end.
void EnsureWinsock() {
  static const int started = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  if (started != 0) throw ESocketError(started, "WSAStartup failed");
}

[[noreturn]] void ThrowSystem(const std::string& what, int code) {
  throw ESocketError(code, what + ": " + std::system_category().message(code));
}

[[noreturn]] void ThrowLastSocketError(const std::string& what) {
  ThrowSystem(what, WSAGetLastError());
}

// The client keeps its socket in an int, as the Linux one keeps a descriptor. A socket is a
// kernel handle, which has only 32 significant bits, and INVALID_SOCKET becomes -1.
SOCKET SocketOf(int fd) {
  return static_cast<SOCKET>(static_cast<std::intptr_t>(fd));
}

}  // namespace

std::uint32_t ResolveIPv4(const std::string& host) {
  EnsureWinsock();
  in_addr address{};
  const std::string literal = LiteralAddressOf(host);
  if (inet_pton(AF_INET, literal.c_str(), &address) == 1) return address.s_addr;

  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (rc != 0 || found == nullptr) {
    if (found != nullptr) freeaddrinfo(found);
    ThrowSystem("Could not resolve " + host, rc != 0 ? rc : WSAHOST_NOT_FOUND);
  }
  const std::uint32_t first = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(found);
  return first;
}

void TUdpClient::OpenSocketTo(std::uint32_t address) {
  EnsureWinsock();
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port_);
  peer.sin_addr.s_addr = address;

  const SOCKET socket = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (socket == INVALID_SOCKET) ThrowLastSocketError("socket");
  if (connect(socket, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
    const int code = WSAGetLastError();
    closesocket(socket);
    ThrowSystem("connect", code);
  }
  fd_ = static_cast<int>(socket);
}

void TUdpClient::SendOnSocket(std::span<const std::byte> datagram) {
  if (fd_ < 0) ThrowSystem("send", WSAENOTCONN);
  const int sent = send(SocketOf(fd_), reinterpret_cast<const char*>(datagram.data()),
                        static_cast<int>(datagram.size()), 0);
  if (sent == SOCKET_ERROR) ThrowLastSocketError("send");
  if (static_cast<std::size_t>(sent) != datagram.size()) ThrowSystem("send", WSAEMSGSIZE);
}

ReceiveResult TUdpClient::ReadWithin(std::chrono::milliseconds timeout) {
  if (fd_ < 0) ThrowSystem("receive", WSAENOTCONN);
  const SOCKET socket = SocketOf(fd_);
  const std::int64_t deadline = MonotonicNowNs() + timeout.count() * 1'000'000;
  for (;;) {
    const std::int64_t remaining = deadline - MonotonicNowNs();
    if (remaining <= 0) return {};
    // Rounded up: a wait cut short by rounding would end the receive before its timeout.
    const std::int64_t remainingUs = (remaining + 999) / 1000;
    timeval wait{static_cast<long>(remainingUs / 1'000'000),
                 static_cast<long>(remainingUs % 1'000'000)};
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket, &readable);
    const int ready = select(0, &readable, nullptr, nullptr, &wait);
    if (ready == SOCKET_ERROR) ThrowLastSocketError("wait");
    if (ready == 0) continue;

    std::array<char, BufferSize> buffer;
    const int length = recv(socket, buffer.data(), static_cast<int>(buffer.size()), 0);
    ReceiveResult result;
    result.received = true;
    if (length == SOCKET_ERROR) {
      const int code = WSAGetLastError();
      // An ICMP error on the way (anyone can send one, quoting any port) is no answer: the
      // probe waits on for the server's datagram.
      if (code == WSAECONNRESET || code == WSAENETRESET) continue;
      // A datagram longer than the buffer is cut to it; Windows says so with this error.
      if (code != WSAEMSGSIZE) ThrowSystem("receive", code);
      result.length = buffer.size();
      return result;
    }
    result.length = static_cast<std::size_t>(length);
    return result;
  }
}

void TUdpClient::CloseSocket() {
  const SOCKET socket = SocketOf(std::exchange(fd_, -1));
  shutdown(socket, SD_SEND);
  closesocket(socket);
}

}  // namespace vq
