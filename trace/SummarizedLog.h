#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "trace/analysis/Summary.h"
#include "trace/log/DateText.h"
#include "trace/log/PieceByPieceRead.h"
#include "trace/time/TimeRanges.h"

namespace vq::trace {

// How the file is read for SummarizeLogFile.
struct LogPieces {
  std::uint64_t bytes = ReadPieceBytes;
  // Where given, the most bytes the rows read took at once (TraceColumns::MemoryBytes).
  std::size_t* mostHeldBytes = nullptr;
};

// SummarizeFile's summary of a log file, made as the file is read, a few megabytes at a time:
// each row's latencies are counted into the figures and searched for incidents, then let go,
// so the memory stays bounded however long the file. Only the blocks, runs, drops and dates
// are kept whole. Where the incidents are too many to keep, findAgain reads the file again.
// Nothing where what was counted cannot stand: the clock went back somewhere (however little),
// or day and month of a date came out read otherwise at the end than while counting; then
// the file is to be summarized whole. Throws LogReadError.
std::optional<TraceSummary> SummarizeLogFile(const std::string& path,
                                             std::optional<DateOrder> preferred,
                                             TimeRange range = {}, std::size_t keep = KeptIncidents,
                                             std::size_t listed = WorstIncidentsListed,
                                             std::vector<HourSummary>* byHour = nullptr,
                                             const LogPieces& pieces = {});

}  // namespace vq::trace
