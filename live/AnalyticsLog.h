#pragma once

#include <string>

#include "measure/MeasurementBoard.h"
#include "platform/AppendFile.h"
#include "platform/Clock.h"
#include "platform/RegionalSettings.h"
#include "live/DocumentsPath.h"
#include "trace/log/LogNames.h"

namespace vq {

using trace::AnalyticsLogFileName;

// The documents folder followed by the log's file name, looked up afresh.
std::string AnalyticsLogPath(const DocumentsPathFn& documents);

// Opens the log for appending, creating it when it is missing. Throws EInOutError.
AppendFile OpenLogForAppend(const std::string& path);

// ";;" then every label twice, separated by ";", without the line end.
std::string LogHeaderText(const LocationArray<std::string>& labels);
// Date; time; LastLatency[1..7]; DropCount[1..7], without the line end.
std::string LogRowText(const std::string& date, const std::string& time,
                       const MeasurementBoard& board);

// Appends the header line (CR LF ended). Throws EInOutError or the documents lookup's error.
void WriteLogHeader(const LocationArray<std::string>& labels, const DocumentsPathFn& documents);
// Appends one data row stamped with the local time now.
void AppendLogRow(const MeasurementBoard& board, const DocumentsPathFn& documents,
                  const RegionalSettings& regional);

}  // namespace vq
