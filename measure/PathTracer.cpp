/*
 * Runs path traces on a thread of its own, one at a time. Start hands over a job, Execute's loop
 * takes it and runs it, and each result, with or without a trace, waits in a queue until
 * TakeFinished or StopAndTakeFinished moves it out. The job slot and the finished queue are the
 * only state the threads share, and both are touched only under mutex_.
 */
#include "measure/PathTracer.h"

#include <chrono>
#include <exception>

#include "measure/PathProber.h"
#include "measure/PingThread.h"
#include "measure/ProbeRules.h"
#include "measure/TraceFields.h"
#include "platform/Clock.h"
#include "platform/UdpClient.h"

namespace vq {

// Stop first, then wake the waiting loop so it sees the flag now rather than at its next 100 ms
// timeout, then join.
TPathTracer::~TPathTracer() {
  RequestStop();
  wake_.notify_all();
  WaitForEnd();
}

void TPathTracer::Start(TraceJob job) {
  {
    const std::lock_guard lock(mutex_);
    // A job not yet picked up is replaced, not queued behind the new one.
    job_ = std::move(job);
  }
  wake_.notify_all();
}

std::vector<FinishedTrace> TPathTracer::TakeFinished() {
  const std::lock_guard lock(mutex_);
  std::vector<FinishedTrace> taken(std::make_move_iterator(finished_.begin()),
                                   std::make_move_iterator(finished_.end()));
  finished_.clear();
  return taken;
}

std::vector<FinishedTrace> TPathTracer::StopAndTakeFinished() {
  RequestStop();
  wake_.notify_all();
  WaitForEnd();
  return TakeFinished();
}

void TPathTracer::Execute() {
  while (!StopRequested()) {
    std::optional<TraceJob> job;
    {
      std::unique_lock lock(mutex_);
      // The stop flag is the base class's atomic, set without the mutex: the wait looks again
      // every so often rather than miss it.
      wake_.wait_for(lock, std::chrono::milliseconds{100},
                     [&] { return job_.has_value() || StopRequested(); });
      // The swap leaves job_ empty, so each job runs once.
      job.swap(job_);
    }
    // A job taken just as a stop arrived is dropped without a result.
    if (!job || StopRequested()) continue;
    FinishedTrace finished = Run(*job);
    const std::lock_guard lock(mutex_);
    finished_.push_back(std::move(finished));
  }
}

FinishedTrace TPathTracer::Run(const TraceJob& job) {
  // The trace stays empty unless resolving and probing both succeed; the end time below is set
  // either way.
  FinishedTrace finished{job.request, std::nullopt, 0};
  trace::PathRecord record;
  record.location = job.label;
  record.host = job.host;
  record.trigger = job.request.trigger;
  StampTraceStart(record);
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
