#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "live/DocumentsPath.h"
#include "live/HopLog.h"
#include "live/PathLog.h"
#include "measure/MeasurementBoard.h"
#include "measure/OutageTracker.h"
#include "measure/PathWatchSchedule.h"
#include "measure/RouteTracer.h"

namespace vq {

// The path watch of a measuring session: the tracer's thread, the schedule that says which
// path to trace when, the path log that every finished trace goes to, and the hop history
// that the hop watch's rounds go to. Driven from the
// session's thread only; the tracer's mailbox is the one thing it shares with another thread.
class PathWatch {
 public:
  explicit PathWatch(DocumentsPathFn documents);

  // Launches the tracer with a fresh schedule and the hop watch over the board's servers,
  // unless it runs already. Without a thread for
  // it the path watch stays off until the next start; the measuring is what counts.
  void Start(const MeasurementBoard& board);
  // Asks the tracer to stop and returns at once.
  void RequestStop();
  // Stops the tracer, waits for it and logs what it had finished: a trace cut short by the
  // stop still holds what it found.
  void Stop();
  // Writes the hop watch's rounds taken so far, the minutes not yet over as well: the
  // program's end does not wait for the tracer.
  void WriteHops() noexcept;
  // Releases the tracer when its thread has ended; true when none is left.
  bool ReleaseIfEnded();

  // One tick, while the tracer runs: logs the traces that ended, tells the schedule the
  // tick's outages and starts the trace that is due. Never fails the caller.
  void Tick(std::int64_t nowNs, const OutageTick& outages, const MeasurementBoard& board) noexcept;
  // The traces logged since the last call, in the order they ended.
  std::vector<trace::PathRecord> TakeLoggedTraces() { return std::exchange(logged_, {}); }

 private:
  void LogFinishedTraces(const std::vector<FinishedRoute>& traces) noexcept;
  void LogHopRounds(const std::vector<trace::HopRound>& rounds) noexcept;

  DocumentsPathFn documents_;
  std::unique_ptr<TRouteTracer> tracer_;
  std::unique_ptr<PathWatchSchedule> schedule_;
  std::unique_ptr<PathLog> log_;
  std::unique_ptr<HopLog> hops_;
  std::vector<trace::PathRecord> logged_;
};

}  // namespace vq
