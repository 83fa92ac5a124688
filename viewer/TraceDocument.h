#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "trace/log/DateText.h"
#include "trace/analysis/Incidents.h"
#include "trace/draw/Lanes.h"
#include "trace/log/LogReader.h"
#include "trace/paths/PathLogFollower.h"
#include "trace/draw/RowPyramid.h"
#include "trace/analysis/Summary.h"
#include "trace/time/Timeline.h"

namespace vq::viewer {

// A log as the window shows it: the columns read so far, placed on the clock, and its
// incidents. The file is opened only while it is read, so the measuring program's appends
// never fail; each ReadOn takes what was written since.
class TraceDocument {
 public:
  // `pathsFile`: the path log, when not the one beside the log.
  TraceDocument(std::string path, std::optional<trace::DateOrder> preferred,
                std::optional<std::string> pathsFile = std::nullopt);

  // Reads on from where the last read stopped (from the start when the file was recreated
  // shorter) and places the rows on the clock; true when rows came in. Reads on the path log
  // beside it too. Throws trace::LogReadError.
  bool ReadOn();
  // The traces of the path log beside the log and its route changes; counts the reads that
  // changed them.
  const trace::PathLogFollower& Paths() const { return paths_; }
  std::uint64_t PathsGeneration() const { return pathsGeneration_; }
  // Works out the incidents of the rows read so far. Apart from reading: on a big file it
  // takes seconds, and the chart can be shown before. It only reads the columns, so it may run
  // on another thread while nothing reads on.
  std::vector<trace::Incident> FoundIncidents() const;
  void SetIncidents(std::vector<trace::Incident> incidents) { incidents_ = std::move(incidents); }
  void FindIncidents() { SetIncidents(FoundIncidents()); }

  // The view in `columns` pixel columns, folded from the pyramid of the rows.
  trace::Decimated Decimate(trace::TimeRange view, int columns) const;
  // The lanes' figures of the view, from the pyramid and a few samples per column.
  trace::LaneFigures FigureLanes(trace::TimeRange view, int columns) const;

  const std::string& Path() const { return path_; }
  const trace::TraceColumns& Columns() const { return reader_->Columns(); }
  const std::vector<trace::TimedBlock>& Timeline() const { return timeline_; }
  const std::vector<trace::Incident>& Incidents() const { return incidents_; }
  // From the first row to the second after the last; empty when there is no row.
  trace::TimeRange Extent() const { return extent_; }
  // The series' names as the latest header gives them.
  const trace::SeriesLabels& Labels() const;

 private:
  std::string path_;
  std::optional<trace::DateOrder> preferred_;
  std::unique_ptr<trace::LogReader> reader_;
  trace::RowPyramid pyramid_;
  std::vector<trace::TimedBlock> timeline_;
  std::vector<trace::Incident> incidents_;
  trace::TimeRange extent_{0, 0};
  trace::PathLogFollower paths_;
  std::uint64_t pathsGeneration_ = 0;
};

}  // namespace vq::viewer
