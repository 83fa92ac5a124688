#include "tracecli/TraceCommand.h"

#include <filesystem>

#include "htmlreport/HtmlReport.h"
#include "output/EventJson.h"
#include "output/EventsText.h"
#include "trace/analysis/Incidents.h"
#include "trace/analysis/Summary.h"
#include "trace/log/LogReader.h"
#include "trace/log/SharedLogFile.h"
#include "trace/paths/PathLog.h"
#include "trace/paths/SummaryPaths.h"
#include "trace/time/Timeline.h"
#include "tracecli/OutputNames.h"
#include "tracecli/TraceOptions.h"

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

TraceResult Failure(std::string message) {
  return {2, std::move(message)};
}

}  // namespace

TraceResult RunTrace(const TraceOptions& options, const TraceEnvironment& environment,
                     std::ostream& out) {
  if (options.mode == TraceMode::Paths && options.format == OutputFormat::Json) {
    return Failure("--paths prints text; the JSON summary carries each incident's path");
  }
  if (options.png) {
    return Failure(
        "--png draws the chart, which needs the trace window and neither --summary nor --format");
  }

  std::string path;
  try {
    path = options.file ? *options.file : environment.defaultLogPath();
  } catch (const std::exception& error) {
    return Failure(std::string("cannot read the log: ") + error.what());
  }
  if (options.mode == TraceMode::Events) {
    const std::string events = output::EventLogBeside(path);
    std::uint64_t skipped = 0;
    std::vector<output::EventEntry> entries;
    try {
      entries = output::ReadEventLog(events, skipped);
    } catch (const trace::LogReadError& error) {
      return Failure("cannot read " + events + ": " + error.what());
    }
    trace::TimeRange range;
    if (options.from) range.from = *options.from;
    if (options.to) range.to = *options.to;
    out << output::EventsAsText(entries, events, skipped, range);
    return {};
  }
  trace::LogReader reader(environment.dateOrder);
  try {
    trace::ReadLogFile(path, reader);
  } catch (const trace::LogReadError& error) {
    // The routes stand without the log; it only adds the latency around route changes.
    if (options.mode != TraceMode::Paths) {
      return Failure("cannot read " + path + ": " + error.what());
    }
  }
  const PathLogRead paths = ReadPathLog(options, path, options.mode == TraceMode::Paths);
  if (!paths.reader && !paths.error.empty()) {
    return Failure("cannot read " + paths.path + ": " + paths.error);
  }
  const trace::PathHistory history(paths.reader ? paths.reader->Traces()
                                                : std::vector<trace::PathTrace>{});

  const trace::TraceColumns& columns = reader.Columns();
  const std::vector<trace::TimedBlock> timeline = trace::PlaceOnClock(columns);
  trace::TimeRange range;
  if (options.from) range.from = *options.from;
  if (options.to) range.to = *options.to;
  if (options.mode == TraceMode::Report) {
    const std::vector<trace::Incident> incidents = trace::FindIncidents(columns, timeline);
    // The event log beside the log marks what the desktop was told, where there is one.
    std::optional<std::vector<output::EventEntry>> events;
    std::error_code missing;
    if (const std::string eventLog = output::EventLogBeside(path);
        std::filesystem::exists(eventLog, missing)) {
      std::uint64_t skipped = 0;
      try {
        events = output::ReadEventLog(eventLog, skipped);
      } catch (const trace::LogReadError&) {
        // The report stands without its marks.
      }
    }
    const std::string html =
        htmlreport::ReportOfLog(columns, timeline, incidents, range, path, nullptr,
                                paths.reader ? &history : nullptr, events ? &*events : nullptr);
    if (const auto error = htmlreport::WriteReportFile(*options.report, html)) {
      return Failure("cannot write " + *options.report + ": " + *error);
    }
    out << "Report written to " << *options.report << "\n";
    return {};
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
  if (options.mode == TraceMode::Paths) {
    PathsReportInput input{&history, &found->routeChanges, paths.path, paths.reader->SkippedLines(),
                           range,    options.location};
    out << PathsAsText(input);
    return {};
  }
  const trace::SummaryPaths* where = found ? &*found : nullptr;
  // Without the window, showing the summary is what a bare run does too.
  if (options.mode == TraceMode::Json) {
    trace::WriteSummaryJson(out, summary, trace::SummarizeByHour(columns, timeline, range), path,
                            where);
  } else if (options.byHour) {
    trace::WriteHourTable(out, summary, trace::SummarizeByHour(columns, timeline, range), path,
                          *options.byHour);
  } else {
    trace::WriteSummaryText(out, summary, path, {.allIncidents = options.allIncidents}, where);
  }
  return {};
}

}  // namespace vq::tracecli
