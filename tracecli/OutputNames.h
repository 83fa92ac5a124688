#pragma once

#include "output/HourTable.h"
#include "output/PathsText.h"
#include "output/SummaryJson.h"
#include "output/SummaryText.h"

// The command and its options still call the writers by the names they had beside the
// analysis and in this folder.
namespace vq::trace {
using output::HourFigure;
using output::WriteHourTable;
using output::WriteSummaryJson;
using output::WriteSummaryText;
}  // namespace vq::trace

namespace vq::tracecli {
using output::PathsAsText;
using output::PathsReportInput;
}  // namespace vq::tracecli
