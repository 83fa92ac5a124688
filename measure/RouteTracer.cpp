#include "measure/RouteTracer.h"

#include <chrono>
#include <exception>

#include "measure/RouteProber.h"
#include "measure/PingThread.h"
#include "measure/ProbeRules.h"
#include "measure/RouteFields.h"
#include "platform/Clock.h"
#include "platform/UdpClient.h"

namespace vq {

TRouteTracer::~TRouteTracer() {
  RequestStop();
  wake_.notify_all();
  WaitForEnd();
}

void TRouteTracer::Start(RouteJob job) {
  {
    const std::lock_guard lock(mutex_);
    job_ = std::move(job);
  }
  wake_.notify_all();
}

std::vector<FinishedRoute> TRouteTracer::TakeFinished() {
  const std::lock_guard lock(mutex_);
  std::vector<FinishedRoute> taken(std::make_move_iterator(finished_.begin()),
                                   std::make_move_iterator(finished_.end()));
  finished_.clear();
  return taken;
}

std::vector<FinishedRoute> TRouteTracer::StopAndTakeFinished() {
  RequestStop();
  wake_.notify_all();
  WaitForEnd();
  return TakeFinished();
}

void TRouteTracer::Execute() {
  while (!StopRequested()) {
    std::optional<RouteJob> job;
    {
      std::unique_lock lock(mutex_);
      // The stop flag is the base class's atomic, set without the mutex: the wait looks again
      // every so often rather than miss it.
      wake_.wait_for(lock, std::chrono::milliseconds{100},
                     [&] { return job_.has_value() || StopRequested(); });
      job.swap(job_);
    }
    if (!job || StopRequested()) continue;
    FinishedRoute finished = Run(*job);
    const std::lock_guard lock(mutex_);
    finished_.push_back(std::move(finished));
  }
}

FinishedRoute TRouteTracer::Run(const RouteJob& job) {
  FinishedRoute finished{job.request, std::nullopt, 0};
  trace::PathRecord record;
  record.location = job.label;
  record.host = job.host;
  record.trigger = job.request.trigger;
  StampRouteStart(record);
  try {
    const std::uint32_t address = ResolveIPv4(job.host);
    record.address = AddressText(address);
    PathProbeSocket socket(address, IaxPort, PokeFrame);
    TracePath(socket, address, StopFlag(), record);
    finished.trace = std::move(record);
  } catch (const std::exception&) {
    // A name that does not resolve: the workers count that as drops already.
  }
  finished.endedMonoNs = MonotonicNowNs();
  return finished;
}

}  // namespace vq
