#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "trace/paths/PathLog.h"

namespace vq::trace {

// Where the trouble on a route begins.
enum class PathVerdictKind {
  Clean,         // the trace shows no loss (or no growing delay) up to the server
  LocalNetwork,  // at hop 1: the user's own network and router
  OnTheWay,      // a router between the user's and the server
  Server,        // every router answers, the server does not
  Unknown,       // nothing answered, or no trace to tell
};

struct PathVerdict {
  PathVerdictKind kind = PathVerdictKind::Unknown;
  int hop = 0;  // the TTL where it begins; 0 when nowhere
  std::optional<std::string> address;
  std::optional<int> hopsTotal;  // the route's length, where known
  double lossPct = 0;            // at that hop
  // The hop and every one before it answer from private or shared addresses: the user's own
  // network and the provider's access network behind it.
  bool accessNetwork = false;
  // Hops with loss that later hops do not show: they limit their own answers, no fault.
  std::vector<int> partlyAnswering;
  // The router (or host) at `hop` said it will not or cannot pass the traffic on, and how.
  std::optional<HopAnswer> refusal;
  // The server's host answers with a port-unreachable: its telephony service does not.
  bool serviceDown = false;
};

// The answers at one TTL, whichever routers gave them.
struct HopFigures {
  int ttl = 0;
  std::vector<std::string> addresses;  // in the order first seen; empty when silent
  int probes = 0;
  std::vector<double> rttMs;  // the answered probes' round trips, sorted
  int Answered() const { return static_cast<int>(rttMs.size()); }
  double LossPct() const { return probes == 0 ? 0 : 100.0 * (probes - Answered()) / probes; }
  // Of the answered probes; 0 without any.
  double MedianMs() const;
};

// The trace's TTLs in order, up to the server's own hop when it answered.
std::vector<HopFigures> HopsOf(const PathTrace& trace);

// The TTL at which the server answered a trace that reached it: its own address, or else the
// last answer.
int ServerHopOf(const PathTrace& trace);

// Where loss begins on the trace: the first hop from which every later answering hop up to
// the last shows at least half the last one's loss; where nothing answers past hop h, the
// hop after it. `lastReached`, the location's last earlier trace that reached the server,
// tells the route's length: whether that next hop is the server or a router.
// A trace whose server host answered with a port-unreachable tells first of all that the
// service is down; one in which a router refused the traffic names that router.
PathVerdict JudgeLoss(const PathTrace& trace, const PathTrace* lastReached);

// Where the delay grows on the trace: the first hop whose median rises more than 50 ms
// above the hop before it and stays up at every later answering hop.
PathVerdict JudgeDelay(const PathTrace& trace, const PathTrace* lastReached);
inline constexpr double DelayRiseMs = 50;

// RFC 1918 and the shared address space 100.64.0.0/10 (IPv4 dotted quads only).
bool IsPrivateOrSharedAddress(std::string_view address);

}  // namespace vq::trace
