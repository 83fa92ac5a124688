/*
 * Tracks one multi-round trace: which TTLs got probes in which round, and what answered each. From
 * that it works out how far probing should go and where the server sits. NoteSent and NoteAnswer
 * feed it as probes go out and answers come back. Limit and NextRound steer the sender, and
 * ServerHop, HowReached and Hops read the result. A server answer only counts when it comes from
 * beyond every TTL a router answered.
 */
#include "measure/RoutePlan.h"

#include <algorithm>

#include "measure/RouteFields.h"

namespace vq {
namespace {

// Only refusals map to a hop answer; neither a time-exceeded nor the server's own reply is one.
std::optional<trace::HopAnswer> HopAnswerOf(PathAnswerKind kind) {
  switch (kind) {
    case PathAnswerKind::TimeExceeded:
    case PathAnswerKind::TargetReply:
      return std::nullopt;
    case PathAnswerKind::PortUnreachable:
      return trace::HopAnswer::PortUnreachable;
    case PathAnswerKind::HostUnreachable:
      return trace::HopAnswer::HostUnreachable;
    case PathAnswerKind::NetUnreachable:
      return trace::HopAnswer::NetUnreachable;
    case PathAnswerKind::AdminProhibited:
      return trace::HopAnswer::AdminProhibited;
    case PathAnswerKind::OtherUnreachable:
      return trace::HopAnswer::Other;
  }
  return std::nullopt;
}

}  // namespace

int RoutePlan::Limit() const {
  // Probing stops at the lowest of these: MaxRouteTtl, TtlsPastLastAnswer beyond the highest
  // answered TTL, the server's hop, and endHop_.
  int limit = std::min(MaxRouteTtl, highestAnswered_ + TtlsPastLastAnswer);
  if (const auto server = PastTheRouters(datagramTtls_)) limit = std::min(limit, *server);
  if (endHop_) limit = std::min(limit, *endHop_);
  return limit;
}

bool RoutePlan::NextRound() {
  // Rounds count from 1, and this returns false once RouteRounds of them have begun.
  if (round_ >= RouteRounds) return false;
  ++round_;
  return true;
}

RoutePlan::Slot& RoutePlan::SlotOf(int ttl) {
  // Grows the slots so that TTL n sits at index n - 1; TTLs skipped over keep empty slots.
  if (static_cast<int>(slots_.size()) < ttl) slots_.resize(static_cast<std::size_t>(ttl));
  return slots_[static_cast<std::size_t>(ttl - 1)];
}

void RoutePlan::NoteSent(int ttl) {
  if (ttl < 1 || ttl > MaxRouteTtl) return;
  SlotOf(ttl).probes.push_back({round_, std::nullopt, 0, false, std::nullopt});
}

void RoutePlan::NoteAnswer(int round, int ttl, std::uint32_t from, bool fromServer,
                           PathAnswerKind kind, double rttMs) {
  // A TTL that was never sent to has no slot, and answers for it are dropped.
  if (ttl < 1 || ttl > static_cast<int>(slots_.size())) return;
  Slot& slot = SlotOf(ttl);
  const auto probe = std::find_if(slot.probes.begin(), slot.probes.end(),
                                  [&](const Probe& p) { return p.round == round; });
  // Answers match their probe by round; a second answer to the same probe is ignored.
  if (probe == slot.probes.end() || probe->rttMs) return;
  probe->rttMs = rttMs;
  probe->from = from;
  probe->answer = HopAnswerOf(kind);
  probe->datagram = kind == PathAnswerKind::TargetReply;
  // The host answers every TTL past its own: its port-unreachables do not draw the probing on.
  if (!(fromServer && kind == PathAnswerKind::PortUnreachable))
    highestAnswered_ = std::max(highestAnswered_, ttl);
  if (probe->datagram) {
    datagramTtls_.push_back(ttl);
  } else if (fromServer && kind == PathAnswerKind::PortUnreachable) {
    // The host, not yet known to be where it says: probing goes on past it, so that a router
    // farther out shows it up as forged.
    portUnreachableTtls_.push_back(ttl);
  } else if (!fromServer) {
    highestRouter_ = std::max(highestRouter_, ttl);
    // A router answer other than time-exceeded ends the path there, and the nearest such TTL wins.
    if (kind != PathAnswerKind::TimeExceeded) endHop_ = std::min(endHop_.value_or(ttl), ttl);
  } else if (kind != PathAnswerKind::TimeExceeded) {
    endHop_ = std::min(endHop_.value_or(ttl), ttl);
  }
}

std::optional<int> RoutePlan::PastTheRouters(const std::vector<int>& ttls) const {
  std::optional<int> hop;
  for (const int ttl : ttls) {
    // Example: server answers at TTLs 6 and 7, with routers answering up to TTL 5, give 6. A
    // router answering at TTL 9 would leave neither one counted.
    if (ttl > highestRouter_) hop = std::min(hop.value_or(ttl), ttl);
  }
  return hop;
}

std::optional<int> RoutePlan::ServerHop() const {
  // A datagram reply settles the server's hop before any port-unreachable can.
  if (const auto hop = PastTheRouters(datagramTtls_)) return hop;
  return PastTheRouters(portUnreachableTtls_);
}

std::optional<trace::ServerAnswer> RoutePlan::HowReached() const {
  if (PastTheRouters(datagramTtls_)) return trace::ServerAnswer::Datagram;
  if (PastTheRouters(portUnreachableTtls_)) return trace::ServerAnswer::PortUnreachable;
  return std::nullopt;
}

std::vector<trace::PathHop> RoutePlan::Hops() const {
  const std::optional<int> server = ServerHop();
  // Without a server hop, every probed TTL is listed.
  const int last = server ? *server : static_cast<int>(slots_.size());
  std::vector<trace::PathHop> hops;
  for (int ttl = 1; ttl <= last && ttl <= static_cast<int>(slots_.size()); ++ttl) {
    const Slot& slot = slots_[static_cast<std::size_t>(ttl - 1)];
    if (slot.probes.empty()) continue;
    const std::size_t first = hops.size();
    // A datagram taken for a probe nearer than the server's hop was another probe's.
    const auto answered = [&](const Probe& probe) {
      // With no server hop known, every datagram is set aside.
      return probe.rttMs && !(probe.datagram && (!server || ttl < *server));
    };
    for (const Probe& probe : slot.probes) {
      if (!answered(probe)) continue;
      const std::string address = AddressText(probe.from);
      const auto entry =
          std::find_if(hops.begin() + static_cast<std::ptrdiff_t>(first), hops.end(),
                       [&](const trace::PathHop& h) { return h.address == address; });
      // Each distinct address at this TTL gets one entry, in the order each first answered.
      if (entry == hops.end()) hops.push_back({ttl, address, {}, std::nullopt});
    }
    // A TTL where nothing answered still gets one silent entry.
    if (hops.size() == first) hops.push_back({ttl, std::nullopt, {}, std::nullopt});
    // In the order sent, so that an address answered by one router keeps its probes in rounds.
    for (const Probe& probe : slot.probes) {
      auto entry = hops.begin() + static_cast<std::ptrdiff_t>(first);
      if (answered(probe)) {
        const std::string address = AddressText(probe.from);
        entry = std::find_if(entry, hops.end(),
                             [&](const trace::PathHop& h) { return h.address == address; });
        // A refusal is what the address said of the traffic, whatever else it answered.
        if (probe.answer) entry->answer = probe.answer;
        entry->rttMs.push_back(probe.rttMs);
      } else {
        // An unanswered probe is recorded as nothing on the TTL's first entry. For example,
        // answers from A, then B, then none give A two round trips, the second empty, and B one.
        entry->rttMs.emplace_back();
      }
    }
  }
  return hops;
}

}  // namespace vq
