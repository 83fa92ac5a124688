#include "measure/RoutePlan.h"

#include <algorithm>

#include "measure/RouteFields.h"

namespace vq {

int RoutePlan::Limit() const {
  int limit = std::min(MaxRouteTtl, highestAnswered_ + TtlsPastLastAnswer);
  if (serverHop_) limit = std::min(limit, *serverHop_);
  if (endHop_) limit = std::min(limit, *endHop_);
  return limit;
}

bool RoutePlan::NextRound() {
  if (round_ >= RouteRounds) return false;
  ++round_;
  return true;
}

RoutePlan::Slot& RoutePlan::SlotOf(int ttl) {
  if (static_cast<int>(slots_.size()) < ttl) slots_.resize(static_cast<std::size_t>(ttl));
  return slots_[static_cast<std::size_t>(ttl - 1)];
}

void RoutePlan::NoteSent(int ttl) {
  if (ttl < 1 || ttl > MaxRouteTtl) return;
  SlotOf(ttl).probes.emplace_back(round_, std::nullopt);
}

void RoutePlan::NoteAnswer(int round, int ttl, std::uint32_t from, bool fromServer, bool final,
                           double rttMs) {
  if (ttl < 1 || ttl > static_cast<int>(slots_.size())) return;
  Slot& slot = SlotOf(ttl);
  const auto probe = std::find_if(slot.probes.begin(), slot.probes.end(),
                                  [&](const auto& p) { return p.first == round; });
  if (probe == slot.probes.end() || probe->second) return;
  probe->second = rttMs;
  // A TTL answered by several routers (paths that share the load) keeps the first one.
  if (!slot.address) slot.address = from;
  highestAnswered_ = std::max(highestAnswered_, ttl);
  if (fromServer) serverHop_ = std::min(serverHop_.value_or(ttl), ttl);
  if (final && !fromServer) endHop_ = std::min(endHop_.value_or(ttl), ttl);
}

std::vector<trace::PathHop> RoutePlan::Hops() const {
  const int last = serverHop_ ? *serverHop_ : static_cast<int>(slots_.size());
  std::vector<trace::PathHop> hops;
  for (int ttl = 1; ttl <= last && ttl <= static_cast<int>(slots_.size()); ++ttl) {
    const Slot& slot = slots_[static_cast<std::size_t>(ttl - 1)];
    if (slot.probes.empty()) continue;
    trace::PathHop hop{ttl, std::nullopt, {}};
    if (slot.address) hop.address = AddressText(*slot.address);
    for (const auto& probe : slot.probes) hop.rttMs.push_back(probe.second);
    hops.push_back(std::move(hop));
  }
  return hops;
}

}  // namespace vq
