#include "report/ReportTick.h"

#include <array>

#include "report/AnalyticsLog.h"
#include "report/StatusReport.h"

namespace vq {
namespace {

using CountedFlags = std::array<bool, MaxLocationIndex + 1>;

CountedFlags ReadDropFlags(const MeasurementBoard& board) {
  CountedFlags counted{};
  for (LocationIndex k = 1; k <= LocationCount; ++k) counted[k] = board.DropFlag[k].load();
  return counted;
}

}  // namespace

std::string RunReportTick(MeasurementBoard& board, const DocumentsPathFn& documents,
                          const RegionalSettings& regional) {
  const CountedFlags counted = ReadDropFlags(board);
  int flagged = 0;
  for (const bool isSet : counted) flagged += isSet ? 1 : 0;
  if (flagged >= SimultaneousDropQuorum) ++board.SimultaneousDrops;
  // Before the report and the row, so that a tick whose row fails still counts for the metrics,
  // which are published all the same.
  RecordRecentTick(board);

  std::string report = BuildStatusReport(board, documents);
  AppendLogRow(board, documents, regional);

  // Only what was counted: a drop flagged while the report and the row were made belongs to
  // the next tick. A failure above leaves every flag set, so the next tick counts it again.
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    if (counted[k]) board.DropFlag[k].store(false);
  }
  return report;
}

}  // namespace vq
