#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "measure/RouteRequest.h"
#include "platform/Thread.h"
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
// own, so the workers' timing is not touched.
class TRouteTracer final : public TThread {
 public:
  TRouteTracer() = default;
  ~TRouteTracer() override;

  // Hands the thread a job; one given while another is waiting replaces it.
  void Start(RouteJob job);
  // The traces finished since the last call, oldest first.
  std::vector<FinishedRoute> TakeFinished();
  // Stops the thread, waits for it to end (a trace under way ends within its next wait, with
  // what it has found) and takes what it finished.
  std::vector<FinishedRoute> StopAndTakeFinished();

 protected:
  void Execute() override;

 private:
  FinishedRoute Run(const RouteJob& job);

  // The mailbox between the owner (the main thread) and this thread, under mutex_: the owner
  // writes job_ and reads and empties finished_; this thread takes job_ and appends to
  // finished_. wake_ tells this thread a job came.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<RouteJob> job_;
  std::deque<FinishedRoute> finished_;
};

}  // namespace vq
