/*
 * Runs one measuring session. It owns the board the probe workers write, the optional path watch
 * and metrics export, the outage tracker and the alert detector. StartUp prepares the board and
 * the log header, and Start launches the workers and the path watch. Tick is called once a second
 * to report, log, track outages, detect events and export. Stop or Close ask every worker to stop;
 * the workers are released by Stop or, later, through ReleaseEndedWorkers.
 */
#include "session/MeasuringSession.h"

#include <exception>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "live/AnalyticsLog.h"
#include "live/RecentQuality.h"
#include "live/ReportTick.h"
#include "measure/RouteFields.h"
#include "platform/Clock.h"

namespace vq {
namespace {

constexpr int StopPausePerWorkerMs = 150;
constexpr int ClosePauseMs = 1000;

std::unique_ptr<TPing> CreateWorker() {
  try {
    return std::make_unique<TPing>();
  } catch (const std::system_error& error) {
    // A failed thread creation is rethrown as runtime_error carrying the system error text, which
    // is what Start's callers see.
    throw std::runtime_error("Thread creation error: " + error.code().message());
  }
}

LocationArray<Counter> DropCounts(const MeasurementBoard& board) {
  LocationArray<Counter> drops{};
  for (LocationIndex k = 1; k <= LocationCount; ++k) drops[k] = board.DropCount[k].load();
  return drops;
}

}  // namespace

MeasuringSession::MeasuringSession(SessionEnvironment environment)
    : environment_(std::move(environment)),
      regional_(environment_.regionalSettings()),
      startTimeMs_(RealtimeNowNs() / 1'000'000) {
  // The metrics export and the path watch exist only when configured, and every later use checks
  // for null.
  if (!environment_.metricsFolder.empty()) {
    metrics_ = std::make_unique<MetricsExport>(environment_.metricsFolder);
  }
  if (environment_.pathWatch) {
    pathWatch_ = std::make_unique<PathWatch>(environment_.documentsPath);
  }
}

MeasuringSession::~MeasuringSession() {
  for (auto& worker : workers_) {
    // This only asks the workers to stop. They are released afterwards, when workers_ is
    // destroyed, which happens before board_ because board_ is declared earlier.
    if (worker) worker->RequestStop();
  }
}

void MeasuringSession::StartUp() {
  board_.SimultaneousDrops = 0;
  FillLocationTable(board_, environment_.locations);
  ClearCounters(board_);
  // Built after FillLocationTable so the detector gets the filled-in labels.
  alerts_ = std::make_unique<AlertDetector>(board_.LocationLabel);
  WriteLogHeader(board_.LocationLabel, environment_.documentsPath);
}

void MeasuringSession::Start() {
  outages_ = OutageTracker();
  LaunchWorkers();
  if (pathWatch_) pathWatch_->Start(board_);
}

std::vector<AlertEvent> MeasuringSession::Stop() {
  RequestStop();
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    if (!workers_[k]) continue;
    // Each live worker adds a 150 ms pause before its release, so three workers give 450 ms of
    // pauses.
    SleepMs(StopPausePerWorkerMs);
    workers_[k].reset();
  }
  if (pathWatch_) pathWatch_->Stop();
  std::vector<AlertEvent> ended = alerts_ ? alerts_->Stop() : std::vector<AlertEvent>{};
  ExportMetrics(false);
  return ended;
}

void MeasuringSession::Close() {
  RequestStop();
  SleepMs(ClosePauseMs);
  if (pathWatch_) pathWatch_->WriteHops();
  ExportMetrics(false);
}

bool MeasuringSession::ReleaseEndedWorkers() {
  // Starts true while the path watch exists and has not ended, so a lingering tracer keeps the
  // result false.
  bool anyLeft = pathWatch_ && !pathWatch_->ReleaseIfEnded();
  for (auto& worker : workers_) {
    if (worker && worker->Finished()) worker.reset();
    anyLeft = anyLeft || worker != nullptr;
  }
  return !anyLeft;
}

void MeasuringSession::ReadRegionalSettings() {
  regional_ = environment_.regionalSettings();
}

MeasuredSecond MeasuringSession::Tick(std::int64_t nowNs) {
  MeasuredSecond second;
  const CountedDrops counted = CountTickDrops(board_);
  second.quorum = counted.quorum;
  std::exception_ptr failure;
  try {
    second.report = ReportAndLogTick(board_, counted, environment_.documentsPath, regional_);
  } catch (...) {
    // The export and the path watch do not hang on the log: a tick whose row failed still
    // publishes the board and traces.
    failure = std::current_exception();
  }
  // The outage tracker sees the counts even when the report or the row failed above.
  second.outages = outages_.Tick(nowNs, DropCounts(board_), second.quorum);
  if (pathWatch_) pathWatch_->Tick(nowNs, second.outages, board_);
  // Before the export, which publishes what they say.
  second.events = DetectEvents(nowNs);
  ExportMetrics(true);
  if (failure) std::rethrow_exception(failure);
  return second;
}

void MeasuringSession::LaunchWorkers() {
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    // Existing workers are kept, so a Start after a partial thread failure creates only the
    // missing ones.
    if (workers_[k]) continue;
    workers_[k] = CreateWorker();
    workers_[k]->SetBoard(board_);
    workers_[k]->SetServerHost(board_.ServerHost[k]);
    workers_[k]->SetLocationIndex(k);
    workers_[k]->Launch();
  }
}

void MeasuringSession::RequestStop() {
  for (auto& worker : workers_) {
    if (worker) worker->RequestStop();
  }
  if (pathWatch_) pathWatch_->RequestStop();
}

std::vector<AlertEvent> MeasuringSession::DetectEvents(std::int64_t nowNs) {
  std::vector<trace::PathRecord> traces;
  // Traces are taken from the path watch even when no detector exists; in that case they are
  // discarded.
  if (pathWatch_) traces = pathWatch_->TakeLoggedTraces();
  if (!alerts_) return {};
  AlertTick tick;
  tick.nowNs = nowNs;
  const LocalDateTime local = LocalNow();
  // Read right after the local time: the offset is the difference of the two readings.
  const std::int64_t unixNs = RealtimeNowNs();
  tick.time = LocalSecondsOf(local);
  tick.utcOffsetMinutes = trace::UtcOffsetMinutes(tick.time, unixNs);
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    tick.drops[k] = board_.DropCount[k].load();
    tick.probes[k] = board_.PacketCount[k].load();
    tick.mos[k] = SummariseRecentTicks(board_.Recent[k]).mos;
  }
  tick.traces = std::move(traces);
  return alerts_->Tick(tick);
}

void MeasuringSession::ExportMetrics(bool measuring) {
  if (!metrics_) return;
  // `measuring` is true only when called from Tick; Stop and Close publish false.
  metrics_->Write(board_, {.measuring = measuring,
                           .startTimeMs = startTimeMs_,
                           .version = environment_.version,
                           .alerts = alerts_ ? alerts_->States() : AlertStates{}});
}

}  // namespace vq
