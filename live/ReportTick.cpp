#include "live/ReportTick.h"

#include "live/AnalyticsLog.h"
#include "live/StatusReport.h"

namespace vq {

CountedDrops CountTickDrops(MeasurementBoard& board) {
  CountedDrops counted;
  int flagged = 0;
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    counted.flags[k] = board.DropFlag[k].load();
    flagged += counted.flags[k] ? 1 : 0;
  }
  counted.quorum = flagged >= SimultaneousDropQuorum;
  if (counted.quorum) ++board.SimultaneousDrops;
  // Before the report and the row, so that a tick whose row fails still counts for the metrics,
  // which are published all the same.
  RecordRecentTick(board);
  return counted;
}

std::string ReportAndLogTick(MeasurementBoard& board, const CountedDrops& counted,
                             const DocumentsPathFn& documents, const RegionalSettings& regional) {
  std::string report = BuildStatusReport(board, documents);
  AppendLogRow(board, documents, regional);

  // Only what was counted: a drop flagged while the report and the row were made belongs to
  // the next tick. A failure above leaves every flag set, so the next tick counts it again.
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    if (counted.flags[k]) board.DropFlag[k].store(false);
  }
  return report;
}

std::string RunReportTick(MeasurementBoard& board, const DocumentsPathFn& documents,
                          const RegionalSettings& regional) {
  return ReportAndLogTick(board, CountTickDrops(board), documents, regional);
}

}  // namespace vq
