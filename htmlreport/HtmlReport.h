#pragma once

#include <optional>
#include <string>
#include <vector>

#include "htmlreport/UnlistedIncidents.h"
#include "output/EventJson.h"
#include "trace/analysis/Incidents.h"
#include "trace/analysis/Summary.h"
#include "trace/log/TraceColumns.h"
#include "trace/paths/SummaryPaths.h"
#include "trace/time/Timeline.h"

namespace vq::trace {
class RowPyramid;
}

namespace vq::htmlreport {

// What a report is made of: the log read and analysed, and the range it covers.
struct ReportInput {
  const trace::TraceColumns& columns;
  const std::vector<trace::TimedBlock>& timeline;
  // Of the whole file, at least its local outages (the lanes shade them).
  const std::vector<trace::Incident>& incidents;
  const trace::TraceSummary& summary;            // of the range
  const std::vector<trace::HourSummary>& hours;  // of the range, by clock hour
  trace::TimeRange range;
  std::string fileName;
  const trace::RowPyramid* pyramid = nullptr;
  // Where along the path each incident happened, when there is a path log.
  const trace::SummaryPaths* paths = nullptr;
  // The incidents of the range the summary does not list, when it lists only the worst.
  const UnlistedIncidents* unlisted = nullptr;
  // What the desktop was told, when there is an event log.
  const std::vector<output::EventEntry>* events = nullptr;
};

// Incidents drawn in a chart of their own, the worst first.
inline constexpr std::size_t DetailedIncidents = 20;

// One self-contained HTML5 document: inline CSS and SVG, no script, nothing fetched (its
// content security policy forbids it), readable printed.
std::string HtmlReport(const ReportInput& input);

// The report of a log read and analysed, over the range: what --report and the window's
// File > Save report write. It lists at most ListedIncidents of them, the worst.
std::string ReportOfLog(const trace::TraceColumns& columns,
                        const std::vector<trace::TimedBlock>& timeline,
                        const std::vector<trace::Incident>& incidents, trace::TimeRange range,
                        const std::string& fileName, const trace::RowPyramid* pyramid = nullptr,
                        const trace::PathHistory* paths = nullptr,
                        const std::vector<output::EventEntry>* events = nullptr);
// The same report, its incidents found here a slice at a time and never all held at once.
std::string ReportOfLog(const trace::TraceColumns& columns,
                        const std::vector<trace::TimedBlock>& timeline, trace::TimeRange range,
                        const std::string& fileName, const trace::PathHistory* paths = nullptr,
                        const std::vector<output::EventEntry>* events = nullptr);

// Writes the report to `path`, replacing what was there; the reason when it cannot.
std::optional<std::string> WriteReportFile(const std::string& path, const std::string& html);

// The clock hour with the most local outage seconds; none without any.
const trace::HourSummary* WorstOutageHour(const std::vector<trace::HourSummary>& hours);

}  // namespace vq::htmlreport
