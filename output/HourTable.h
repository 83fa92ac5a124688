#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "trace/analysis/Summary.h"

namespace vq::output {

enum class HourFigure { Mos, LossPct };

// One row per clock hour with rows: each location's figure and the local outage seconds.
void WriteHourTable(std::ostream& out, const trace::TraceSummary& summary,
                    const std::vector<trace::HourSummary>& hours, const std::string& fileName,
                    HourFigure figure);

}  // namespace vq::output
