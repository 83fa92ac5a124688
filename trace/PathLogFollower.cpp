/*
 * Follows the path log file. ReadOn restarts from the beginning when the file shrank or vanished,
 * and rebuilds the history and route changes whenever traces arrive. UpdateLatency fills in
 * latency around route changes, settling a change only once rows past its window are known.
 */
#include "trace/PathLogFollower.h"

#include <filesystem>

#include "trace/SharedLogFile.h"

namespace vq::trace {

bool PathLogFollower::ReadOn() {
  std::error_code missing;
  const auto size = std::filesystem::file_size(path_, missing);
  // A vanished or shorter file discards the reader, so reading starts again at offset zero.
  const bool restart = missing || size < reader_.Offset();
  if (restart) reader_ = PathLogReader();
  if (missing) {
    // Gone, or never written: path watch may be off.
    if (history_.Traces().empty()) return false;
    history_ = PathHistory();
    changes_.clear();
    latencyFrom_ = 0;
    return true;
  }
  const std::size_t before = reader_.Traces().size();
  ReadPathLogFile(path_, reader_);
  if (!restart && reader_.Traces().size() == before) return false;
  history_ = PathHistory(reader_.Traces());
  changes_ = FindRouteChanges(history_);
  latencyFrom_ = 0;
  return true;
}

void PathLogFollower::UpdateLatency(const TraceColumns& columns,
                                    const std::vector<TimedBlock>& timeline,
                                    const SeriesLabels& labels, LocalSeconds knownUpTo) {
  // A change whose window after it reaches past the rows known so far is done again later.
  std::size_t open = latencyFrom_;
  // Changes whose window, RouteLatencyWindowSeconds after their end, lies within knownUpTo are
  // settled; every change from latencyFrom_ on is recomputed now, and those not settled are
  // recomputed again next call.
  while (open < changes_.size() && changes_[open].end + RouteLatencyWindowSeconds <= knownUpTo) {
    ++open;
  }
  std::vector<RouteChange> pending(changes_.begin() + static_cast<std::ptrdiff_t>(latencyFrom_),
                                   changes_.end());
  AddLatencyAround(pending, columns, timeline, labels);
  std::copy(pending.begin(), pending.end(),
            changes_.begin() + static_cast<std::ptrdiff_t>(latencyFrom_));
  latencyFrom_ = open;
}

}  // namespace vq::trace
