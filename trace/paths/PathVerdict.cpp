/*
 * Works out where on a traced route loss or delay begins. HopsOf folds a trace's per-address hop
 * entries into one HopFigures per TTL, cut at the server's hop when the trace reached it.
 * JudgeLoss and JudgeDelay pick a starting hop from those figures and hand it to Place, which
 * names its address and classes it as the local network, the server or a router on the way. An
 * earlier trace that reached the server, read through RouteOf, supplies the route's length and
 * addresses for TTLs the current trace left silent.
 */
#include "trace/paths/PathVerdict.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace vq::trace {

// The first entry from the server's own address with an answered probe gives its TTL; otherwise
// the highest answered TTL, and 0 when nothing answered. An entry whose probes were all lost
// counts for nothing, whatever its address.
int ServerHopOf(const PathTrace& trace) {
  int last = 0;
  for (const PathHop& hop : trace.hops) {
    const bool answered = std::any_of(hop.rttMs.begin(), hop.rttMs.end(),
                                      [](const auto& r) { return r.has_value(); });
    if (!answered) continue;
    if (hop.address == trace.address) return hop.ttl;
    last = std::max(last, hop.ttl);
  }
  return last;
}

namespace {

int ServerHop(const PathTrace& trace) {
  return ServerHopOf(trace);
}

// The first hop that refused the traffic, and how: a router's "unreachable" of any kind, the
// server's host's too but for its port-unreachable (that is the host answering). The router
// is placed where its address first answered, which may be a TTL before its refusal: the
// probe whose TTL ran out there never met its filter.
struct RefusingHop {
  int hop;
  std::string address;
  HopAnswer answer;
};

// Scans the entries in the trace's order and stops at the first refusal that is not the server's
// port-unreachable; nothing when no entry carries an answer with an address.
std::optional<RefusingHop> Refusal(const PathTrace& trace) {
  for (const PathHop& hop : trace.hops) {
    if (!hop.answer || !hop.address) continue;
    if (*hop.answer == HopAnswer::PortUnreachable && *hop.address == trace.address) continue;
    int at = hop.ttl;
    // Any earlier entry from the same address moves the place back to the lowest such TTL: a
    // router that answered "time exceeded" at TTL 4 and refused at TTL 5 is placed at 4.
    for (const PathHop& earlier : trace.hops) {
      if (earlier.ttl < at && earlier.address == hop.address) at = earlier.ttl;
    }
    return RefusingHop{at, *hop.address, *hop.answer};
  }
  return std::nullopt;
}

// A linear search; nullptr when that TTL has no figures, as HopsOf drops TTLs without probes and
// those past the server.
const HopFigures* AtTtl(const std::vector<HopFigures>& hops, int ttl) {
  const auto found = std::find_if(hops.begin(), hops.end(),
                                  [ttl](const HopFigures& hop) { return hop.ttl == ttl; });
  return found == hops.end() ? nullptr : &*found;
}

// What an earlier trace that reached the server tells of the route.
struct KnownRoute {
  std::vector<HopFigures> hops;
  std::optional<int> length;
};

// A missing earlier trace, or one that did not reach the server, gives no hops and no length; a
// server hop of 0 also leaves the length unknown.
KnownRoute RouteOf(const PathTrace* lastReached) {
  if (lastReached == nullptr || !lastReached->reached) return {};
  KnownRoute route{HopsOf(*lastReached), std::nullopt};
  if (const int server = ServerHop(*lastReached); server > 0) route.length = server;
  return route;
}

// The current trace's figures come first; the earlier route fills in only TTLs the current one
// lacks or left silent. The router seen first at that TTL is the one named.
std::optional<std::string> AddressAt(const std::vector<HopFigures>& hops, const KnownRoute& known,
                                     int ttl) {
  for (const auto* source : {&hops, &known.hops}) {
    const HopFigures* hop = AtTtl(*source, ttl);
    if (hop != nullptr && !hop->addresses.empty()) return hop->addresses.front();
  }
  return std::nullopt;
}

// Names the hop where it begins and what it is: the first router, the server or one between.
PathVerdict Place(int begin, double lossPct, const std::vector<HopFigures>& hops,
                  std::optional<int> length, const KnownRoute& known) {
  PathVerdict verdict;
  verdict.hop = begin;
  verdict.lossPct = lossPct;
  verdict.address = AddressAt(hops, known, begin);
  // A route that grew since the earlier trace says nothing of its length now.
  if (length && begin <= *length) verdict.hopsTotal = length;
  // Hop 1 is the local network even when it is also the route's whole length.
  if (begin == 1) {
    verdict.kind = PathVerdictKind::LocalNetwork;
  } else if (verdict.hopsTotal && begin == *verdict.hopsTotal) {
    verdict.kind = PathVerdictKind::Server;
  } else {
    verdict.kind = PathVerdictKind::OnTheWay;
    bool inside = verdict.address && IsPrivateOrSharedAddress(*verdict.address);
    for (int ttl = 1; inside && ttl < begin; ++ttl) {
      // A hop that never answered tells nothing either way.
      if (const auto address = AddressAt(hops, known, ttl)) {
        inside = IsPrivateOrSharedAddress(*address);
      }
    }
    verdict.accessNetwork = inside;
  }
  return verdict;
}

// Pointers into `hops`, valid only while that vector lives and is not resized.
std::vector<const HopFigures*> Answering(const std::vector<HopFigures>& hops) {
  std::vector<const HopFigures*> answering;
  for (const HopFigures& hop : hops) {
    if (hop.Answered() > 0) answering.push_back(&hop);
  }
  return answering;
}

// Every hop answered nothing: only a route known to answer at hop 1 blames the user's side.
PathVerdict NothingAnswered(const KnownRoute& known) {
  // Without an earlier route, or one silent at hop 1, the verdict stays Unknown at hop 0;
  // otherwise the address comes from the earlier route alone.
  const HopFigures* first = AtTtl(known.hops, 1);
  if (first == nullptr || first->Answered() == 0) return {};
  return Place(1, 100, {}, known.length, known);
}

}  // namespace

// Relies on the sort in HopsOf: {10, 20, 40} gives 20, {10, 20, 30, 50} gives 25.
double HopFigures::MedianMs() const {
  const std::size_t n = rttMs.size();
  if (n == 0) return 0;
  return n % 2 == 1 ? rttMs[n / 2] : (rttMs[n / 2 - 1] + rttMs[n / 2]) / 2;
}

// Entries must come grouped by TTL: a new HopFigures starts whenever an entry's TTL differs from
// the previous one's. Every probe sent counts, lost ones too, so LossPct covers silent entries;
// entries without any probe are skipped.
std::vector<HopFigures> HopsOf(const PathTrace& trace) {
  const int server = trace.reached ? ServerHop(trace) : 0;
  std::vector<HopFigures> hops;
  for (const PathHop& hop : trace.hops) {
    // Breaking rather than skipping relies on the entries being in TTL order.
    if (server > 0 && hop.ttl > server) break;
    if (hop.rttMs.empty()) continue;
    if (hops.empty() || hops.back().ttl != hop.ttl) hops.push_back({hop.ttl, {}, 0, {}});
    HopFigures& figures = hops.back();
    figures.probes += static_cast<int>(hop.rttMs.size());
    bool answered = false;
    for (const auto& rtt : hop.rttMs) {
      if (!rtt) continue;
      figures.rttMs.push_back(*rtt);
      answered = true;
    }
    if (answered && hop.address &&
        std::find(figures.addresses.begin(), figures.addresses.end(), *hop.address) ==
            figures.addresses.end()) {
      figures.addresses.push_back(*hop.address);
    }
  }
  // MedianMs reads the middle of the sorted list.
  for (HopFigures& figures : hops) std::sort(figures.rttMs.begin(), figures.rttMs.end());
  return hops;
}

PathVerdict JudgeLoss(const PathTrace& trace, const PathTrace* lastReached) {
  const KnownRoute known = RouteOf(lastReached);
  const std::vector<HopFigures> hops = HopsOf(trace);
  // A port-unreachable from the server's host comes before any loss reckoning: the whole loss is
  // put at the server's hop, which is also the route's length.
  if (trace.reached && trace.answer == ServerAnswer::PortUnreachable) {
    PathVerdict verdict;
    verdict.kind = PathVerdictKind::Server;
    verdict.hop = ServerHop(trace);
    verdict.hopsTotal = verdict.hop;
    verdict.address = trace.address;
    verdict.lossPct = 100;
    verdict.serviceDown = true;
    return verdict;
  }
  // Refusals count only in a trace that did not reach the server.
  if (const auto refusal = trace.reached ? std::nullopt : Refusal(trace)) {
    PathVerdict verdict = Place(refusal->hop, 100, hops, known.length, known);
    // Where routers share a TTL, the one that refused.
    verdict.address = refusal->address;
    verdict.refusal = refusal->answer;
    return verdict;
  }
  const std::vector<const HopFigures*> answering = Answering(hops);
  if (answering.empty()) return NothingAnswered(known);

  const double lastLoss = answering.back()->LossPct();
  // Walks back from the last answering hop while the one before shows at least half its loss.
  // Losses 0, 30, 60, 80: the walk passes 60 (at least 40) and stops at 30, so loss begins at the
  // 60% hop and the 30% one goes into partlyAnswering. When the last hop lost nothing, begin stays
  // past the end and every lossy hop is only partly answering.
  std::size_t begin = answering.size();
  if (lastLoss > 0) {
    begin = answering.size() - 1;
    while (begin > 0 && answering[begin - 1]->LossPct() >= lastLoss / 2) --begin;
  }
  std::vector<int> partly;
  for (std::size_t i = 0; i < begin; ++i) {
    if (answering[i]->LossPct() > 0) partly.push_back(answering[i]->ttl);
  }

  PathVerdict verdict;
  // This trace's server hop when it reached the server, else the earlier route's length.
  const std::optional<int> length = trace.reached ? std::optional(ServerHop(trace)) : known.length;
  if (begin < answering.size()) {
    verdict = Place(answering[begin]->ttl, answering[begin]->LossPct(), hops, length, known);
  } else if (!trace.reached) {
    // A cut: the first hop past the last one that answered takes all of it.
    verdict = Place(answering.back()->ttl + 1, 100, hops, length, known);
  } else {
    // Only a trace that reached the server with no loss at its last answering hop is clean.
    verdict.kind = PathVerdictKind::Clean;
    verdict.hopsTotal = length;
  }
  verdict.partlyAnswering = std::move(partly);
  return verdict;
}

PathVerdict JudgeDelay(const PathTrace& trace, const PathTrace* lastReached) {
  const KnownRoute known = RouteOf(lastReached);
  const std::vector<HopFigures> hops = HopsOf(trace);
  const std::vector<const HopFigures*> answering = Answering(hops);
  if (answering.empty()) return NothingAnswered(known);
  std::vector<double> medians;
  for (const HopFigures* hop : answering) medians.push_back(hop->MedianMs());
  const std::optional<int> length = trace.reached ? std::optional(ServerHop(trace)) : known.length;
  // Medians 5, 8, 70, 75: at i = 0 the base is 0 and 5 fails; at i = 1 every one must exceed 55
  // and 8 fails; at i = 2 all must exceed 58 and do, so delay begins at the third answering hop.
  // The first hop is blamed only when every median exceeds 50.
  for (std::size_t i = 0; i < answering.size(); ++i) {
    const double base = i == 0 ? 0 : medians[i - 1];
    const bool staysUp =
        std::all_of(medians.begin() + static_cast<std::ptrdiff_t>(i), medians.end(),
                    [base](double m) { return m > base + DelayRiseMs; });
    if (staysUp) return Place(answering[i]->ttl, answering[i]->LossPct(), hops, length, known);
  }
  PathVerdict verdict;
  verdict.kind = PathVerdictKind::Clean;
  verdict.hopsTotal = length;
  return verdict;
}

// Reads four dot-separated decimal fields of at most three characters, none above 255, with
// nothing after the fourth. The masks take 172.16 to 172.31 and 100.64 to 100.127: 172.20 gives
// 0x14 & 0xF0 = 16, a match; 172.32 gives 32, none.
bool IsPrivateOrSharedAddress(std::string_view address) {
  std::array<int, 4> octets{};
  const char* p = address.data();
  const char* end = address.data() + address.size();
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (p == end || *p != '.') return false;
      ++p;
    }
    const auto [next, error] = std::from_chars(p, end, octets[i]);
    if (error != std::errc() || next == p || next - p > 3 || octets[i] > 255) return false;
    p = next;
  }
  if (p != end) return false;
  return octets[0] == 10 || (octets[0] == 172 && (octets[1] & 0xF0) == 16) ||
         (octets[0] == 192 && octets[1] == 168) || (octets[0] == 100 && (octets[1] & 0xC0) == 64);
}

}  // namespace vq::trace
