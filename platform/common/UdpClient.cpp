#include "platform/UdpClient.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/common/HostLiteral.h"

namespace vq {
namespace {

bool EqualsIgnoringCase(const std::string& a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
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
  host_ = host;
}

void TUdpClient::SetPort(std::uint16_t port) {
  if (port == port_) return;
  Disconnect();
  port_ = port;
}

}  // namespace vq
