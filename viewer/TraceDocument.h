#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "trace/OpenedLog.h"
#include "trace/analysis/Incidents.h"
#include "trace/analysis/Summary.h"
#include "trace/draw/Decimation.h"
#include "trace/draw/Lanes.h"
#include "trace/log/DateText.h"
#include "trace/paths/PathLogFollower.h"
#include "trace/time/Timeline.h"

namespace vq::viewer {

// A log as the window shows it: the log opened as every front end opens it (see
// trace::OpenedLog), with the path log beside it followed too.
class TraceDocument {
 public:
  // `pathsFile`: the path log, when not the one beside the log.
  TraceDocument(std::string path, std::optional<trace::DateOrder> preferred,
                std::optional<std::string> pathsFile = std::nullopt);

  // Reads on as trace::OpenedLog::ReadOn does; true when rows came in. Reads on the path log
  // beside it too. Throws trace::LogReadError.
  bool ReadOn();
  // The traces of the path log beside the log and its route changes; counts the reads that
  // changed them.
  const trace::PathLogFollower& Paths() const { return paths_; }
  std::uint64_t PathsGeneration() const { return pathsGeneration_; }
  // See trace::OpenedLog.
  std::vector<trace::Incident> FoundIncidents() const { return log_.FoundIncidents(); }
  void SetIncidents(std::vector<trace::Incident> incidents) {
    log_.SetIncidents(std::move(incidents));
  }
  void FindIncidents() { SetIncidents(FoundIncidents()); }

  // The view in `columns` pixel columns, folded from the pyramid of the rows.
  trace::Decimated Decimate(trace::TimeRange view, int columns) const;
  // The lanes' figures of the view, from the pyramid and a few samples per column.
  trace::LaneFigures FigureLanes(trace::TimeRange view, int columns) const;

  const std::string& Path() const { return log_.Path(); }
  const trace::TraceColumns& Columns() const { return log_.Columns(); }
  const std::vector<trace::TimedBlock>& Timeline() const { return log_.Timeline(); }
  const std::vector<trace::Incident>& Incidents() const { return log_.Incidents(); }
  trace::TimeRange Extent() const { return log_.Extent(); }
  const trace::SeriesLabels& Labels() const { return log_.Labels(); }

 private:
  trace::OpenedLog log_;
  trace::PathLogFollower paths_;
  std::uint64_t pathsGeneration_ = 0;
};

}  // namespace vq::viewer
