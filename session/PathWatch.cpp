#include "session/PathWatch.h"

#include <exception>
#include <optional>
#include <system_error>
#include <utility>

#include "measure/RouteFields.h"
#include "platform/Clock.h"

namespace vq {

PathWatch::PathWatch(DocumentsPathFn documents) : documents_(std::move(documents)) {}

void PathWatch::Start(const MeasurementBoard& board) {
  if (tracer_) return;
  try {
    tracer_ = std::make_unique<TRouteTracer>();
    tracer_->WatchHops(board.ServerHost);
    tracer_->Launch();
  } catch (const std::system_error&) {
    tracer_.reset();
    return;
  }
  schedule_ = std::make_unique<PathWatchSchedule>(MonotonicNowNs());
  if (!log_) log_ = std::make_unique<PathLog>(documents_);
  if (!hops_) hops_ = std::make_unique<HopLog>(documents_);
}

void PathWatch::RequestStop() {
  if (tracer_) tracer_->RequestStop();
}

void PathWatch::Stop() {
  if (!tracer_) return;
  LogFinishedTraces(tracer_->StopAndTakeFinished());
  WriteHops();
  tracer_.reset();
}

void PathWatch::WriteHops() noexcept {
  if (!tracer_ || !hops_) return;
  try {
    LogHopRounds(tracer_->TakeHopRounds());
  } catch (const std::exception&) {
    // Out of memory at worst: what was gathered is written all the same.
  }
  hops_->WriteAll();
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
    LogHopRounds(tracer_->TakeHopRounds());
    // Once a second is plenty for minutes, and cheap: one reading of the local clock.
    if (hops_) hops_->WritePassed(LocalSecondsOf(LocalNow()));
    const std::optional<RouteRequest> due = schedule_->Tick(nowNs, outages);
    if (due) {
      tracer_->Start({*due, board.LocationLabel[due->location], board.ServerHost[due->location]});
    }
  } catch (const std::exception&) {
    // Out of memory at worst: the next tick tries again, and the measuring goes on.
  }
}

void PathWatch::LogHopRounds(const std::vector<trace::HopRound>& rounds) noexcept {
  if (!hops_) return;
  for (const trace::HopRound& round : rounds) hops_->Add(round);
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
