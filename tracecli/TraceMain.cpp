// velquor-trace: what went wrong, when and where, from the measuring program's log.

#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/DocumentsFolder.h"
#include "platform/RegionalSettings.h"
#include "report/AnalyticsLog.h"
#include "trace/DateText.h"
#include "tracecli/TraceCommand.h"
#ifdef _WIN32
#include "tracecli/windows/DesktopStart.h"
#endif
#ifdef VQ_TRACE_WINDOW
#include "viewer/TraceWindowMain.h"
#include "viewer/WindowOptions.h"
#endif

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  vq::tracecli::TraceEnvironment environment;
  environment.defaultLogPath = [] {
    const std::optional<std::string> folder = vq::UserDocumentsFolder();
    if (!folder) throw std::runtime_error("the documents folder cannot be determined");
    return *folder + vq::PathSeparator + vq::AnalyticsLogFileName;
  };
  environment.dateOrder =
      vq::trace::DateOrderFromPattern(vq::RegionalSettings::FromUser().ShortDatePattern());
#ifdef _WIN32
  // From the Start menu or Explorer there is nobody to read a console: the report instead.
  if (args.empty() && vq::tracecli::StartedWithConsoleOfItsOwn()) {
    return vq::tracecli::RunDesktopReport(environment);
  }
#endif
#ifdef VQ_TRACE_WINDOW
  environment.moreUsage = vq::viewer::WindowUsage;
  // Unless asked for the printed summary, the trace window (or its --png picture) takes over.
  if (vq::viewer::WantsWindow(args)) return vq::viewer::RunTraceWindow(argc, argv, environment);
#endif
  return vq::tracecli::RunTrace(args, environment, std::cout, std::cerr);
}
