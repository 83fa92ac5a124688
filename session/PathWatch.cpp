#include "session/PathWatch.h"

#include <exception>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/Clock.h"

namespace vq {

PathWatch::PathWatch(DocumentsPathFn documents) : documents_(std::move(documents)) {}

void PathWatch::Start() {
  if (tracer_) return;
  try {
    tracer_ = std::make_unique<TRouteTracer>();
    tracer_->Launch();
  } catch (const std::system_error&) {
    tracer_.reset();
    return;
  }
  schedule_ = std::make_unique<PathWatchSchedule>(MonotonicNowNs());
  if (!log_) log_ = std::make_unique<PathLog>(documents_);
}

void PathWatch::RequestStop() {
  if (tracer_) tracer_->RequestStop();
}

void PathWatch::Stop() {
  if (!tracer_) return;
  LogFinishedTraces(tracer_->StopAndTakeFinished());
  tracer_.reset();
}

bool PathWatch::ReleaseIfEnded() {
  if (tracer_ && tracer_->Finished()) tracer_.reset();
  return tracer_ == nullptr;
}

void PathWatch::Tick(std::int64_t nowNs, const OutageTick& outages,
                     const MeasurementBoard& board) noexcept {
  if (!tracer_ || !schedule_ || !log_) return;
  try {
    LogFinishedTraces(tracer_->TakeFinished());
    const std::optional<RouteRequest> due = schedule_->Tick(nowNs, outages);
    if (due) {
      tracer_->Start({*due, board.LocationLabel[due->location], board.ServerHost[due->location]});
    }
  } catch (const std::exception&) {
    // Out of memory at worst: the next tick tries again, and the measuring goes on.
  }
}

void PathWatch::LogFinishedTraces(const std::vector<FinishedRoute>& traces) noexcept {
  if (!schedule_ || !log_) return;
  try {
    for (const FinishedRoute& finished : traces) {
      schedule_->TraceEnded(finished.endedMonoNs);
      if (!finished.trace) continue;
      log_->Append(*finished.trace);
      logged_.push_back(*finished.trace);
    }
  } catch (const std::exception&) {
    // Out of memory at worst: the traces are lost, the measuring goes on.
  }
}

}  // namespace vq
