/*
 * Starts velquor-trace in its graphical mode: it parses the options, checks that the log can be
 * opened, and then takes one of three paths. With no --png and no display it falls back to the
 * printed summary through the command-line runner. With --png it reads the log, finds incidents
 * and renders the chart offscreen into a file. Otherwise it opens a TraceWindow and runs Qt's
 * event loop, and failures found here go through Fail.
 */
#include "viewer/TraceWindowMain.h"

#include <QApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdlib>
#include <iostream>

#include "trace/SharedLogFile.h"
#include "tracecli/TraceOptions.h"
#include "viewer/ChartExport.h"
#include "viewer/TraceDocument.h"
#include "viewer/TraceWindow.h"
#include "viewer/ViewRange.h"

namespace vq::viewer {
namespace {

// Returns 2 so that callers can return its result directly as the exit status.
int Fail(const std::string& message) {
  std::cerr << "velquor-trace: " << message << "\n";
  return 2;
}

// Any of these set and non-empty counts as a display, so a platform chosen through
// QT_QPA_PLATFORM, such as offscreen, is honoured without an X or Wayland session.
bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

// Each end is overridden on its own: only --from 100 with extent {0, 500} gives {100, 500}.
trace::TimeRange AskedView(const tracecli::TraceOptions& options, trace::TimeRange extent) {
  return {options.from.value_or(extent.from), options.to.value_or(extent.to)};
}

// The log is read before Qt starts, so a file that cannot be read gets its one line alone.
int DrawPng(int argc, char** argv, const tracecli::TraceOptions& options, const std::string& path,
            const tracecli::TraceEnvironment& environment) {
  TraceDocument document(path, environment.dateOrder, options.pathsFile);
  try {
    document.ReadOn();
  } catch (const trace::LogReadError& error) {
    return Fail("cannot read " + path + ": " + error.what());
  }
  // An empty log fails here instead of producing an empty picture.
  if (document.Columns().RowCount() == 0) return Fail(path + " holds no data rows");
  document.FindIncidents();
  // A picture for a provider or a report needs no screen.
  if (!std::getenv("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // This is built only after QT_QPA_PLATFORM is set, because Qt picks the platform plugin when the
  // application is constructed.
  QApplication application(argc, argv);
  const trace::TimeRange extent = document.Extent();
  // Clamping keeps a --from/--to outside the file drawable, with at least MinViewSeconds of span.
  const trace::TimeRange view = ClampView(AskedView(options, extent), extent);
  const QImage image = RenderChart(document, view, QSize(options.width, options.height));
  if (!image.save(QString::fromStdString(*options.png), "PNG")) {
    return Fail("cannot write " + *options.png);
  }
  return 0;
}

}  // namespace

int RunTraceWindow(int argc, char** argv, const tracecli::TraceEnvironment& environment) {
  // argv[0] is left out, so the parser sees only the options.
  const std::vector<std::string> args(argv + 1, argv + argc);
  const tracecli::ParsedOptions parsed = tracecli::ParseTraceOptions(args);
  if (!parsed.options) return Fail(parsed.error + " (see --help)");
  const tracecli::TraceOptions& options = *parsed.options;
  std::string path;
  try {
    // If defaultLogPath throws, path stays empty, which is why the general catch below does not
    // name it.
    path = options.file ? *options.file : environment.defaultLogPath();
    // A log that cannot be read gets its one line before anything else is said or started.
    trace::SharedLogFile::Open(path);
  } catch (const trace::LogReadError& error) {
    return Fail("cannot read " + path + ": " + error.what());
  } catch (const std::exception& error) {
    return Fail(std::string("cannot read the log: ") + error.what());
  }
  // --png is checked first, so a chart can be drawn without any display.
  if (!options.png && !HasDisplay()) {
    // Over SSH and the like: the summary is what can be shown.
    std::cerr << "velquor-trace: no display; printing the summary (--png draws the chart)\n";
    // The summary runner reads the same arguments, with --summary added so that it prints instead.
    std::vector<std::string> summaryArgs = args;
    summaryArgs.push_back("--summary");
    return tracecli::RunTrace(summaryArgs, environment, std::cout, std::cerr);
  }
  if (options.png) return DrawPng(argc, argv, options, path, environment);
  QApplication application(argc, argv);
  QApplication::setOrganizationName("Velquor");
  QApplication::setApplicationName("Velquor Trace");

  // The log's folder becomes the window's starting folder, and Documents is used when that path is
  // not a directory.
  QString documents = QFileInfo(QString::fromStdString(path)).absolutePath();
  if (!QFileInfo(documents).isDir()) {
    documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  }
  TraceWindow window(environment.dateOrder, documents);
  std::optional<trace::TimeRange> view;
  // An open end is filled with a quarter of the int64 range, which lies beyond any file's bounds
  // while keeping to - from from overflowing.
  if (options.from || options.to) {
    view =
        trace::TimeRange{options.from.value_or(INT64_MIN / 4), options.to.value_or(INT64_MAX / 4)};
  }
  // Open returns a message on failure and nothing on success.
  if (const auto error = window.Open(QString::fromStdString(path), view, options.pathsFile)) {
    return Fail(error->toStdString());
  }
  window.show();
  return QApplication::exec();
}

}  // namespace vq::viewer
