#include "live/AnalyticsLog.h"

#include <cstdint>

#include "platform/AppendFile.h"
#include "live/CounterText.h"

namespace vq {
namespace {

constexpr const char* LineEnd = "\r\n";
constexpr char FieldSeparator = ';';

void AppendField(std::string& line, const std::string& field) {
  line += FieldSeparator;
  line += field;
}

}  // namespace

std::string AnalyticsLogPath(const DocumentsPathFn& documents) {
  return documents() + AnalyticsLogFileName;
}

std::string LogHeaderText(const LocationArray<std::string>& labels) {
  // The two leading empty fields head the date and time columns; the labels head the latency
  // columns and then the drop columns.
  std::string header(1, FieldSeparator);
  for (int pass = 0; pass < 2; ++pass) {
    for (LocationIndex k = 1; k <= LocationCount; ++k) AppendField(header, labels[k]);
  }
  return header;
}

std::string LogRowText(const std::string& date, const std::string& time,
                       const MeasurementBoard& board) {
  std::string row = date;
  AppendField(row, time);
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    AppendField(row, CounterText(board.LastLatency[k].load()));
  }
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    AppendField(row, CounterText(static_cast<std::int64_t>(board.DropCount[k].load())));
  }
  return row;
}

AppendFile OpenLogForAppend(const std::string& path) {
  return AppendFile::Open(path);
}

void WriteLogHeader(const LocationArray<std::string>& labels, const DocumentsPathFn& documents) {
  AppendFile log = OpenLogForAppend(AnalyticsLogPath(documents));
  log.WriteWholeLine(LogHeaderText(labels) + LineEnd);
  log.Close();
}

void AppendLogRow(const MeasurementBoard& board, const DocumentsPathFn& documents,
                  const RegionalSettings& regional) {
  AppendFile log = OpenLogForAppend(AnalyticsLogPath(documents));
  // Two clock readings, date first, as the rows have always been stamped: across midnight a
  // row may pair the old day's date with 00:00:00.
  const std::string date = regional.FormatShortDate(LocalNow());
  const std::string time = regional.FormatTime24(LocalNow());
  log.WriteWholeLine(LogRowText(date, time, board) + LineEnd);
  log.Close();
}

}  // namespace vq
