#include "tracecli/TraceCommand.h"

#include "trace/Incidents.h"
#include "trace/LogReader.h"
#include "trace/SharedLogFile.h"
#include "trace/Summary.h"
#include "trace/SummaryText.h"
#include "trace/Timeline.h"
#include "tracecli/TraceOptions.h"

#ifndef VQ_VERSION
#define VQ_VERSION "0"
#endif

namespace vq::tracecli {

int RunTrace(const std::vector<std::string>& args, const TraceEnvironment& environment,
             std::ostream& out, std::ostream& err) {
  const ParsedOptions parsed = ParseTraceOptions(args);
  if (!parsed.options) {
    err << "velquor-trace: " << parsed.error << " (see --help)\n";
    return 2;
  }
  const TraceOptions& options = *parsed.options;
  if (options.help) {
    out << TraceUsage;
    if (!environment.moreUsage.empty()) out << '\n' << environment.moreUsage;
    return 0;
  }
  if (options.version) {
    out << "velquor-trace " << VQ_VERSION << "\n";
    return 0;
  }
  if (options.png) {
    err << "velquor-trace: --png draws the chart, which needs the trace window and neither "
           "--summary nor --format\n";
    return 2;
  }

  std::string path;
  try {
    path = options.file ? *options.file : environment.defaultLogPath();
  } catch (const std::exception& error) {
    err << "velquor-trace: cannot read the log: " << error.what() << "\n";
    return 2;
  }
  trace::LogReader reader(environment.dateOrder);
  try {
    trace::ReadLogFile(path, reader);
  } catch (const trace::LogReadError& error) {
    err << "velquor-trace: cannot read " << path << ": " << error.what() << "\n";
    return 2;
  }

  const trace::TraceColumns& columns = reader.Columns();
  const std::vector<trace::TimedBlock> timeline = trace::PlaceOnClock(columns);
  std::vector<trace::Incident> incidents = trace::FindIncidents(columns, timeline);
  trace::TimeRange range;
  if (options.from) range.from = *options.from;
  if (options.to) range.to = *options.to;
  const trace::TraceSummary summary =
      trace::Summarize(columns, timeline, std::move(incidents), range);
  // With no window yet, showing the summary is what a bare run does too.
  if (options.format == OutputFormat::Json) {
    trace::WriteSummaryJson(out, summary, trace::SummarizeByHour(columns, timeline, range), path);
  } else if (options.byHour) {
    trace::WriteHourTable(out, summary, trace::SummarizeByHour(columns, timeline, range), path,
                          *options.byHour);
  } else {
    trace::WriteSummaryText(out, summary, path, {.allIncidents = options.allIncidents});
  }
  return 0;
}

}  // namespace vq::tracecli
