#include "measure/RouteProber.h"

#include <algorithm>
#include <map>

#include "platform/Clock.h"
#include "platform/UdpClient.h"

namespace vq {
namespace {

constexpr std::int64_t NsPerMs = 1'000'000;
// How long one wait lasts at most, so that a stop is heard within it.
constexpr std::int64_t StopCheckNs = 100 * NsPerMs;

struct Sent {
  int ttl;
  std::int64_t expiresNs;
};

// The first probe of the round that may have reached the server: one sent with a TTL past
// every router that answered.
int FirstPastTheRouters(const std::map<int, int>& ttlOf, int highestRouter) {
  for (const auto& [number, ttl] : ttlOf) {
    if (ttl > highestRouter) return number;
  }
  return ttlOf.empty() ? 0 : ttlOf.rbegin()->first + 1;
}

}  // namespace

double AnswerRttMs(const PathAnswer& answer) {
  if (answer.systemRttMs) return *answer.systemRttMs;
  const ProbeClocks clocks{answer.sentMonoNs, answer.sentRealNs, answer.seenMonoNs,
                           answer.seenRealNs};
  const ElapsedTime elapsed = MeasureElapsed(clocks, std::nullopt, answer.arrivalRealNs);
  return static_cast<double>(elapsed.ns) / NsPerMs;
}

namespace {

// One round of `plan` through `socket`: a probe for every TTL the plan allows up to `maxTtl`,
// each when `budget` (if any) has room for it among `allowed`.
void ProbeRound(PathProbeSocket& socket, std::uint32_t target, const std::atomic<bool>& stop,
                RoutePlan& plan, int maxTtl, ProbeBudget* budget, int allowed) {
  std::map<int, Sent> open;  // by probe number
  std::map<int, int> ttlOf;  // every probe of the round, by number
  int nextTtl = 1;
  std::int64_t nextSendNs = MonotonicNowNs();
  while (!stop.load()) {
    const std::int64_t now = MonotonicNowNs();
    const bool mayAddTtl = nextTtl <= std::min(plan.Limit(), maxTtl);
    if (mayAddTtl && now >= nextSendNs) {
      if (budget) {
        const std::int64_t free = budget->FreeAtNs(now, 1, allowed);
        if (free > now) {
          nextSendNs = free;
          continue;
        }
        budget->NoteSent(now);
      }
      plan.NoteSent(nextTtl);
      try {
        const int number = socket.Send(nextTtl);
        open[number] = {nextTtl, now + RouteAnswerWaitMs * NsPerMs};
        ttlOf[number] = nextTtl;
      } catch (const ESocketError&) {
        // Left unanswered: the plan holds the probe with no round trip.
      }
      ++nextTtl;
      nextSendNs = now + RouteProbeSpacingMs * NsPerMs;
      continue;
    }
    for (auto it = open.begin(); it != open.end();) {
      it = it->second.expiresNs <= now ? open.erase(it) : std::next(it);
    }
    if (open.empty() && !mayAddTtl) break;
    std::int64_t deadline = now + StopCheckNs;
    if (mayAddTtl) deadline = std::min(deadline, nextSendNs);
    for (const auto& [number, sent] : open) deadline = std::min(deadline, sent.expiresNs);
    if (open.empty()) {
      SleepUntilMonotonicNs(deadline);
      continue;
    }
    socket.CreditDatagramsFrom(FirstPastTheRouters(ttlOf, plan.HighestRouter()));
    for (const PathAnswer& answer : socket.Collect(deadline)) {
      const auto it = open.find(answer.probe);
      if (it == open.end()) continue;
      plan.NoteAnswer(plan.Round(), it->second.ttl, answer.from, answer.from == target, answer.kind,
                      AnswerRttMs(answer));
      open.erase(it);
    }
  }
}

}  // namespace

void TracePath(PathProbeSocket& socket, std::uint32_t target, const std::atomic<bool>& stop,
               trace::PathRecord& record, ProbeBudget* budget) {
  RoutePlan plan;
  while (!stop.load() && plan.NextRound()) {
    ProbeRound(socket, target, stop, plan, MaxRouteTtl, budget, PathProbeBudget - HopWatchReserve);
    // The next round takes a flow of its own: across the rounds a trace sees each member of a
    // set of routers that share the load per flow.
    socket.Forget();
  }
  record.icmp = PathProbeSocket::SendsIcmp();
  record.reached = plan.Reached();
  record.answer = plan.HowReached();
  record.hops = plan.Hops();
  record.unmatched = socket.Unmatched();
}

HopRoundResult ProbeHopRound(PathProbeSocket& socket, std::uint32_t target,
                             const std::atomic<bool>& stop, int maxTtl, ProbeBudget& budget) {
  RoutePlan plan;
  plan.NextRound();
  ProbeRound(socket, target, stop, plan, maxTtl, &budget, PathProbeBudget);
  socket.Forget();
  HopRoundResult result;
  result.serverHop = plan.ServerHop();
  if (const auto answer = plan.HowReached()) {
    result.reach = *answer == trace::ServerAnswer::Datagram ? trace::HopReach::Datagram
                                                            : trace::HopReach::HostOnly;
  }
  for (const trace::PathHop& hop : plan.Hops()) {
    if (static_cast<int>(result.probes.size()) < hop.ttl) result.probes.resize(hop.ttl);
    trace::HopProbe& probe = result.probes[static_cast<std::size_t>(hop.ttl - 1)];
    probe.ttl = hop.ttl;
    if (!hop.address || hop.rttMs.empty() || !hop.rttMs.front()) continue;
    probe.from = trace::DottedIPv4(*hop.address);
    probe.rttMs = hop.rttMs.front();
  }
  for (std::size_t i = 0; i < result.probes.size(); ++i)
    result.probes[i].ttl = static_cast<int>(i) + 1;
  return result;
}

}  // namespace vq
