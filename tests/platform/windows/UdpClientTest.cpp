/*
 * Exercises TUdpClient against loopback IaxResponder instances. SendAndWait runs Connect, Send and
 * Receive in that order for one host and times the wait on the monotonic clock, and each
 * responder's mode decides whether and how it answers. The tests check which replies end the wait,
 * that silence, a reply from another port and a closed port do not count as answers, that each
 * Connect starts a new socket, and how ResolveIPv4 handles names and literals.
 */
#include "platform/UdpClient.h"

#include <gtest/gtest.h>
#include <winsock2.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "tests/support/IaxResponder.h"

namespace vq {
namespace {

using test::IaxResponder;
using namespace std::chrono_literals;

// Every exchange targets this one port; only the host differs between responders.
constexpr std::uint16_t Port = 4569;
// These three bytes are the request, and the first test checks that the responder saw exactly 1,
// 0, 2.
constexpr std::array<std::byte, 3> Hello{std::byte{1}, std::byte{0}, std::byte{2}};

struct Exchange {
  ReceiveResult result;
  std::int64_t waitedMs;
};

// The default 1020 ms timeout is above the 900 ms limit that the answering cases check, so an
// answer that only came at the timeout would fail there.
Exchange SendAndWait(const std::string& host, std::chrono::milliseconds timeout = 1020ms) {
  TUdpClient client;
  client.SetHost(host);
  client.SetPort(Port);
  client.Connect();
  client.Send(Hello);
  const std::int64_t start = MonotonicNowNs();
  Exchange exchange{client.Receive(timeout), 0};
  // Integer division by 1,000,000 truncates nanoseconds to whole milliseconds, for example
  // 305,400,000 ns becomes 305.
  exchange.waitedMs = (MonotonicNowNs() - start) / 1'000'000;
  return exchange;
}

TEST(UdpClient, AnyDatagramFromThePeerEndsTheWait) {
  struct Case {
    IaxResponder::Mode mode;
    std::size_t length;
  };
  // Windows reports a datagram longer than the buffer as an error; it is an answer all the same.
  const Case cases[] = {{IaxResponder::Mode::Pong, 12},
                        {IaxResponder::Mode::Empty, 0},
                        {IaxResponder::Mode::Oversized, TUdpClient::BufferSize}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    IaxResponder responder(c.mode);
    const Exchange exchange = SendAndWait(responder.Host());
    EXPECT_TRUE(exchange.result.received);
    // In the Oversized case the reported length must equal BufferSize.
    EXPECT_EQ(exchange.result.length, c.length);
    EXPECT_FALSE(exchange.result.arrivalRealtimeNs.has_value()) << "Windows stamps no arrival";
    EXPECT_LT(exchange.waitedMs, 900);
    EXPECT_EQ(responder.LastRequest(), (std::vector<unsigned char>{1, 0, 2}));
  }
}

TEST(UdpClient, SilenceAndStrangersRunTheWaitOut) {
  for (IaxResponder::Mode mode : {IaxResponder::Mode::Silent, IaxResponder::Mode::FromOtherPort}) {
    IaxResponder responder(mode);
    const Exchange exchange = SendAndWait(responder.Host(), 300ms);
    EXPECT_FALSE(exchange.result.received);
    EXPECT_GE(exchange.waitedMs, 300);
    // Exactly one request arrived, which shows the wait ran out for lack of an accepted answer and
    // not because the send was lost.
    EXPECT_EQ(responder.Received(), 1);
  }
}

TEST(UdpClient, ClosedPortIsNeverAnAnswer) {
  try {
    const Exchange exchange = SendAndWait(test::UnusedLoopbackHost(), 500ms);
    // Wine does not wake a waiting select for the ICMP port-unreachable that Windows reports
    // on the connected socket, so there the wait runs out instead: a drop either way.
    EXPECT_FALSE(exchange.result.received);
    EXPECT_GE(exchange.waitedMs, 500);
  } catch (const ESocketError& error) {
    EXPECT_EQ(error.ErrorCode(), WSAECONNRESET);
  }
}

TEST(UdpClient, EveryConnectOpensAFreshSocket) {
  // The Pong responder here is built with 200 ms. Its answer to the first socket's datagram must
  // not be seen by the socket that the second Connect opens, so Receive must time out.
  IaxResponder responder(IaxResponder::Mode::Pong, 200ms);
  TUdpClient client;
  client.SetHost(responder.Host());
  client.SetPort(Port);
  client.Connect();
  client.Send(Hello);
  // The answer to the first socket's datagram must not reach the second.
  client.Connect();
  EXPECT_FALSE(client.Receive(500ms).received);
  EXPECT_TRUE(client.Connected());
  client.Disconnect();
  EXPECT_FALSE(client.Connected());
  // After Disconnect, Send must throw instead of writing on the closed socket.
  EXPECT_THROW(client.Send(Hello), ESocketError);
}

TEST(ResolveIPv4, TakesLiteralsAndLocalhostInAnyCaseAndRefusesUnknownNames) {
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"localhost", 0x7F000001}, {"LOCALHOST", 0x7F000001}, {"127.45.6.7", 0x7F2D0607}};
  for (const auto& [host, expected] : cases) EXPECT_EQ(ntohl(ResolveIPv4(host)), expected) << host;
  // The .invalid top-level name is reserved and never resolves, so the lookup must fail with
  // ESocketError.
  EXPECT_THROW(ResolveIPv4("no-such-host.invalid"), ESocketError);
}

}  // namespace
}  // namespace vq
