#pragma once

#include "tracecli/TraceCommand.h"

namespace vq::traceprogram {

// True when the console the program has was made for it alone: it was started from the Start
// menu or Explorer, not from a console the user types into.
bool StartedWithConsoleOfItsOwn();

// What a start from the desktop does: the report of the default log written to
// vq_live.html beside it and opened in the default browser; a log that cannot be read, or
// a report that cannot be written, is told in a message box, and so is a report no browser
// could be started for. Returns the exit status. VQ_REPORT_NO_OPEN set in the environment
// leaves the browser closed; VQ_DESKTOP_MESSAGES=FILE appends the boxes' texts to FILE
// instead of showing them (both for the checks under Wine).
int RunDesktopReport(const tracecli::TraceEnvironment& environment);

// The name of the report a desktop start writes.
inline constexpr const char* DesktopReportName = "vq_live.html";

}  // namespace vq::traceprogram
