#pragma once

#include <string>

namespace vq::traceprogram {

// What the box of a desktop start says when the report cannot be made: the reason as the
// console would print it, and, where the log is not there at all, what to do about it. A
// user who starts the report before the measuring program ever ran sees this first.
std::string ReportFailureText(const std::string& reason, bool logMissing);

// What the box says when the report was written but no browser could be started for it: the
// report's place, so that the user can open it by hand or send it.
std::string ReportNotOpenedText(const std::string& report);

}  // namespace vq::traceprogram
