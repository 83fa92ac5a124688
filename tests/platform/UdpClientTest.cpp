/*
 * Tests ResolveIPv4 and TUdpClient against IaxResponder instances on loopback. SetHost and SetPort
 * name the peer; Connect opens a new socket each time; Send sends one datagram; Receive waits up
 * to a timeout for one from that peer. The client keeps the resolved address while exchanges are
 * answered, and drops it after silence, a failure or a change of host.
 */
#include "platform/UdpClient.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "tests/support/IaxResponder.h"

namespace vq {
namespace {

using test::IaxResponder;
using namespace std::chrono_literals;

// Every exchange goes to this port; responders differ by host.
constexpr std::uint16_t Port = 4569;
constexpr std::array<std::byte, 3> Hello{std::byte{1}, std::byte{0}, std::byte{2}};

using Octets = std::array<unsigned char, 4>;

Octets OctetsOf(std::uint32_t networkOrder) {
  Octets octets;
  std::memcpy(octets.data(), &networkOrder, octets.size());
  return octets;
}

TEST(ResolveIPv4, TakesLiteralsAndLocalhostInAnyCaseAndRefusesUnknownNames) {
  const std::pair<const char*, Octets> cases[] = {{"localhost", {127, 0, 0, 1}},
                                                  {"LOCALHOST", {127, 0, 0, 1}},
                                                  {"LocalHost", {127, 0, 0, 1}},
                                                  {"127.45.6.7", {127, 45, 6, 7}},
                                                  {"10.1.2.3", {10, 1, 2, 3}}};
  for (const auto& [host, expected] : cases)
    EXPECT_EQ(OctetsOf(ResolveIPv4(host)), expected) << host;
  // An unknown name throws rather than yielding an address.
  EXPECT_THROW(ResolveIPv4(test::UnresolvableHost()), ESocketError);
}

struct Exchange {
  ReceiveResult result;
  std::int64_t waitedMs;
};

// Only the Receive is timed, in whole milliseconds cut down from nanoseconds.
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
  // A datagram longer than the buffer is cut to it; it is an answer all the same.
  const Case cases[] = {{IaxResponder::Mode::Pong, 12},
                        {IaxResponder::Mode::Empty, 0},
                        {IaxResponder::Mode::Oversized, TUdpClient::BufferSize}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    IaxResponder responder(c.mode);
    const Exchange exchange = SendAndWait(responder.Host());
    EXPECT_TRUE(exchange.result.received);
    // An empty datagram still counts as received, with length 0; an oversized one is cut to
    // BufferSize.
    EXPECT_EQ(exchange.result.length, c.length);
    // Far below the 1020 ms timeout, which shows that the answer ended the wait.
    EXPECT_LT(exchange.waitedMs, 900);
    // The responder got exactly the three Hello bytes.
    EXPECT_EQ(responder.LastRequest(), (std::vector<unsigned char>{1, 0, 2}));
    // Whether arrivals carry kernel timestamps depends on the system; when one is present, a
    // departure time must be too, and must not be later.
    ASSERT_EQ(exchange.result.arrivalRealtimeNs.has_value(),
              test::Loopback().arrivalsKernelStamped);
    if (exchange.result.arrivalRealtimeNs) {
      ASSERT_TRUE(exchange.result.departureRealtimeNs.has_value());
      EXPECT_LE(*exchange.result.departureRealtimeNs, *exchange.result.arrivalRealtimeNs);
    }
  }
}

TEST(UdpClient, SilenceAndStrangersRunTheWaitOut) {
  // Silent never answers, and FromOtherPort answers from a port the client did not connect to;
  // neither may end the 300 ms wait.
  for (IaxResponder::Mode mode : {IaxResponder::Mode::Silent, IaxResponder::Mode::FromOtherPort}) {
    IaxResponder responder(mode);
    const Exchange exchange = SendAndWait(responder.Host(), 300ms);
    EXPECT_FALSE(exchange.result.received);
    EXPECT_GE(exchange.waitedMs, 300);
    // The responder did get the one datagram, so the empty result comes from its mode.
    EXPECT_EQ(responder.Received(), 1);
  }
}

TEST(UdpClient, AClosedPortsRefusalNeitherAnswersNorEndsTheWait) {
  // The port-unreachable (reported or not, as under Wine) could come from anyone: the wait
  // runs its length and sees no datagram.
  const Exchange exchange = SendAndWait(test::UnusedLoopbackHost(), 500ms);
  EXPECT_FALSE(exchange.result.received);
  EXPECT_GE(exchange.waitedMs, 500);
}

TEST(UdpClient, EveryConnectOpensAFreshSocket) {
  // The 200 ms delay makes the answer arrive after the second Connect below.
  IaxResponder responder(IaxResponder::Mode::Pong, 200ms);
  TUdpClient client;
  client.SetHost(responder.Host());
  client.SetPort(Port);
  client.Connect();
  client.Send(Hello);
  // The answer to the first socket's datagram must not reach the second.
  client.Connect();
  EXPECT_FALSE(client.Receive(500ms).received);
  // Connect sends nothing, so only the first Send reached the responder.
  EXPECT_EQ(responder.Received(), 1);
  EXPECT_TRUE(client.Connected());
  client.Disconnect();
  EXPECT_FALSE(client.Connected());
  // After Disconnect there is no socket, so Send throws.
  EXPECT_THROW(client.Send(Hello), ESocketError);
}

// One exchange on `client`: whether it was answered, or nothing when a step failed.
std::optional<bool> Answered(TUdpClient& client, std::chrono::milliseconds timeout) {
  // True or false from Receive; nothing when Connect, Send or Receive throws ESocketError.
  try {
    client.Connect();
    client.Send(Hello);
    return client.Receive(timeout).received;
  } catch (const ESocketError&) {
    return std::nullopt;
  }
}

TEST(UdpClient, KeepsTheAddressWhileAnswersComeAndLooksUpAgainAfterAnyOther) {
  // One responder at a time: some systems here have a single loopback address for them.
  TUdpClient client;
  client.SetPort(Port);
  std::optional<std::int64_t> resolvedAt;
  {
    IaxResponder answering(IaxResponder::Mode::Pong);
    client.SetHost(answering.Host());
    // SetHost alone resolves nothing; the address is looked up on Connect.
    EXPECT_FALSE(client.AddressResolvedAtNs().has_value());
    ASSERT_EQ(Answered(client, 1020ms), std::optional(true));
    resolvedAt = client.AddressResolvedAtNs();
    ASSERT_TRUE(resolvedAt.has_value());
    // Three more answered exchanges keep the same timestamp, so Connect reuses the address.
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(Answered(client, 1020ms), std::optional(true));
      EXPECT_EQ(client.AddressResolvedAtNs(), resolvedAt) << "looked up again after an answer";
    }
    // 4 = the first exchange plus the three in the loop.
    EXPECT_EQ(answering.Received(), 4);
  }
  {
    IaxResponder silent(IaxResponder::Mode::Silent);
    client.SetHost(silent.Host());
    EXPECT_EQ(Answered(client, 300ms), std::optional(false));
    // One unanswered exchange clears the address, so the next Connect looks it up again.
    EXPECT_FALSE(client.AddressResolvedAtNs().has_value()) << "kept after no answer";
  }
  // A refused port, or where the refusal is not reported, a wait that runs out.
  client.SetHost(test::UnusedLoopbackHost());
  // Both false and nothing are allowed, since the refusal may surface as an exception or as a wait
  // that runs out.
  EXPECT_NE(Answered(client, 300ms), std::optional(true));
  EXPECT_FALSE(client.AddressResolvedAtNs().has_value()) << "kept after a failure";

  IaxResponder answering(IaxResponder::Mode::Pong);
  client.SetHost(answering.Host());
  ASSERT_EQ(Answered(client, 1020ms), std::optional(true));
  ASSERT_TRUE(client.AddressResolvedAtNs().has_value());
  // The new lookup's time is later than the first one's.
  EXPECT_GT(*client.AddressResolvedAtNs(), *resolvedAt);
  // A new host clears the address at once, with no exchange.
  client.SetHost("localhost");
  EXPECT_FALSE(client.AddressResolvedAtNs().has_value()) << "another host, another address";
}

}  // namespace
}  // namespace vq
