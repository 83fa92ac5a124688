#pragma once

#include <string>

#include "measure/MeasurementBoard.h"
#include "platform/RegionalSettings.h"
#include "live/DocumentsPath.h"

namespace vq {

inline constexpr int SimultaneousDropQuorum = 5;

// The drop flags one tick counted, and whether they made a simultaneous drop.
struct CountedDrops {
  LocationArray<bool> flags{};
  bool quorum = false;
};

// The board work of one tick comes in two halves. The first cannot fail: count the set drop
// flags and add one simultaneous drop when at least SimultaneousDropQuorum are set; note every
// row in the board's recent ticks.
CountedDrops CountTickDrops(MeasurementBoard& board);
// The second: build the status report; append the log row; clear the flags that were counted
// (a flag set meanwhile waits for the next tick). Returns the report for the window. A failure
// ends the tick where it happens and leaves the flags set.
std::string ReportAndLogTick(MeasurementBoard& board, const CountedDrops& counted,
                             const DocumentsPathFn& documents, const RegionalSettings& regional);

// Both halves, in order.
std::string RunReportTick(MeasurementBoard& board, const DocumentsPathFn& documents,
                          const RegionalSettings& regional);

}  // namespace vq
