#include "tracecli/TraceCommand.h"

#include <filesystem>

#include "htmlreport/HtmlReport.h"
#include "trace/Incidents.h"
#include "trace/LogReader.h"
#include "trace/PathLog.h"
#include "trace/SharedLogFile.h"
#include "trace/Summary.h"
#include "trace/SummaryPaths.h"
#include "trace/Timeline.h"
#include "tracecli/OutputNames.h"
#include "tracecli/TraceOptions.h"

#ifndef VQ_VERSION
#define VQ_VERSION "0"
#endif

namespace vq::tracecli {
namespace {

// The path log: the one named, which must be there, or the one beside the log, which may
// not (path watch switched off, or a log from before it).
struct PathLogRead {
  std::string path;
  std::optional<trace::PathLogReader> reader;
  std::string error;  // why a log that should be read could not be
};

PathLogRead ReadPathLog(const TraceOptions& options, const std::string& logPath, bool required) {
  PathLogRead read{options.pathsFile ? *options.pathsFile : trace::PathLogBeside(logPath), {}, {}};
  std::error_code missing;
  if (!options.pathsFile && !required && !std::filesystem::exists(read.path, missing)) return read;
  read.reader.emplace();
  try {
    trace::ReadPathLogFile(read.path, *read.reader);
  } catch (const trace::LogReadError& error) {
    read.reader.reset();
    read.error = error.what();
  }
  return read;
}

}  // namespace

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
  if (options.paths && options.format == OutputFormat::Json) {
    err << "velquor-trace: --paths prints text; the JSON summary carries each incident's path\n";
    return 2;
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
    // The routes stand without the log; it only adds the latency around route changes.
    if (!options.paths) {
      err << "velquor-trace: cannot read " << path << ": " << error.what() << "\n";
      return 2;
    }
  }
  const PathLogRead paths = ReadPathLog(options, path, options.paths);
  if (!paths.reader && !paths.error.empty()) {
    err << "velquor-trace: cannot read " << paths.path << ": " << paths.error << "\n";
    return 2;
  }
  const trace::PathHistory history(paths.reader ? paths.reader->Traces()
                                                : std::vector<trace::PathTrace>{});

  const trace::TraceColumns& columns = reader.Columns();
  const std::vector<trace::TimedBlock> timeline = trace::PlaceOnClock(columns);
  trace::TimeRange range;
  if (options.from) range.from = *options.from;
  if (options.to) range.to = *options.to;
  if (options.report) {
    const std::vector<trace::Incident> incidents = trace::FindIncidents(columns, timeline);
    const std::string html = htmlreport::ReportOfLog(columns, timeline, incidents, range, path,
                                                     nullptr, paths.reader ? &history : nullptr);
    if (const auto error = htmlreport::WriteReportFile(*options.report, html)) {
      err << "velquor-trace: cannot write " << *options.report << ": " << *error << "\n";
      return 2;
    }
    out << "Report written to " << *options.report << "\n";
    return 0;
  }
  // The text and the JSON list the incidents as they are found again, never all of them
  // at once: a log of back-to-back spikes has tens of millions.
  const trace::TraceSummary summary = trace::SummarizeFile(columns, timeline, range);
  std::optional<trace::SummaryPaths> found;
  if (paths.reader) {
    found = trace::PathsOfSummary(summary, history, columns, timeline, range);
    found->file = paths.path;
    found->traces = paths.reader->Traces().size();
    found->skippedLines = paths.reader->SkippedLines();
  }
  if (options.paths) {
    PathsReportInput input{&history, &found->routeChanges, paths.path, paths.reader->SkippedLines(),
                           range,    options.location};
    out << PathsAsText(input);
    return 0;
  }
  const trace::SummaryPaths* where = found ? &*found : nullptr;
  // With no window yet, showing the summary is what a bare run does too.
  if (options.format == OutputFormat::Json) {
    trace::WriteSummaryJson(out, summary, trace::SummarizeByHour(columns, timeline, range), path,
                            where);
  } else if (options.byHour) {
    trace::WriteHourTable(out, summary, trace::SummarizeByHour(columns, timeline, range), path,
                          *options.byHour);
  } else {
    trace::WriteSummaryText(out, summary, path, {.allIncidents = options.allIncidents}, where);
  }
  return 0;
}

}  // namespace vq::tracecli
