#include "viewer/TraceDocument.h"

#include <filesystem>

#include "trace/draw/Decimation.h"
#include "trace/log/SharedLogFile.h"

namespace vq::viewer {

TraceDocument::TraceDocument(std::string path, std::optional<trace::DateOrder> preferred,
                             std::optional<std::string> pathsFile)
    : path_(std::move(path)),
      preferred_(preferred),
      reader_(std::make_unique<trace::LogReader>(preferred)),
      paths_(pathsFile ? *pathsFile : trace::PathLogBeside(path_)) {}

bool TraceDocument::ReadOn() {
  std::error_code error;
  const auto size = std::filesystem::file_size(path_, error);
  const bool recreated = !error && size < reader_->Offset();
  if (recreated) {
    reader_ = std::make_unique<trace::LogReader>(preferred_);
    pyramid_.Clear();
  }
  const trace::RowIndex before = reader_->Columns().RowCount();
  trace::ReadLogFile(path_, *reader_);
  const bool rowsCame = recreated || reader_->Columns().RowCount() != before;
  if (rowsCame) {
    pyramid_.Update(reader_->Columns());
    timeline_ = trace::PlaceOnClock(reader_->Columns());
    extent_ = trace::Extent(timeline_);
  }
  // The path log is an addition: one that cannot be read leaves the chart as it is.
  bool tracesCame = false;
  try {
    tracesCame = paths_.ReadOn();
  } catch (const trace::LogReadError&) {
  }
  if (tracesCame || rowsCame) {
    paths_.UpdateLatency(reader_->Columns(), timeline_, Labels(), extent_.to);
  }
  if (tracesCame) ++pathsGeneration_;
  return rowsCame;
}

trace::Decimated TraceDocument::Decimate(trace::TimeRange view, int columns) const {
  return trace::Decimate(reader_->Columns(), timeline_, view, columns, &pyramid_);
}

trace::LaneFigures TraceDocument::FigureLanes(trace::TimeRange view, int columns) const {
  // Enough for a steady median; a view of a year still redraws in well under the goal.
  constexpr trace::RowIndex SamplesPerColumn = 48;
  return trace::FigureLanes(reader_->Columns(), timeline_, view, columns, &pyramid_,
                            SamplesPerColumn);
}

std::vector<trace::Incident> TraceDocument::FoundIncidents() const {
  return trace::FindIncidents(reader_->Columns(), timeline_);
}

const trace::SeriesLabels& TraceDocument::Labels() const {
  const trace::TraceColumns& columns = reader_->Columns();
  if (columns.Runs().empty() || columns.Labels().empty()) return trace::BuiltInSeriesLabels();
  return columns.Labels()[columns.Runs().back().labels];
}

}  // namespace vq::viewer
