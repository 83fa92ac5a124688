/*
 * Turns each second's cumulative drop and probe counters, call-quality readings and finished
 * traces into start, update and end events for local outages, location outages, heavy loss and
 * route changes. Tick takes each location's rise since the previous tick and charges it to running
 * events in CountDuring. It then adds the rise to the location's sliding window, runs the trackers
 * and TakeTraces in that order, and copies which events run into the metric states. Each running
 * event is an Ongoing in an owned slot: Begin fills it, Announce reports its start, and Finish
 * reports its end and empties it.
 */
#include "alerts/AlertDetector.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "trace/analysis/Incidents.h"

namespace vq {
namespace {

constexpr std::int64_t NsPerS = 1'000'000'000;

// Whole seconds between two ticks: the log's rows are a second apart, the ticks only about.
std::int64_t SecondsBetween(std::int64_t fromNs, std::int64_t toNs) {
  // Rounds to the nearest second, so ticks 2.6e9 ns apart give 3 and 0.4e9 ns apart give 0.
  return std::llround(static_cast<double>(toNs - fromNs) / NsPerS);
}

bool SameWhere(const std::optional<AlertWhere>& x, const std::optional<AlertWhere>& y) {
  // Two empty values are equal; exactly one empty is a change.
  if (!x || !y) return !x && !y;
  // The trace count is left out, so a new trace that agrees with the current answer makes no
  // update.
  return x->verdict.kind == y->verdict.kind && x->verdict.hop == y->verdict.hop &&
         x->verdict.address == y->verdict.address;
}

}  // namespace

// A run of ticks that may become an incident: from its first tick to its last.
struct AlertDetector::Span {
  std::int64_t startNs = 0;
  // Local wall-clock time of the run's first tick, carried into the outage it may become.
  trace::LocalSeconds started = 0;
  std::int64_t lastNs = 0;
  // Drops summed over the run's ticks; an outage begins once this reaches the minimum.
  Counter drops = 0;
};

// One event that has started and not ended.
struct AlertDetector::Ongoing {
  AlertKind kind = AlertKind::LocationOutage;
  LocationIndex location = 0;
  // Shared by the event's start, its updates and its end.
  std::uint64_t id = 0;
  std::int64_t startNs = 0;
  trace::LocalSeconds started = 0;
  Counter drops = 0;
  Counter probes = 0;
  // Probes counted as of the latest tick that had a drop; Finish cuts probes back to this.
  Counter probesToLastDrop = 0;
  // Lowest reading seen while it runs; empty until a concerned location reports one.
  std::optional<double> mos;
  // The traces that answer for it, with the last earlier trace that reached each server
  // concerned, against which they are judged.
  trace::PathHistory history;
  // Empty until a trace from a concerned location arrives after its start.
  std::optional<AlertWhere> where;

  // Location 0 is the all-locations event, which concerns every location.
  bool Concerns(LocationIndex k) const { return location == 0 || location == k; }
};

struct AlertDetector::Location {
  // Cumulative counters of the previous tick, from which the next tick's rises are taken.
  Counter lastDrops = 0;
  Counter lastProbes = 0;
  // Drops that may yet become an outage; it lives until a gap longer than the join.
  std::optional<Span> run;
  std::unique_ptr<Ongoing> outage;
  std::unique_ptr<Ongoing> heavyLoss;
  struct Second {
    std::int64_t ns;
    Counter drops;
    Counter probes;
  };
  // One entry per tick holding that tick's rises; TrackHeavyLoss drops old entries and Begin reads
  // the newest.
  std::deque<Second> window;
  // When this stretch of loss over the threshold began; reset while another event holds the
  // location.
  std::optional<std::int64_t> heavySinceNs;
  // Last tick the location was over, where its own heavy loss ends.
  std::int64_t lastHeavyNs = 0;
  bool over = false;
};

AlertDetector::AlertDetector(LocationArray<std::string> labels) : labels_(std::move(labels)) {
  // Locations run from 1 to LocationCount; index 0 means all locations and gets no Location.
  for (LocationIndex k = 1; k <= LocationCount; ++k) locations_[k] = std::make_unique<Location>();
}

AlertDetector::~AlertDetector() = default;

std::vector<AlertEvent> AlertDetector::Tick(const AlertTick& tick) {
  std::vector<AlertEvent> out;
  LocationArray<Counter> rises{};
  LocationArray<Counter> probed{};
  int dropped = 0;
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    Location& location = *locations_[k];
    if (!firstTick_) {
      // Rises stay zero on the first tick; a counter below its previous value gives zero.
      rises[k] = tick.drops[k] > location.lastDrops ? tick.drops[k] - location.lastDrops : 0;
      probed[k] = tick.probes[k] > location.lastProbes ? tick.probes[k] - location.lastProbes : 0;
    }
    location.lastDrops = tick.drops[k];
    location.lastProbes = tick.probes[k];
    // Locations that dropped this tick, for the local outage's quorum.
    if (rises[k] > 0) ++dropped;
  }
  // Kept for Finish, which stamps end events with the last tick's time even when Stop calls it.
  lastTime_ = tick.time;
  lastUtcOffset_ = tick.utcOffsetMinutes;
  lastNs_ = tick.nowNs;
  if (firstTick_) {
    firstTick_ = false;
    // Traces are still taken, so route history and last reached traces exist before any event.
    TakeTraces(tick, out);
    return out;
  }
  // Charged before this tick's window entry is pushed and before any event begins: Begin seeds a
  // new event from that entry, so an event begun now is not counted twice.
  CountDuring(tick, rises, probed);
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    // Every probe the tick completed, so that the loss is the share of those.
    locations_[k]->window.push_back({tick.nowNs, rises[k], probed[k]});
  }
  // Local outage first, so a quorum tick clears location runs before TrackLocationOutage sees
  // them; heavy loss after, so it sees which outages run.
  TrackLocalOutage(tick, dropped, out);
  for (LocationIndex k = 1; k <= LocationCount; ++k) TrackLocationOutage(k, tick, rises[k], out);
  TrackHeavyLoss(tick, out);
  // After the trackers, so a trace can judge events begun on this very tick.
  TakeTraces(tick, out);

  states_.localOutage = localOutage_ != nullptr;
  states_.heavyLossAll = heavyLossAll_ != nullptr;
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    states_.locationOutage[k] = locations_[k]->outage != nullptr;
    states_.heavyLoss[k] = locations_[k]->heavyLoss != nullptr;
  }
  return out;
}

std::vector<AlertEvent> AlertDetector::Stop() {
  std::vector<AlertEvent> out;
  // A local outage ends at its last quorum tick, not at the last tick seen.
  if (localOutage_) Finish(localOutage_, lastLocalOutageNs_.value_or(lastNs_), out);
  if (heavyLossAll_) Finish(heavyLossAll_, lastNs_, out);
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    Location& location = *locations_[k];
    if (location.outage)
      Finish(location.outage, location.run ? location.run->lastNs : lastNs_, out);
    if (location.heavyLoss) Finish(location.heavyLoss, location.lastHeavyNs, out);
    // Windows, runs and counters all start over.
    location = Location();
  }
  lastLocalOutageNs_.reset();
  allHeldSinceNs_.reset();
  firstTick_ = true;
  // Route change counts are cumulative for the metrics and survive a stop, as do the route
  // history, the last reached traces and the id sequence.
  const auto reached = states_.routeChanges;
  states_ = AlertStates();
  states_.routeChanges = reached;
  return out;
}

void AlertDetector::CountDuring(const AlertTick& tick, const LocationArray<Counter>& rises,
                                const LocationArray<Counter>& probed) {
  const auto count = [&](Ongoing* ongoing) {
    if (!ongoing) return;
    for (LocationIndex k = 1; k <= LocationCount; ++k) {
      if (!ongoing->Concerns(k)) continue;
      ongoing->drops += rises[k];
      ongoing->probes += probed[k];
      // The quiet ticks that end it are no part of it.
      if (rises[k] > 0) ongoing->probesToLastDrop = ongoing->probes;
      // Keeps the lowest reading; a location without one leaves it unchanged.
      if (tick.mos[k] && (!ongoing->mos || *tick.mos[k] < *ongoing->mos)) {
        ongoing->mos = tick.mos[k];
      }
    }
  };
  count(localOutage_.get());
  count(heavyLossAll_.get());
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    count(locations_[k]->outage.get());
    count(locations_[k]->heavyLoss.get());
  }
}

void AlertDetector::TrackLocalOutage(const AlertTick& tick, int droppedLocations,
                                     std::vector<AlertEvent>& out) {
  // This runs before the quorum test, so a quorum tick after a long gap ends the old outage and
  // then begins a new one.
  if (localOutage_ &&
      SecondsBetween(*lastLocalOutageNs_, tick.nowNs) > trace::IncidentJoinSeconds) {
    Finish(localOutage_, *lastLocalOutageNs_, out);
  }
  if (droppedLocations < trace::LocalOutageQuorum) return;
  // Every quorum tick extends the outage, the one that begins it included.
  lastLocalOutageNs_ = tick.nowNs;
  if (localOutage_) return;
  Begin(localOutage_, AlertKind::LocalOutage, 0, tick.nowNs, tick.time, tick);
  // A location's drops that had not yet made an outage belong to this one.
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    if (!locations_[k]->outage) locations_[k]->run.reset();
  }
  Announce(*localOutage_, tick, out);
}

void AlertDetector::TrackLocationOutage(LocationIndex k, const AlertTick& tick, Counter rise,
                                        std::vector<AlertEvent>& out) {
  Location& location = *locations_[k];
  if (location.run &&
      SecondsBetween(location.run->lastNs, tick.nowNs) > trace::IncidentJoinSeconds) {
    if (location.outage) Finish(location.outage, location.run->lastNs, out);
    location.run.reset();
  }
  if (rise == 0) return;
  // Inside a local outage a location's drops keep its own outage going but start none.
  if (localOutage_ && !location.outage) return;
  if (!location.run) location.run = Span{tick.nowNs, tick.time, tick.nowNs, 0};
  location.run->drops += rise;
  location.run->lastNs = tick.nowNs;
  // Below the minimum, or already an outage: only the run grows.
  if (location.outage || location.run->drops < trace::LocationOutageMinDrops) return;
  Begin(location.outage, AlertKind::LocationOutage, k, location.run->startNs, location.run->started,
        tick);
  // The run's earlier drops were probes of their own.
  location.outage->probes += location.run->drops - rise;
  // Begin charged only this tick's window entry: earlier run ticks with 3 drops plus this tick's 2
  // drops in 10 probes give drops 5 and probes 13.
  location.outage->drops = location.run->drops;
  location.outage->probesToLastDrop = location.outage->probes;
  Announce(*location.outage, tick, out);
}

void AlertDetector::TrackHeavyLoss(const AlertTick& tick, std::vector<AlertEvent>& out) {
  const std::int64_t windowNs = HeavyLossWindowS * NsPerS;
  int overLocations = 0;
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    Location& location = *locations_[k];
    // Keeps entries newer than now minus the window, this tick's included.
    while (!location.window.empty() && location.window.front().ns <= tick.nowNs - windowNs) {
      location.window.pop_front();
    }
    Counter drops = 0;
    Counter probes = 0;
    for (const Location::Second& second : location.window) {
      drops += second.drops;
      probes += second.probes;
    }
    // No probes in the window is never over; 3 drops in 20 probes is 15 percent, over 10.
    location.over = probes > 0 &&
                    100.0 * static_cast<double>(drops) / static_cast<double>(probes) > HeavyLossPct;
    if (location.over) ++overLocations;
  }

  // All at once first, so that its locations are not told one by one.
  const bool allOver = overLocations >= trace::LocalOutageQuorum;
  // Ends as soon as fewer than the quorum are over, at this tick, which lastNs_ already holds.
  if (heavyLossAll_ && !allOver) Finish(heavyLossAll_, lastNs_, out);
  if (!allOver || localOutage_) {
    allHeldSinceNs_.reset();
  } else if (!allHeldSinceNs_) {
    allHeldSinceNs_ = tick.nowNs;
  }
  if (!heavyLossAll_ && allHeldSinceNs_ &&
      SecondsBetween(*allHeldSinceNs_, tick.nowNs) >= HeavyLossWindowS) {
    Begin(heavyLossAll_, AlertKind::HeavyLoss, 0, *allHeldSinceNs_,
          tick.time - SecondsBetween(*allHeldSinceNs_, tick.nowNs), tick);
    Announce(*heavyLossAll_, tick, out);
  }

  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    Location& location = *locations_[k];
    // Ends at the last tick it was over, not at this one.
    if (location.heavyLoss && !location.over) Finish(location.heavyLoss, location.lastHeavyNs, out);
    if (location.over) location.lastHeavyNs = tick.nowNs;
    // Heavy loss all over holds its locations' own, and they start afresh after it.
    if (!location.over || location.outage || localOutage_ || heavyLossAll_) {
      location.heavySinceNs.reset();
      continue;
    }
    if (!location.heavySinceNs) location.heavySinceNs = tick.nowNs;
    // While the loss may yet prove to be all over, no location is told on its own.
    if (location.heavyLoss || allHeldSinceNs_) continue;
    // Each location must itself stay over for the window, counted from heavySinceNs.
    if (SecondsBetween(*location.heavySinceNs, tick.nowNs) < HeavyLossWindowS) continue;
    Begin(location.heavyLoss, AlertKind::HeavyLoss, k, *location.heavySinceNs,
          tick.time - SecondsBetween(*location.heavySinceNs, tick.nowNs), tick);
    Announce(*location.heavyLoss, tick, out);
  }
}

void AlertDetector::TakeTraces(const AlertTick& tick, std::vector<AlertEvent>& out) {
  for (const trace::PathRecord& record : tick.traces) {
    LocationIndex k = 0;
    for (LocationIndex i = 1; i <= LocationCount; ++i) {
      // Matched by label; an unknown label leaves 0, which still gives route change events but
      // judges no running event.
      if (labels_[i] == record.location) k = i;
    }
    trace::PathTrace trace;
    static_cast<trace::PathRecord&>(trace) = record;

    std::vector<trace::RouteChange> changes;
    // Route changes this trace reveals come back in changes.
    routes_.Add(trace, changes);
    for (trace::RouteChange& change : changes) {
      AlertEvent event;
      event.kind = AlertKind::RouteChange;
      event.id = nextId_++;
      event.location = k;
      event.label = record.location;
      event.time = tick.time;
      event.utcOffsetMinutes = tick.utcOffsetMinutes;
      event.started = change.end;
      event.before = std::move(change.before);
      event.after = std::move(change.after);
      event.tickNs = tick.nowNs;
      out.push_back(std::move(event));
      // Only traces of a known location count in the metrics.
      if (k != 0) ++states_.routeChanges[k];
    }

    const auto judge = [&](std::unique_ptr<Ongoing>& ongoing) {
      // Traces taken before the event started are not added to its history.
      if (!ongoing || k == 0 || !ongoing->Concerns(k) || record.time < ongoing->started) return;
      ongoing->history.Append({trace});
      const auto [first, last] = ongoing->history.Between(
          ongoing->started, std::numeric_limits<trace::LocalSeconds>::max());
      std::vector<std::size_t> during;
      for (std::size_t i = first; i < last; ++i) during.push_back(i);
      trace::PathVote vote = trace::MajorityVerdict(ongoing->history, during, false);
      AlertWhere where{trace::PathVerdict{}, during.size()};
      // A clean trace missed the trouble: it tells nothing of where it is.
      if (vote.verdict.kind != trace::PathVerdictKind::Clean)
        where.verdict = std::move(vote.verdict);
      const bool changed = !SameWhere(ongoing->where, where);
      ongoing->where = std::move(where);
      // Updates only when the place changed, not on every trace.
      if (!changed) return;
      AlertEvent event = EventOf(*ongoing, AlertPhase::Update);
      event.time = tick.time;
      event.utcOffsetMinutes = tick.utcOffsetMinutes;
      event.tickNs = tick.nowNs;
      out.push_back(std::move(event));
    };
    judge(localOutage_);
    judge(heavyLossAll_);
    for (LocationIndex i = 1; i <= LocationCount; ++i) {
      judge(locations_[i]->outage);
      judge(locations_[i]->heavyLoss);
    }

    // Comes after judging because the trace is moved here; only traces that reached their server
    // seed later events.
    if (record.reached) {
      const auto same =
          std::find_if(lastReached_.begin(), lastReached_.end(),
                       [&](const trace::PathTrace& t) { return t.location == record.location; });
      // One entry per location label, the newest replacing the older.
      if (same == lastReached_.end()) {
        lastReached_.push_back(std::move(trace));
      } else {
        *same = std::move(trace);
      }
    }
  }
}

void AlertDetector::Begin(std::unique_ptr<Ongoing>& slot, AlertKind kind, LocationIndex k,
                          std::int64_t startNs, trace::LocalSeconds started,
                          const AlertTick& tick) {
  slot = std::make_unique<Ongoing>();
  slot->kind = kind;
  slot->location = k;
  slot->id = nextId_++;
  slot->startNs = startNs;
  slot->started = started;
  for (LocationIndex i = 1; i <= LocationCount; ++i) {
    if (!slot->Concerns(i)) continue;
    // Seeds counts from the newest window entry, which on the Tick path is this tick's.
    slot->probes += locations_[i]->window.empty() ? 0 : locations_[i]->window.back().probes;
    slot->drops += locations_[i]->window.empty() ? 0 : locations_[i]->window.back().drops;
    if (tick.mos[i] && (!slot->mos || *tick.mos[i] < *slot->mos)) slot->mos = tick.mos[i];
  }
  if (slot->drops > 0) slot->probesToLastDrop = slot->probes;
  std::vector<trace::PathTrace> seed;
  for (const trace::PathTrace& trace : lastReached_) {
    // Seeds the history with the last reached traces of the locations concerned: every one for
    // location 0, only its own for a location.
    if (k == 0 || trace.location == labels_[k]) seed.push_back(trace);
  }
  slot->history.Append(std::move(seed));
}

void AlertDetector::Announce(const Ongoing& ongoing, const AlertTick& tick,
                             std::vector<AlertEvent>& out) const {
  AlertEvent event = EventOf(ongoing, AlertPhase::Start);
  event.time = tick.time;
  event.utcOffsetMinutes = tick.utcOffsetMinutes;
  event.tickNs = tick.nowNs;
  out.push_back(std::move(event));
}

void AlertDetector::Finish(std::unique_ptr<Ongoing>& slot, std::int64_t lastNs,
                           std::vector<AlertEvent>& out) {
  // With 5 drops in the first 20 probes and 30 clean probes after, the loss is 25 percent, not 10;
  // an event with no drop keeps all its probes.
  if (slot->probesToLastDrop > 0) slot->probes = slot->probesToLastDrop;
  AlertEvent event = EventOf(*slot, AlertPhase::End);
  // Counts both ends: from 100 s to 104 s is 5 seconds.
  event.durationS = SecondsBetween(slot->startNs, lastNs) + 1;
  // Stamped with the last tick seen, which is what Stop relies on.
  event.time = lastTime_;
  event.utcOffsetMinutes = lastUtcOffset_;
  event.tickNs = lastNs_;
  out.push_back(std::move(event));
  slot.reset();
}

AlertEvent AlertDetector::EventOf(const Ongoing& ongoing, AlertPhase phase) const {
  AlertEvent event;
  event.kind = ongoing.kind;
  event.phase = phase;
  event.id = ongoing.id;
  event.location = ongoing.location;
  if (ongoing.location != 0) event.label = labels_[ongoing.location];
  event.started = ongoing.started;
  // No loss figure without probes, so nothing is divided by zero.
  if (ongoing.probes > 0) {
    event.lossPct =
        100.0 * static_cast<double>(ongoing.drops) / static_cast<double>(ongoing.probes);
  }
  event.mos = ongoing.mos;
  event.where = ongoing.where;
  return event;
}

}  // namespace vq
