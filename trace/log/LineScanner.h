#pragma once

#include <string_view>
#include <variant>

#include "trace/log/LogLine.h"
#include "trace/log/TraceColumns.h"

namespace vq::trace {

// A line that is neither a row nor a header: skipped and counted.
struct NotALogLine {};

using ScannedLine = std::variant<NotALogLine, SeriesLabels, RowText>;

// The general reading of one whole line (its line end taken off): a header and its labels, or
// a row in any form a log writes, a date format with the field separator in it included. The
// reference for the plain-row scanners, which take the common rows faster and must agree.
ScannedLine ScanLine(std::string_view line);

}  // namespace vq::trace
