// velquor-trace: what went wrong, when and where, from the measuring program's log.

#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "live/AnalyticsLog.h"
#include "platform/DocumentsFolder.h"
#include "platform/RegionalSettings.h"
#include "programs/trace/TraceProgram.h"
#include "trace/log/DateText.h"
#ifdef _WIN32
#include "programs/trace/windows/DesktopStart.h"
#endif
#ifdef VQ_TRACE_WINDOW
#include "programs/trace/WindowMain.h"
#endif

namespace {

// The log path is a function, so the documents folder is looked up only when a mode needs it, and
// a missing folder throws then rather than at start. The date order comes from the user's short
// date pattern, read once.
vq::tracecli::TraceEnvironment UserEnvironment() {
  vq::tracecli::TraceEnvironment environment;
  environment.defaultLogPath = [] {
    const std::optional<std::string> folder = vq::UserDocumentsFolder();
    if (!folder) throw std::runtime_error("the documents folder cannot be determined");
    return *folder + vq::PathSeparator + vq::AnalyticsLogFileName;
  };
  environment.dateOrder =
      vq::trace::DateOrderFromPattern(vq::RegionalSettings::FromUser().ShortDatePattern());
  return environment;
}

}  // namespace

int main(int argc, char** argv) {
  // Drops the program's own name, so the options start at argv[1].
  const std::vector<std::string> args(argv + 1, argv + argc);
  const vq::tracecli::TraceEnvironment environment = UserEnvironment();
#ifdef _WIN32
  // From the Start menu or Explorer there is nobody to read a console: the report instead.
  if (args.empty() && vq::traceprogram::StartedWithConsoleOfItsOwn()) {
    // Reached only with no arguments; any option keeps the console behaviour.
    return vq::traceprogram::RunDesktopReport(environment);
  }
#endif
#ifdef VQ_TRACE_WINDOW
  // Chosen at build time: a null hook sends the window and PNG modes through RunTrace instead.
  const vq::traceprogram::WindowRun window = vq::traceprogram::RunTraceWindow;
#else
  const vq::traceprogram::WindowRun window = nullptr;
#endif
  return vq::traceprogram::RunTraceProgram(args, environment, std::cout, std::cerr, window);
}
