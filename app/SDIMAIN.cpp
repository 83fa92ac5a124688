#include "app/SDIMAIN.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "app/CommandLine.h"
#include "platform/Clock.h"
#include "report/AnalyticsLog.h"
#include "report/ReportTick.h"

namespace vq {

namespace {

constexpr const char* ApplicationCaption = "Velquor Location Optimizer";
constexpr const char* StopCaption = "Stop";
constexpr const char* StoppingCaption = "Stopping";
constexpr const char* StartCaption = "Start";
constexpr int TickIntervalMs = 1000;
constexpr int StopPausePerWorkerMs = 150;
constexpr int ClosePauseMs = 1000;
constexpr int StatusReportLineCount = 26;

std::unique_ptr<TPing> CreateWorker() {
  try {
    return std::make_unique<TPing>();
  } catch (const std::system_error& error) {
    throw std::runtime_error("Thread creation error: " + error.code().message());
  }
}

}  // namespace

TSDIAppForm::TSDIAppForm(TApplication& application, AppEnvironment environment)
    : TForm(application),
      Memo1(*this, "Memo1"),
      Button1(*this, "Button1"),
      Timer1(*this),
      environment_(std::move(environment)),
      regional_(environment_.regionalSettings()),
      startTimeMs_(RealtimeNowNs() / 1'000'000) {
  if (!environment_.metricsFolder.empty()) {
    metrics_ = std::make_unique<MetricsExport>(environment_.metricsFolder);
  }
  SetCaption(ApplicationCaption);
  SetClientSize(671, 411);
  SetBorderIcons({.minimize = true, .maximize = false});
  SetFontHeight(13);
  SetIcon(":/vq/VelquorIcon.png");

  Memo1.SetBounds(0, 0, 673, 377);
  Memo1.SetAnchors({.left = true, .top = true, .right = true, .bottom = true});
  Memo1.SetWordWrap(true);
  // The whole report, log path included, shows at the designed size; a larger screen font
  // or a smaller window brings a scroll bar rather than hiding the last lines.
  Memo1.SetScrollBars(true);
  Memo1.FitFontToLines(StatusReportLineCount);

  Button1.SetBounds(548, 383, 115, 25);
  Button1.SetAnchors({.left = false, .top = false, .right = true, .bottom = true});
  Button1.SetCaption(StopCaption);
  Button1.SetLeftToRight();

  Timer1.SetInterval(TickIntervalMs);

  OnShow = [this](TObject& sender) { FormShow(sender); };
  OnClose = [this](TObject& sender, TCloseAction& action) { FormClose(sender, action); };
  OnLocaleChange = [this](TObject&) { regional_ = environment_.regionalSettings(); };
  Button1.OnClick = [this](TObject& sender) { Button1Click(sender); };
  Timer1.OnTimer = [this](TObject& sender) { Timer1Timer(sender); };
}

TSDIAppForm::~TSDIAppForm() {
  // Ask them all first, so that the releases that follow wait for one probe at most.
  for (auto& worker : Workers) {
    if (worker) worker->RequestStop();
  }
}

void TSDIAppForm::FormShow(TObject&) {
  board_.SimultaneousDrops = 0;
  FillLocationTable(board_, environment_.locations);
  ClearCounters(board_);
  WriteLogHeader(board_.LocationLabel, environment_.documentsPath);
  Timer1.SetEnabled(true);
  LaunchWorkers();
  StartPathWatch();
}

void TSDIAppForm::Button1Click(TObject&) {
  const std::string caption = Button1.Caption();
  if (caption == StopCaption) {
    StopMeasuring();
  } else if (caption != StoppingCaption) {
    // A press that arrives while the Stop sequence draws its caption must start nothing.
    StartMeasuring();
  }
}

void TSDIAppForm::FormClose(TObject&, TCloseAction&) {
  Timer1.SetEnabled(false);
  Hide();
  for (auto& worker : Workers) {
    if (worker) worker->RequestStop();
  }
  if (tracer_) tracer_->RequestStop();
  SleepMs(ClosePauseMs);
  ExportMetrics(false);
}

void TSDIAppForm::Timer1Timer(TObject&) {
  std::string report;
  const std::int32_t simultaneousBefore = board_.SimultaneousDrops;
  try {
    report = RunReportTick(board_, environment_.documentsPath, regional_);
  } catch (...) {
    // The export and the path watch do not hang on the log: a tick whose row failed still
    // publishes the board and traces.
    ExportMetrics(true);
    WatchPaths(board_.SimultaneousDrops != simultaneousBefore);
    throw;
  }
  ExportMetrics(true);
  WatchPaths(board_.SimultaneousDrops != simultaneousBefore);
  Memo1.SetText(report);
}

bool TSDIAppForm::ReleaseEndedWorkers() {
  if (tracer_ && tracer_->Finished()) tracer_.reset();
  bool anyLeft = tracer_ != nullptr;
  for (auto& worker : Workers) {
    if (worker && worker->Finished()) worker.reset();
    anyLeft = anyLeft || worker != nullptr;
  }
  return !anyLeft;
}

void TSDIAppForm::StartMeasuring() {
  Timer1.SetEnabled(true);
  LaunchWorkers();
  StartPathWatch();
  Button1.SetCaption(StopCaption);
}

void TSDIAppForm::StopMeasuring() {
  Timer1.SetEnabled(false);
  Button1.SetCaption(StoppingCaption);
  // Draws the new caption: the releases below block the main thread for a second or more.
  Application().ProcessMessages();
  // Every worker hears the request before any is waited for, so they all finish the probe
  // they are in side by side: the whole sequence takes one probe slot and the pauses, not a
  // slot for every silent server.
  for (auto& worker : Workers) {
    if (worker) worker->RequestStop();
  }
  if (tracer_) tracer_->RequestStop();
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    if (!Workers[k]) continue;
    SleepMs(StopPausePerWorkerMs);
    Workers[k].reset();
  }
  StopPathWatch();
  ExportMetrics(false);
  Button1.SetCaption(StartCaption);
}

void TSDIAppForm::LaunchWorkers() {
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    if (Workers[k]) continue;
    Workers[k] = CreateWorker();
    Workers[k]->SetBoard(board_);
    Workers[k]->SetServerHost(board_.ServerHost[k]);
    Workers[k]->SetLocationIndex(k);
    Workers[k]->Launch();
  }
}

void TSDIAppForm::StartPathWatch() {
  if (!environment_.pathWatch || tracer_) return;
  try {
    tracer_ = std::make_unique<TPathTracer>();
    tracer_->Launch();
  } catch (const std::system_error&) {
    // Without a thread for it the path watch is off; the measuring is what counts.
    tracer_.reset();
    return;
  }
  pathSchedule_ = std::make_unique<PathWatchSchedule>(MonotonicNowNs());
  if (!pathLog_) pathLog_ = std::make_unique<PathLog>(environment_.documentsPath);
}

void TSDIAppForm::StopPathWatch() {
  if (!tracer_) return;
  // A trace cut short by the stop still holds what it found.
  LogFinishedTraces(tracer_->StopAndTakeFinished());
  tracer_.reset();
}

void TSDIAppForm::LogFinishedTraces(const std::vector<FinishedTrace>& traces) noexcept {
  if (!pathSchedule_ || !pathLog_) return;
  try {
    for (const FinishedTrace& finished : traces) {
      pathSchedule_->TraceEnded(finished.endedMonoNs);
      if (finished.trace) pathLog_->Append(*finished.trace);
    }
  } catch (const std::exception&) {
    // Out of memory at worst: the traces are lost, the measuring goes on.
  }
}

void TSDIAppForm::WatchPaths(bool quorum) noexcept {
  if (!tracer_ || !pathSchedule_ || !pathLog_) return;
  try {
    LogFinishedTraces(tracer_->TakeFinished());
    LocationArray<Counter> drops{};
    for (LocationIndex k = 1; k <= LocationCount; ++k) drops[k] = board_.DropCount[k].load();
    const std::optional<TraceRequest> due = pathSchedule_->Tick(MonotonicNowNs(), drops, quorum);
    if (due) {
      tracer_->Start({*due, board_.LocationLabel[due->location], board_.ServerHost[due->location]});
    }
  } catch (const std::exception&) {
    // Out of memory at worst: the next tick tries again, and the measuring goes on.
  }
}

void TSDIAppForm::ExportMetrics(bool measuring) {
  if (!metrics_) return;
  metrics_->Write(board_, {.measuring = measuring,
                           .startTimeMs = startTimeMs_,
                           .version = std::string(ProgramVersion())});
}

}  // namespace vq
