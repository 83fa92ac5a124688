#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "alerts/AlertEvent.h"
#include "measure/MeasurementBoard.h"
#include "trace/paths/PathHistory.h"
#include "trace/paths/PathRecord.h"
#include "trace/paths/RouteChanges.h"

namespace vq {

// Heavy loss: more than this share of the probes lost over the last HeavyLossWindowS, at every
// tick for HeavyLossWindowS.
inline constexpr double HeavyLossPct = 10;
inline constexpr std::int64_t HeavyLossWindowS = 10;

// What one tick read.
struct AlertTick {
  std::int64_t nowNs = 0;  // the monotonic clock
  trace::LocalSeconds time = 0;
  int utcOffsetMinutes = 0;
  LocationArray<Counter> drops{};
  LocationArray<Counter> probes{};  // completed, answered or dropped
  LocationArray<std::optional<double>> mos{};
  // The traces that ended since the tick before.
  std::vector<trace::PathRecord> traces;
};

// The state of every kind at a tick, for the metrics.
struct AlertStates {
  bool localOutage = false;
  bool heavyLossAll = false;
  LocationArray<bool> locationOutage{};
  LocationArray<bool> heavyLoss{};
  LocationArray<std::uint64_t> routeChanges{};
};

// The one place that decides what the user is told, as a pure function of the ticks: the
// incidents the trace finds in the log afterwards, as they happen. A local outage is a tick at
// which the quorum of locations dropped, joined with the next within the incidents' join; a
// location's outage needs the incidents' least number of drops, so a stray drop never tells,
// and its ticks inside a local outage only keep one going: one event, not two. Heavy loss
// is never told while an outage of the same place runs, nor before the loss has lasted its
// window past it. The first tick only learns the counts, and a count that went down started
// again from zero.
class AlertDetector {
 public:
  explicit AlertDetector(LocationArray<std::string> labels);
  ~AlertDetector();
  AlertDetector(const AlertDetector&) = delete;
  AlertDetector& operator=(const AlertDetector&) = delete;

  std::vector<AlertEvent> Tick(const AlertTick& tick);
  // The measuring stopped: whatever runs ends with the last tick seen, and the next tick only
  // learns the counts again.
  std::vector<AlertEvent> Stop();

  const AlertStates& States() const { return states_; }

 private:
  struct Ongoing;
  struct Location;
  struct Span;

  void TrackLocalOutage(const AlertTick& tick, int droppedLocations, std::vector<AlertEvent>& out);
  void TrackLocationOutage(LocationIndex k, const AlertTick& tick, Counter rise,
                           std::vector<AlertEvent>& out);
  void TrackHeavyLoss(const AlertTick& tick, std::vector<AlertEvent>& out);
  void TakeTraces(const AlertTick& tick, std::vector<AlertEvent>& out);
  void Begin(std::unique_ptr<Ongoing>& slot, AlertKind kind, LocationIndex k, std::int64_t startNs,
             trace::LocalSeconds started, const AlertTick& tick);
  void Announce(const Ongoing& ongoing, const AlertTick& tick, std::vector<AlertEvent>& out) const;
  void Finish(std::unique_ptr<Ongoing>& slot, std::int64_t lastNs, std::vector<AlertEvent>& out);
  void CountDuring(const AlertTick& tick, const LocationArray<Counter>& rises,
                   const LocationArray<Counter>& probed);
  AlertEvent EventOf(const Ongoing& ongoing, AlertPhase phase) const;

  LocationArray<std::string> labels_;
  LocationArray<std::unique_ptr<Location>> locations_;
  std::unique_ptr<Span> local_;
  std::unique_ptr<Ongoing> localOutage_;
  std::unique_ptr<Ongoing> heavyLossAll_;
  std::optional<std::int64_t> allHeldSinceNs_;
  std::optional<std::int64_t> lastLocalOutageNs_;
  bool firstTick_ = true;
  trace::LocalSeconds lastTime_ = 0;
  int lastUtcOffset_ = 0;
  std::int64_t lastNs_ = 0;
  std::uint64_t nextId_ = 1;
  trace::RouteChangeFinder routes_;
  // Each location's last trace that reached its server, so that a trace taken during an event
  // is judged as the trace's own history would judge it.
  std::vector<trace::PathTrace> lastReached_;
  AlertStates states_;
};

}  // namespace vq
