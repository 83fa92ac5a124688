#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "platform/AddressCache.h"

namespace vq {

// A failed socket step: resolution, socket, connect, send, wait or read. The code is the
// system's error number (0 where the system gave none).
class ESocketError : public std::runtime_error {
 public:
  ESocketError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int ErrorCode() const { return code_; }

 private:
  int code_;
};

// Resolves a host to an IPv4 address in network byte order: a dotted address is taken as it
// is, "localhost" in any letter case is 127.0.0.1, any other name goes to the system resolver
// and its first IPv4 answer is used. Throws ESocketError when the name does not resolve.
std::uint32_t ResolveIPv4(const std::string& host);

struct ReceiveResult {
  bool received = false;   // false: the wait ran out with nothing to read
  std::size_t length = 0;  // bytes stored in the buffer (a longer datagram is cut)
  // When the kernel stamped the datagram's arrival, in realtime nanoseconds.
  std::optional<std::int64_t> arrivalRealtimeNs;
  // When the kernel stamped the departure of the datagram last sent, in realtime nanoseconds.
  std::optional<std::int64_t> departureRealtimeNs;
};

// A UDP client that opens a fresh connected IPv4 socket at every Connect. Once connected,
// only datagrams from the peer's address and port reach it. The host's address is looked up
// at a Connect and kept for later ones, for at most TAddressCache::LifetimeNs; a step that fails
// or a wait that runs out forgets it, so the next Connect looks the host up again: a server
// that moved is followed within a minute, and one that does not answer costs a lookup per
// Connect. One owner thread; not shared.
class TUdpClient {
 public:
  static constexpr std::size_t BufferSize = 8192;

  TUdpClient() = default;
  ~TUdpClient();
  TUdpClient(const TUdpClient&) = delete;
  TUdpClient& operator=(const TUdpClient&) = delete;

  // A change of host closes an open socket and forgets the address; a change of port closes
  // the socket.
  void SetHost(const std::string& host);
  void SetPort(std::uint16_t port);

  // Closes the previous socket and opens one connected to the host's address, looking the
  // host up unless its address is kept.
  void Connect();
  // Sends one datagram on the connected socket; a failure or a short send throws.
  void Send(std::span<const std::byte> datagram);
  // Waits on the monotonic clock for one datagram, at most `timeout`. An ICMP error reported
  // on the socket (a port-unreachable, forged or not) does not end the wait. Throws on any
  // other error of the wait or the read.
  ReceiveResult Receive(std::chrono::milliseconds timeout);
  void Disconnect();
  bool Connected() const { return fd_ >= 0; }
  // When the address in use was looked up (monotonic); nothing when the next Connect will look
  // the host up.
  std::optional<std::int64_t> AddressResolvedAtNs() const { return address_.ResolvedAtNs(); }

 private:
  // The steps themselves, one implementation per system; the address policy around them is
  // the same for both.
  void OpenSocketTo(std::uint32_t address);
  void SendOnSocket(std::span<const std::byte> datagram);
  ReceiveResult ReadWithin(std::chrono::milliseconds timeout);
  void CloseSocket();
  // Takes one entry from the socket's error queue, keeping the departure stamp it may carry;
  // false when the queue is empty.
  bool TakeFromErrorQueue();

  std::string host_;
  std::uint16_t port_ = 0;
  TAddressCache address_;
  int fd_ = -1;
  std::optional<std::int64_t> departure_;
};

}  // namespace vq
