#include "platform/UdpClient.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <string>

#include "platform/Clock.h"
#include "tests/support/IaxResponder.h"

namespace vq {
namespace {

using test::IaxResponder;
using namespace std::chrono_literals;

constexpr std::uint16_t Port = 4569;
constexpr std::array<std::byte, 3> Hello{std::byte{1}, std::byte{0}, std::byte{2}};

std::string Dotted(std::uint32_t address) {
  char text[INET_ADDRSTRLEN];
  in_addr in{address};
  return inet_ntop(AF_INET, &in, text, sizeof text);
}

TEST(ResolveIPv4, TakesLiteralsAndLocalhostInAnyCase) {
  const std::pair<const char*, const char*> cases[] = {{"localhost", "127.0.0.1"},
                                                       {"LOCALHOST", "127.0.0.1"},
                                                       {"LocalHost", "127.0.0.1"},
                                                       {"127.45.6.7", "127.45.6.7"},
                                                       {"10.1.2.3", "10.1.2.3"}};
  for (const auto& [host, expected] : cases) EXPECT_EQ(Dotted(ResolveIPv4(host)), expected) << host;
}

TEST(ResolveIPv4, UnknownNameThrows) {
  EXPECT_THROW(ResolveIPv4("no-such-host.invalid"), ESocketError);
}

struct Exchange {
  ReceiveResult result;
  std::int64_t waitedMs;
};

Exchange SendAndWait(const std::string& host, std::chrono::milliseconds timeout = 1020ms) {
  TUdpClient client;
  client.SetHost(host);
  client.SetPort(Port);
  client.Connect();
  client.Send(Hello);
  const std::int64_t start = MonotonicNowNs();
  Exchange exchange{client.Receive(timeout), 0};
  exchange.waitedMs = (MonotonicNowNs() - start) / 1'000'000;
  return exchange;
}

TEST(UdpClient, AnyDatagramFromThePeerEndsTheWait) {
  struct Case {
    IaxResponder::Mode mode;
    std::size_t length;
  };
  const Case cases[] = {{IaxResponder::Mode::Pong, 12},
                        {IaxResponder::Mode::Empty, 0},
                        {IaxResponder::Mode::Oversized, TUdpClient::BufferSize}};
  for (const Case& c : cases) {
    IaxResponder responder(c.mode);
    const Exchange exchange = SendAndWait(responder.Host());
    EXPECT_TRUE(exchange.result.received);
    EXPECT_EQ(exchange.result.length, c.length);
    ASSERT_TRUE(exchange.result.arrivalRealtimeNs.has_value());
    ASSERT_TRUE(exchange.result.departureRealtimeNs.has_value());
    EXPECT_LE(*exchange.result.departureRealtimeNs, *exchange.result.arrivalRealtimeNs);
    EXPECT_LT(exchange.waitedMs, 900);
    const std::vector<unsigned char> request = responder.LastRequest();
    EXPECT_EQ(request, (std::vector<unsigned char>{1, 0, 2}));
  }
}

TEST(UdpClient, SilenceAndStrangersRunTheWaitOut) {
  for (IaxResponder::Mode mode : {IaxResponder::Mode::Silent, IaxResponder::Mode::FromOtherPort}) {
    IaxResponder responder(mode);
    const Exchange exchange = SendAndWait(responder.Host(), 300ms);
    EXPECT_FALSE(exchange.result.received);
    EXPECT_GE(exchange.waitedMs, 300);
    EXPECT_EQ(responder.Received(), 1);
  }
}

TEST(UdpClient, ClosedPortIsAnError) {
  try {
    SendAndWait(test::UnusedLoopbackHost());
    FAIL() << "a refused datagram must not look like silence";
  } catch (const ESocketError& error) {
    EXPECT_EQ(error.ErrorCode(), ECONNREFUSED);
  }
}

TEST(UdpClient, EveryConnectOpensAFreshSocket) {
  IaxResponder responder(IaxResponder::Mode::Silent);
  TUdpClient client;
  client.SetHost(responder.Host());
  client.SetPort(Port);
  client.Connect();
  client.Send(Hello);
  // An answer to the first socket's datagram must not reach the second.
  client.Connect();
  client.Send(Hello);
  EXPECT_FALSE(client.Receive(100ms).received);
  EXPECT_TRUE(client.Connected());
  client.Disconnect();
  EXPECT_FALSE(client.Connected());
  EXPECT_THROW(client.Send(Hello), ESocketError);
}

}  // namespace
}  // namespace vq
