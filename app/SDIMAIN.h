#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/GetMyDocumentsPath.h"
#include "measure/LocationTable.h"
#include "measure/MeasurementBoard.h"
#include "measure/PathTracer.h"
#include "measure/PathWatchSchedule.h"
#include "measure/PingThread.h"
#include "platform/RegionalSettings.h"
#include "report/DocumentsPath.h"
#include "report/MetricsExport.h"
#include "report/PathLog.h"
#include "toolkit/Application.h"
#include "toolkit/Button.h"
#include "toolkit/Form.h"
#include "toolkit/Memo.h"
#include "toolkit/Timer.h"

namespace vq {

// What the main window measures and where it writes. The defaults are the program's own; a
// test points them at loopback servers and a folder of its own.
struct AppEnvironment {
  LocationTable locations = BuiltInLocationTable();
  DocumentsPathFn documentsPath = GetMyDocumentsPath;
  std::function<RegionalSettings()> regionalSettings = RegionalSettings::FromUser;
  // The textfile collector folder that every tick publishes the board into; empty for none.
  std::string metricsFolder;
  // Whether the paths to the servers are traced, and vq_paths.jsonl written.
  bool pathWatch = true;
};

// The main window: shows the measurements, starts and stops the workers, writes the log.
// Its handlers carry the whole control flow of the main thread.
class TSDIAppForm final : public TForm {
 public:
  explicit TSDIAppForm(TApplication& application, AppEnvironment environment = {});
  ~TSDIAppForm() override;

  void FormShow(TObject& Sender);
  void Button1Click(TObject& Sender);
  void FormClose(TObject& Sender, TCloseAction& Action);
  void Timer1Timer(TObject& Sender);

  // Releases the workers whose threads have ended; true when no worker is left.
  bool ReleaseEndedWorkers();

  TMemo Memo1;
  TButton Button1;
  TTimer Timer1;

 private:
  void StartMeasuring();
  void StopMeasuring();
  // Creates, configures and launches a worker for every location whose slot is empty.
  void LaunchWorkers();
  // Publishes the board when an export folder was given; never fails the caller.
  void ExportMetrics(bool measuring);
  // Logs the traces that ended and starts the one due, when the path watch is on; `quorum`
  // tells whether this tick counted a simultaneous drop. Never fails the caller.
  void WatchPaths(bool quorum) noexcept;
  // The path watch's thread and schedule start with the measuring and stop with it.
  void StartPathWatch();
  void StopPathWatch();
  void LogFinishedTraces(const std::vector<FinishedTrace>& traces) noexcept;

  AppEnvironment environment_;
  RegionalSettings regional_;
  // Declared before the workers so that it outlives them: each one writes its row until it
  // has ended.
  MeasurementBoard board_;
  LocationArray<std::unique_ptr<TPing>> Workers;
  std::unique_ptr<MetricsExport> metrics_;
  std::unique_ptr<TPathTracer> tracer_;
  std::unique_ptr<PathWatchSchedule> pathSchedule_;
  std::unique_ptr<PathLog> pathLog_;
  std::int64_t startTimeMs_;
};

}  // namespace vq
