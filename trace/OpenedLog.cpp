/*
 * Keeps one log's reader, its optional row pyramid, its timeline and its extent in step with the
 * file. ReadOn starts a fresh reader when the file has become shorter than what was already read.
 * It then reads what follows and rebuilds the timeline and extent only when rows changed.
 */
#include "trace/OpenedLog.h"

#include <filesystem>

#include "trace/log/SharedLogFile.h"

namespace vq::trace {

OpenedLog::OpenedLog(std::string path, std::optional<DateOrder> preferred, Drawn drawn)
    : path_(std::move(path)),
      preferred_(preferred),
      reader_(std::make_unique<LogReader>(preferred)) {
  if (drawn == Drawn::Yes) pyramid_.emplace();
}

bool OpenedLog::ReadOn() {
  std::error_code error;
  const auto size = std::filesystem::file_size(path_, error);
  // A size below the offset already read means the file was recreated; a failed size query is not
  // taken as that.
  const bool recreated = !error && size < reader_->Offset();
  if (recreated) {
    reader_ = std::make_unique<LogReader>(preferred_);
    if (pyramid_) pyramid_->Clear();
  }
  const RowIndex before = reader_->Columns().RowCount();
  ReadLogFile(path_, *reader_);
  // After a recreation the row count could equal the old one by chance, so it counts as new rows
  // either way.
  const bool rowsCame = recreated || reader_->Columns().RowCount() != before;
  if (rowsCame) {
    if (pyramid_) pyramid_->Update(reader_->Columns());
    timeline_ = PlaceOnClock(reader_->Columns());
    extent_ = ::vq::trace::Extent(timeline_);
  }
  return rowsCame;
}

const SeriesLabels& OpenedLog::Labels() const {
  const TraceColumns& columns = reader_->Columns();
  // With no run or no header read yet, the built-in labels stand in.
  if (columns.Runs().empty() || columns.Labels().empty()) return BuiltInSeriesLabels();
  return columns.Labels()[columns.Runs().back().labels];
}

}  // namespace vq::trace
