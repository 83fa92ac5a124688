#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "measure/HopWatchSchedule.h"
#include "measure/ProbeBudget.h"
#include "measure/RouteRequest.h"
#include "platform/Thread.h"
#include "trace/hops/HopLine.h"
#include "trace/paths/PathRecord.h"

namespace vq {

// A trace to take: which location, why, and its server.
struct RouteJob {
  RouteRequest request;
  std::string label;
  std::string host;
};

// A trace taken: nothing when the server's name did not resolve (nothing was probed).
struct FinishedRoute {
  RouteRequest request;
  std::optional<trace::PathRecord> trace;
  std::int64_t endedMonoNs = 0;
};

// The path prober's own thread, beside the workers and sharing nothing with them but the
// network: it takes one job at a time, traces it and hands the trace back. Its sockets are its
// own, so the workers' timing is not touched. Between the jobs, once told the servers, it takes
// the hop watch's rounds (HopWatchSchedule), within the one budget of all its probes
// (ProbeBudget), and hands those back as well.
class TRouteTracer final : public TThread {
 public:
  TRouteTracer() = default;
  ~TRouteTracer() override;

  // Before Launch: the hop watch samples these servers' routes (index 1..7; an empty name is
  // left out).
  void WatchHops(const LocationArray<std::string>& hosts);
  // Hands the thread a job; one given while another is waiting replaces it.
  void Start(RouteJob job);
  // The traces finished since the last call, oldest first.
  std::vector<FinishedRoute> TakeFinished();
  // The hop watch's rounds taken since the last call, oldest first.
  std::vector<trace::HopRound> TakeHopRounds();
  // Stops the thread, waits for it to end (a trace under way ends within its next wait, with
  // what it has found) and takes what it finished.
  std::vector<FinishedRoute> StopAndTakeFinished();

 protected:
  void Execute() override;

 private:
  FinishedRoute Run(const RouteJob& job);
  // The round of the location that is due, when the budget has room for it.
  void WatchIfDue();
  // When the thread has next to look at the hop watch.
  std::int64_t NextWatchNs() const;

  // The hop watch's state per location, this thread's own: the server's address, looked up
  // again every so often, and the server's hop as the last round found it.
  struct Watched {
    std::string host;
    std::optional<std::uint32_t> address;
    std::int64_t resolvedNs = 0;
    std::optional<int> serverHop;
  };
  std::optional<HopWatchSchedule> watch_;
  // A round due but without room in the budget: when there is.
  std::int64_t watchHeldUntilNs_ = 0;
  LocationArray<Watched> watched_;
  ProbeBudget budget_;

  // The mailbox between the owner (the main thread) and this thread, under mutex_: the owner
  // writes job_ and reads and empties finished_; this thread takes job_ and appends to
  // finished_ and hopRounds_. wake_ tells this thread a job came.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<RouteJob> job_;
  std::deque<FinishedRoute> finished_;
  std::deque<trace::HopRound> hopRounds_;
};

}  // namespace vq
