#pragma once

#include <array>
#include <string>
#include <vector>

#include "trace/analysis/Incidents.h"
#include "trace/draw/Lanes.h"
#include "trace/log/TraceColumns.h"
#include "trace/time/Timeline.h"

namespace vq::trace {
class RowPyramid;
}

namespace vq::htmlreport {

// The least time shown either side of an incident in its own chart, and the most.
inline constexpr trace::LocalSeconds IncidentContextMinSeconds = 60;
inline constexpr trace::LocalSeconds IncidentContextMaxSeconds = 600;
// The narrowest an incident's shading is drawn, in the chart's pixels.
inline constexpr double IncidentSpanMinPixels = 4;

// What an incident's chart spans: the incident with as long again either side, held between
// the least and the most context, so that a second stays seconds wide and an hour fits whole.
trace::TimeRange IncidentView(const trace::Incident& incident);

// The lanes of an incident's chart, top down: the locations it hit, in rank order, then the
// rest in rank order.
std::array<int, trace::SeriesCount> HitLanesFirst(
    const trace::Incident& incident, const std::array<int, trace::SeriesCount>& byRank);

// What a chart of one incident needs of the log.
struct IncidentChartInput {
  const trace::TraceColumns& columns;
  const std::vector<trace::TimedBlock>& timeline;
  const std::vector<trace::Incident>& incidents;  // the local outages, shaded
  const trace::SeriesLabels& labels;
  const std::array<int, trace::SeriesCount>& byRank;
  const trace::RowPyramid* pyramid = nullptr;
};

// The incident's own chart as SVG: its span shaded, the lanes it hit first and marked.
std::string IncidentChartSvg(const IncidentChartInput& input, const trace::Incident& incident,
                             const trace::LanesLayout& layout, const std::string& title);

}  // namespace vq::htmlreport
