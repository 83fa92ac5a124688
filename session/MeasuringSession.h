#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <vector>

#include "alerts/AlertDetector.h"
#include "alerts/AlertEvent.h"
#include "live/DocumentsPath.h"
#include "live/MetricsExport.h"
#include "measure/LocationTable.h"
#include "measure/MeasurementBoard.h"
#include "measure/OutageTracker.h"
#include "measure/PingThread.h"
#include "platform/RegionalSettings.h"
#include "session/PathWatch.h"

namespace vq {

// What a session measures and where it writes.
struct SessionEnvironment {
  LocationTable locations = BuiltInLocationTable();
  // Where the log and the path log go; required.
  DocumentsPathFn documentsPath;
  std::function<RegionalSettings()> regionalSettings = RegionalSettings::FromUser;
  // The textfile collector folder that every tick publishes the board into; empty for none.
  std::string metricsFolder;
  // Whether the paths to the servers are traced, and vq_paths.jsonl written.
  bool pathWatch = true;
  // The program's version, as the metrics name it.
  std::string version;
};

// What one second of measuring gave.
struct MeasuredSecond {
  // The status report, byte for byte what the window shows.
  std::string report;
  // This tick counted a simultaneous drop.
  bool quorum = false;
  // The losses and outages that started and ended at this tick, and who dropped.
  OutageTick outages;
  // What the user is to be told of this tick.
  std::vector<AlertEvent> events;
};

// A measuring session: the probe workers, the board they fill, the path watch and the
// metrics export, with the one-second tick that reports, logs and publishes. It knows no
// window: its owner starts and stops it, calls Tick once a second and shows the report.
// Every call comes from one thread, the owner's. The workers share only the board with it
// (MeasurementBoard says who writes what) and the tracer only its mailbox (TRouteTracer).
class MeasuringSession {
 public:
  explicit MeasuringSession(SessionEnvironment environment);
  // Asks every worker to stop first, so that the releases that follow wait for one probe at
  // most.
  ~MeasuringSession();
  MeasuringSession(const MeasuringSession&) = delete;
  MeasuringSession& operator=(const MeasuringSession&) = delete;

  // The start-up: the board cleared and labelled, the log's header written. Throws when the
  // header cannot be written.
  void StartUp();
  // Launches a worker for every location without one, then the path watch; the outages are
  // looked for afresh from the next tick, which only learns the counts. Throws
  // std::runtime_error("Thread creation error: ...") when a worker cannot be created, leaving
  // the workers created so far running and the path watch off.
  void Start();
  // Every worker and the tracer are asked to stop before any is waited for, so that they all
  // finish the probe they are in side by side: the whole stop takes one probe slot and the
  // pauses, not a slot for every silent server. Then the path watch logs what it had, and the
  // metrics say the measuring stopped. Blocks for a second or more. Returns the ends of the
  // events that were going on.
  std::vector<AlertEvent> Stop();
  // The stop for the program's end: asks every worker and the tracer to stop, gives them a
  // second, writes the hop watch's last minutes and says so in the metrics; nothing is waited
  // for.
  void Close();
  // Releases the workers and the tracer whose threads have ended; true when none is left.
  bool ReleaseEndedWorkers();
  // Reads the regional settings again, for the rows to come.
  void ReadRegionalSettings();

  // The second's work, `nowNs` on the monotonic clock: the report and the log row, the metrics,
  // the path watch. A failure of the report or the row is thrown after the metrics and the path
  // watch have had the second all the same.
  MeasuredSecond Tick(std::int64_t nowNs);

  const MeasurementBoard& Board() const { return board_; }

 private:
  void LaunchWorkers();
  void RequestStop();
  // Publishes the board when an export folder was given; never fails the caller.
  void ExportMetrics(bool measuring);
  // The second's events, from what the board and the path watch hold now.
  std::vector<AlertEvent> DetectEvents(std::int64_t nowNs);

  SessionEnvironment environment_;
  RegionalSettings regional_;
  // Declared before the workers so that it outlives them: each one writes its row until it
  // has ended.
  MeasurementBoard board_;
  LocationArray<std::unique_ptr<TPing>> workers_;
  std::unique_ptr<MetricsExport> metrics_;
  std::unique_ptr<PathWatch> pathWatch_;
  OutageTracker outages_;
  std::unique_ptr<AlertDetector> alerts_;
  std::int64_t startTimeMs_;
};

}  // namespace vq
