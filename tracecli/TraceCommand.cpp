#include "tracecli/TraceCommand.h"

#include <filesystem>

#include "htmlreport/HtmlReport.h"
#include "output/EventJson.h"
#include "output/EventsText.h"
#include "output/HourTable.h"
#include "output/PathsText.h"
#include "output/SummaryJson.h"
#include "output/SummaryText.h"
#include "trace/OpenedLog.h"
#include "trace/SummarizedLog.h"
#include "trace/analysis/Incidents.h"
#include "trace/analysis/Summary.h"
#include "trace/log/LogReader.h"
#include "trace/log/SharedLogFile.h"
#include "trace/paths/PathLog.h"
#include "trace/paths/SummaryPaths.h"
#include "trace/time/Timeline.h"
#include "tracecli/TraceOptions.h"

namespace vq::tracecli {
namespace {

// The path log: the one named, which must be a readable file, or the one beside the log,
// which may be missing (path watch switched off, or a log from before it) and is left out,
// with a notice, when it is not one.
struct PathLogRead {
  std::string path;
  std::optional<trace::PathLogReader> reader;
  std::string error;   // why a log that must be read could not be
  std::string notice;  // why the one beside the log was left out
};

PathLogRead ReadPathLog(const TraceOptions& options, const std::string& logPath, bool required) {
  PathLogRead read{
      options.pathsFile ? *options.pathsFile : trace::PathLogBeside(logPath), {}, {}, {}};
  const bool optional = !options.pathsFile && !required;
  std::error_code missing;
  if (optional && std::filesystem::symlink_status(read.path, missing).type() ==
                      std::filesystem::file_type::not_found) {
    return read;
  }
  read.reader.emplace();
  try {
    trace::ReadPathLogFile(read.path, *read.reader);
  } catch (const trace::LogReadError& error) {
    read.reader.reset();
    (optional ? read.notice : read.error) = error.what();
  }
  if (!read.notice.empty()) {
    read.notice = "left out the path log " + read.path + ": " + read.notice;
  }
  return read;
}

TraceResult Failure(std::string message) {
  return {2, std::move(message), {}};
}

TraceResult Success(const PathLogRead& paths) {
  return {0, {}, paths.notice};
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
  trace::TimeRange range;
  if (options.from) range.from = *options.from;
  if (options.to) range.to = *options.to;
  const bool byHour = options.mode == TraceMode::Json || options.byHour;
  // Without a path log, whose route changes look up the latency around them, the summary is
  // made as the log is read, in bounded memory; where that cannot stand, from the whole log.
  PathLogRead paths = ReadPathLog(options, path, options.mode == TraceMode::Paths);
  std::vector<trace::HourSummary> hours;
  std::optional<trace::TraceSummary> streamed;
  const bool summaryOnly = options.mode == TraceMode::Summary || options.mode == TraceMode::Json;
  trace::OpenedLog log(path, environment.dateOrder);
  try {
    if (summaryOnly && !paths.reader) {
      streamed = trace::SummarizeLogFile(path, environment.dateOrder, range, trace::KeptIncidents,
                                         trace::WorstIncidentsListed, byHour ? &hours : nullptr);
    }
    if (!streamed) log.ReadOn();
  } catch (const trace::LogReadError& error) {
    // The routes stand without the log; it only adds the latency around route changes.
    if (options.mode != TraceMode::Paths) {
      return Failure("cannot read " + path + ": " + error.what());
    }
  }
  if (!paths.reader && !paths.error.empty()) {
    return Failure("cannot read " + paths.path + ": " + paths.error);
  }
  // The traces move into the history: held twice, they would take twice the memory.
  const std::size_t traceCount = paths.reader ? paths.reader->Traces().size() : 0;
  const trace::PathHistory history(paths.reader ? paths.reader->TakeTraces()
                                                : std::vector<trace::PathTrace>{});

  const trace::TraceColumns& columns = log.Columns();
  const std::vector<trace::TimedBlock>& timeline = log.Timeline();
  if (options.mode == TraceMode::Report) {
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
        htmlreport::ReportOfLog(columns, timeline, range, path, paths.reader ? &history : nullptr,
                                events ? &*events : nullptr);
    if (const auto error = htmlreport::WriteReportFile(*options.report, html)) {
      return Failure("cannot write " + *options.report + ": " + *error);
    }
    out << "Report written to " << *options.report << "\n";
    return Success(paths);
  }
  // The text and the JSON list the incidents as they are found again, never all of them
  // at once: a log of back-to-back spikes has tens of millions.
  // The JSON and the hour table take the hour table from the summary's own pass.
  const trace::TraceSummary summary =
      streamed ? std::move(*streamed)
               : trace::SummarizeFile(columns, timeline, range, trace::KeptIncidents,
                                      trace::WorstIncidentsListed, {}, byHour ? &hours : nullptr);
  std::optional<trace::SummaryPaths> found;
  if (paths.reader) {
    found = trace::PathsOfSummary(summary, history, columns, timeline, range);
    found->file = paths.path;
    found->traces = traceCount;
    found->skippedLines = paths.reader->SkippedLines();
  }
  if (options.mode == TraceMode::Paths) {
    output::PathsReportInput input{&history,   &found->routeChanges,
                                   paths.path, paths.reader->SkippedLines(),
                                   range,      options.location};
    out << output::PathsAsText(input);
    return Success(paths);
  }
  const trace::SummaryPaths* where = found ? &*found : nullptr;
  // Without the window, showing the summary is what a bare run does too.
  if (options.mode == TraceMode::Json) {
    output::WriteSummaryJson(out, summary, hours, path, where);
  } else if (options.byHour) {
    output::WriteHourTable(out, summary, hours, path, *options.byHour);
  } else {
    output::WriteSummaryText(out, summary, path, {.allIncidents = options.allIncidents}, where);
  }
  return Success(paths);
}

}  // namespace vq::tracecli
