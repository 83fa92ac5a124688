#include "platform/UdpClient.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/Clock.h"
#include "platform/common/HostLiteral.h"

namespace vq {
namespace {

bool EqualsIgnoringCase(const std::string& a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Runs one step of the client; when it throws, the kept address goes too, since a failure may
// mean the host is no longer where it was.
template <class Step>
auto ForgettingOnFailure(TAddressCache& address, Step&& step) {
  try {
    return step();
  } catch (...) {
    address.Forget();
    throw;
  }
}

}  // namespace

std::string LiteralAddressOf(const std::string& host) {
  return EqualsIgnoringCase(host, "localhost") ? "127.0.0.1" : host;
}

TUdpClient::~TUdpClient() {
  Disconnect();
}

void TUdpClient::SetHost(const std::string& host) {
  if (host == host_) return;
  Disconnect();
  address_.Forget();
  host_ = host;
}

void TUdpClient::SetPort(std::uint16_t port) {
  if (port == port_) return;
  Disconnect();
  port_ = port;
}

void TUdpClient::Connect() {
  Disconnect();
  const std::int64_t nowNs = MonotonicNowNs();
  std::optional<std::uint32_t> address = address_.Get(nowNs);
  if (!address) {
    address = ResolveIPv4(host_);
    address_.Keep(*address, nowNs);
  }
  ForgettingOnFailure(address_, [&] { OpenSocketTo(*address); });
}

void TUdpClient::Send(std::span<const std::byte> datagram) {
  ForgettingOnFailure(address_, [&] { SendOnSocket(datagram); });
}

ReceiveResult TUdpClient::Receive(std::chrono::milliseconds timeout) {
  ReceiveResult result = ForgettingOnFailure(address_, [&] { return ReadWithin(timeout); });
  // No answer: the server may have moved, so it is looked up again.
  if (!result.received) address_.Forget();
  return result;
}

void TUdpClient::Disconnect() {
  if (fd_ >= 0) CloseSocket();
}

}  // namespace vq
