/*
 * Builds the plain texts of two message boxes, each ending in a newline, from a reason or report
 * path that the caller hands in.
 */
#include "programs/trace/DesktopWords.h"

namespace vq::traceprogram {

std::string ReportFailureText(const std::string& reason, bool logMissing) {
  std::string text = reason + "\n";
  // A blank line sets the advice apart from the reason.
  if (logMissing) {
    text +=
        "\nStart the Location Optimizer first; it writes its log there. Start this report "
        "again once it has measured for a while.\n";
  }
  return text;
}

std::string ReportNotOpenedText(const std::string& report) {
  return "The report is written, but no web browser could be started to show it:\n\n" + report +
         "\n\nOpen that file in a web browser, or send it as it is.\n";
}

}  // namespace vq::traceprogram
