/*
 * Places a path verdict's hop on the stretch of the way the user can act on: the own network, the
 * line, the provider's shared part or past it, or the server. To tell how far the provider
 * reaches, it compares the routes of several locations near a moment, hop by hop, and takes the
 * last TTL at which their answering routers still overlap. PlaceOfIncident asks for that
 * comparison only when the verdict needs it.
 */
#include "trace/paths/PathPlace.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vq::trace {
namespace {

// A location's route is looked for this many traces away at most: seven locations traced
// every ten minutes keep a day in reach, and a location never reached costs no more.
constexpr std::size_t RouteSearchTraces = 1024;

// True when no address of x is among y's, which includes an empty x.
bool Disjoint(const std::vector<std::string>& x, const std::vector<std::string>& y) {
  return std::none_of(x.begin(), x.end(), [&](const std::string& address) {
    return std::find(y.begin(), y.end(), address) != y.end();
  });
}

}  // namespace

std::optional<int> SharedHops(const PathHistory& history, LocalSeconds at) {
  const PackedTraces& traces = history.Traces();
  const std::size_t split = history.Between(at, at).first;
  std::vector<std::size_t> routes;
  const auto take = [&](std::size_t i) {
    if (!traces.Reached(i)) return;
    for (const std::size_t route : routes) {
      if (traces.LocationId(route) == traces.LocationId(i)) return;
    }
    routes.push_back(i);
  };
  // The backward pass runs first, so each location keeps its latest reached trace before `at`; the
  // forward pass only adds locations that have none earlier. Each pass looks at most
  // RouteSearchTraces traces.
  for (std::size_t i = split, n = 0; i-- > 0 && n < RouteSearchTraces; ++n) take(i);
  for (std::size_t i = split, n = 0; i < traces.size() && n < RouteSearchTraces; ++i, ++n) {
    take(i);
  }
  if (routes.size() < 2) return std::nullopt;
  std::vector<std::vector<HopFigures>> hops;
  int shortest = 0;
  for (const std::size_t route : routes) {
    const PathTrace trace = traces[route];
    hops.push_back(HopsOf(trace));
    const int length = ServerHopOf(trace);
    shortest = shortest == 0 ? length : std::min(shortest, length);
  }
  // A hop silent on one route tells nothing against the others.
  for (int ttl = 1; ttl < shortest; ++ttl) {
    std::vector<const std::vector<std::string>*> seen;
    for (const std::vector<HopFigures>& route : hops) {
      const auto hop = std::find_if(route.begin(), route.end(),
                                    [ttl](const HopFigures& h) { return h.ttl == ttl; });
      if (hop == route.end() || hop->addresses.empty()) continue;
      for (const auto* other : seen) {
        if (Disjoint(*other, hop->addresses)) return ttl - 1;
      }
      seen.push_back(&hop->addresses);
    }
  }
  return std::max(0, shortest - 1);
}

PathPlace PlaceOf(const PathVerdict& verdict, std::optional<int> sharedHops, bool allLocations) {
  switch (verdict.kind) {
    case PathVerdictKind::LocalNetwork:
      return PathPlace::OwnNetwork;
    case PathVerdictKind::Server:
      return PathPlace::Server;
    case PathVerdictKind::OnTheWay:
      break;
    case PathVerdictKind::Clean:
    case PathVerdictKind::Unknown:
      return PathPlace::Unknown;
  }
  // With sharedHops 5, hop 4 lies in the provider's network and hop 7 beyond it.
  if (verdict.hop <= 2 || verdict.accessNetwork) return PathPlace::Line;
  if (sharedHops) {
    return verdict.hop <= *sharedHops ? PathPlace::ProviderNetwork : PathPlace::BeyondProvider;
  }
  return allLocations ? PathPlace::ProviderNetwork : PathPlace::OnTheWay;
}

PathPlace PlaceOfIncident(const Incident& incident, const IncidentPath& path,
                          const PathHistory& history) {
  const PathVerdict& verdict = path.verdict;
  const bool allLocations = incident.kind == IncidentKind::LocalOutage;
  // Only a router past the line asks how far the routes go together.
  const bool far =
      verdict.kind == PathVerdictKind::OnTheWay && verdict.hop > 2 && !verdict.accessNetwork;
  return PlaceOf(verdict, far ? SharedHops(history, incident.start) : std::nullopt, allLocations);
}

}  // namespace vq::trace
