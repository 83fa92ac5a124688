#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "trace/analysis/Incidents.h"
#include "trace/draw/RowPyramid.h"
#include "trace/log/DateText.h"
#include "trace/log/LogReader.h"
#include "trace/log/TraceColumns.h"
#include "trace/time/TimeRanges.h"
#include "trace/time/Timeline.h"

namespace vq::trace {

// A log as every front end takes it: its columns read so far, placed on the clock, the
// pyramid of its rows where it is drawn, and its incidents once found. The file is opened only
// while it is read, so the measuring program's appends never fail; each ReadOn takes what was
// written since.
class OpenedLog {
 public:
  enum class Drawn { No, Yes };

  // `drawn`: whether its rows are drawn, and so worth the pyramid a view folds them from.
  OpenedLog(std::string path, std::optional<DateOrder> preferred, Drawn drawn = Drawn::No);

  // Reads on from where the last read stopped (from the start when the file was recreated
  // shorter) and places the rows on the clock; true when rows came in. Throws LogReadError.
  bool ReadOn();

  // The incidents of the rows read so far. On a big file that takes seconds, and a chart can
  // be shown before: it only reads the columns, so it may run on another thread while nothing
  // reads on.
  std::vector<Incident> FoundIncidents() const { return FindIncidents(Columns(), timeline_); }
  void SetIncidents(std::vector<Incident> incidents) { incidents_ = std::move(incidents); }
  const std::vector<Incident>& Incidents() const { return incidents_; }

  const std::string& Path() const { return path_; }
  const TraceColumns& Columns() const { return reader_->Columns(); }
  const std::vector<TimedBlock>& Timeline() const { return timeline_; }
  // Null where the rows are not drawn.
  const RowPyramid* Pyramid() const { return pyramid_ ? &*pyramid_ : nullptr; }
  // From the first row to the second after the last; empty when there is no row.
  TimeRange Extent() const { return extent_; }
  // The series' names as the latest header gives them.
  const SeriesLabels& Labels() const;

 private:
  std::string path_;
  std::optional<DateOrder> preferred_;
  std::unique_ptr<LogReader> reader_;
  std::optional<RowPyramid> pyramid_;
  std::vector<TimedBlock> timeline_;
  std::vector<Incident> incidents_;
  TimeRange extent_{0, 0};
};

}  // namespace vq::trace
