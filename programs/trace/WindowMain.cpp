#include "programs/trace/WindowMain.h"

#include <QApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdlib>

#include "trace/log/SharedLogFile.h"
#include "viewer/ChartExport.h"
#include "viewer/TraceDocument.h"
#include "viewer/TraceWindow.h"
#include "viewer/ViewRange.h"

namespace vq::traceprogram {
namespace {

using tracecli::TraceResult;

TraceResult Fail(std::string message) {
  return {2, std::move(message), {}};
}

// What Qt is started with: the options are read already, and none of them is Qt's.
struct QtArguments {
  char name[14] = "velquor-trace";
  char* argv[2] = {name, nullptr};
  int argc = 1;
};

bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

trace::TimeRange AskedView(const tracecli::TraceOptions& options, trace::TimeRange extent) {
  return {options.from.value_or(extent.from), options.to.value_or(extent.to)};
}

// The log is read before Qt starts, so a file that cannot be read gets its one line alone.
TraceResult DrawPng(const tracecli::TraceOptions& options, const std::string& path,
                    const tracecli::TraceEnvironment& environment) {
  viewer::TraceDocument document(path, environment.dateOrder, options.pathsFile);
  try {
    document.ReadOn();
  } catch (const trace::LogReadError& error) {
    return Fail("cannot read " + path + ": " + error.what());
  }
  if (document.Columns().RowCount() == 0) return Fail(path + " holds no data rows");
  document.FindIncidents();
  // A picture for a provider or a report needs no screen.
  if (!std::getenv("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QtArguments arguments;
  QApplication application(arguments.argc, arguments.argv);
  const trace::TimeRange extent = document.Extent();
  const trace::TimeRange view = viewer::ClampView(AskedView(options, extent), extent);
  const QImage image = viewer::RenderCaptionedChart(
      document, view, QSize(options.width, options.height), viewer::CaptionFor(document, view));
  if (!image.save(QString::fromStdString(*options.png), "PNG")) {
    return Fail("cannot write " + *options.png);
  }
  return {};
}

}  // namespace

TraceResult RunTraceWindow(const tracecli::TraceOptions& options,
                           const tracecli::TraceEnvironment& environment, std::ostream& out,
                           std::ostream& err) {
  std::string path;
  try {
    path = options.file ? *options.file : environment.defaultLogPath();
    // A log that cannot be read gets its one line before anything else is said or started.
    trace::SharedLogFile::Open(path);
  } catch (const trace::LogReadError& error) {
    return Fail("cannot read " + path + ": " + error.what());
  } catch (const std::exception& error) {
    return Fail(std::string("cannot read the log: ") + error.what());
  }
  if (!options.png && !HasDisplay()) {
    // Over SSH and the like: the summary is what can be shown.
    err << "velquor-trace: no display; printing the summary (--png draws the chart)\n";
    tracecli::TraceOptions summary = options;
    summary.mode = tracecli::TraceMode::Summary;
    return tracecli::RunTrace(summary, environment, out);
  }
  if (options.png) return DrawPng(options, path, environment);
  QtArguments arguments;
  QApplication application(arguments.argc, arguments.argv);
  QApplication::setOrganizationName("Velquor");
  QApplication::setApplicationName("Velquor Trace");

  QString documents = QFileInfo(QString::fromStdString(path)).absolutePath();
  if (!QFileInfo(documents).isDir()) {
    documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  }
  viewer::TraceWindow window(environment.dateOrder, documents);
  std::optional<trace::TimeRange> view;
  if (options.from || options.to) {
    view =
        trace::TimeRange{options.from.value_or(INT64_MIN / 4), options.to.value_or(INT64_MAX / 4)};
  }
  if (const auto error = window.Open(QString::fromStdString(path), view, options.pathsFile)) {
    return Fail(error->toStdString());
  }
  window.show();
  return {QApplication::exec(), {}, {}};
}

}  // namespace vq::traceprogram
