/*
 * Parses the arguments, then dispatches on the mode. Help and version print at once; the window
 * and PNG modes go to the `window` hook when one is given and to RunTrace otherwise; the printed
 * modes always go to RunTrace.
 */
#include "programs/trace/TraceProgram.h"

#include "Version.h"
#include "programs/trace/TraceOptionTable.h"

namespace vq::traceprogram {

int RunTraceProgram(const std::vector<std::string>& args,
                    const tracecli::TraceEnvironment& environment, std::ostream& out,
                    std::ostream& err, WindowRun window) {
  const ParsedOptions parsed = ParseTraceOptions(args);
  // A parse failure exits with status 2 before anything is written to `out`.
  if (!parsed.options) {
    err << "velquor-trace: " << parsed.error << " (see --help)\n";
    return 2;
  }
  const tracecli::TraceOptions& options = *parsed.options;
  tracecli::TraceResult result;
  switch (options.mode) {
    case tracecli::TraceMode::Help:
      // The usage is told whether a window hook exists.
      out << TraceUsage(window != nullptr);
      return 0;
    case tracecli::TraceMode::Version:
      out << "velquor-trace " << ReleaseVersion << "\n";
      return 0;
    case tracecli::TraceMode::Window:
    case tracecli::TraceMode::Png:
      result = window ? window(options, environment, out, err)
                      : tracecli::RunTrace(options, environment, out);
      break;
    case tracecli::TraceMode::Summary:
    case tracecli::TraceMode::Json:
    case tracecli::TraceMode::Report:
    case tracecli::TraceMode::Paths:
    case tracecli::TraceMode::Events:
      result = tracecli::RunTrace(options, environment, out);
      break;
  }
  // The notice comes before the message, and each is printed only when non-empty, whatever the
  // status.
  if (!result.notice.empty()) err << "velquor-trace: " << result.notice << "\n";
  if (!result.message.empty()) err << "velquor-trace: " << result.message << "\n";
  return result.status;
}

}  // namespace vq::traceprogram
