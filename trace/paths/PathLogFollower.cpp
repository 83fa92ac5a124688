#include "trace/paths/PathLogFollower.h"

#include <filesystem>

#include "trace/log/SharedLogFile.h"

namespace vq::trace {

bool PathLogFollower::ReadOn() {
  std::error_code missing;
  const auto size = std::filesystem::file_size(path_, missing);
  const bool restart = missing || size < reader_.Offset();
  if (restart) {
    // Gone (path watch may be off), never written, or created anew.
    const bool hadTraces = !history_.Traces().empty();
    reader_ = PathLogReader();
    history_ = PathHistory();
    finder_ = RouteChangeFinder();
    changes_.clear();
    latencyFrom_ = 0;
    if (missing) return hadTraces;
  }
  ReadPathLogFile(path_, reader_);
  PackedTraces fresh = reader_.TakeTraces();
  if (fresh.empty()) return restart;
  Add(std::move(fresh));
  return true;
}

void PathLogFollower::Add(PackedTraces traces) {
  const std::size_t from = history_.Append(std::move(traces));
  if (from == 0) {
    // Sorted anew: the changes are found again from the first trace.
    finder_ = RouteChangeFinder();
    changes_.clear();
    latencyFrom_ = 0;
  }
  const PackedTraces& all = history_.Traces();
  for (std::size_t i = from; i < all.size(); ++i) {
    if (all.Reached(i)) finder_.Add(all[i], changes_);
  }
}

void PathLogFollower::UpdateLatency(const TraceColumns& columns,
                                    const std::vector<TimedBlock>& timeline,
                                    const SeriesLabels& labels, LocalSeconds knownUpTo) {
  // A change whose window after it reaches past the rows known so far is done again later.
  std::size_t open = latencyFrom_;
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
