#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "trace/log/TraceColumns.h"
#include "trace/paths/PathHistory.h"
#include "trace/paths/PathLog.h"
#include "trace/paths/RouteChanges.h"
#include "trace/time/Timeline.h"

namespace vq::trace {

// The path log of a log that is still being written, read on as it grows: its traces, judged,
// and the route changes among them. A path log that is not there (yet) is an empty one.
class PathLogFollower {
 public:
  explicit PathLogFollower(std::string path) : path_(std::move(path)) {}

  // Reads what was appended since the last call (all of it again when the file was created
  // anew); true when the traces changed. Throws LogReadError when it is there but unreadable.
  bool ReadOn();
  // Traces read on, as ReadOn takes them from the file: judged and searched for route
  // changes from where the history stopped, or from its start when they reach back before it.
  void Add(PackedTraces traces);
  // The latency around each route change, from the log's rows up to `knownUpTo`. Cheap to
  // call on every read: a change is worked out again only while its windows reach past the
  // rows known.
  void UpdateLatency(const TraceColumns& columns, const std::vector<TimedBlock>& timeline,
                     const SeriesLabels& labels, LocalSeconds knownUpTo);

  const std::string& Path() const { return path_; }
  const PathHistory& History() const { return history_; }
  const std::vector<RouteChange>& RouteChanges() const { return changes_; }
  std::uint64_t SkippedLines() const { return reader_.SkippedLines(); }

 private:
  std::string path_;
  PathLogReader reader_;
  PathHistory history_;
  RouteChangeFinder finder_;
  std::vector<RouteChange> changes_;
  // Changes from this index on still need their latency worked out.
  std::size_t latencyFrom_ = 0;
};

}  // namespace vq::trace
