/*
 * Builds the chart of one incident. IncidentView picks the time window around it, HitLanesFirst
 * reorders the ranked lanes so the hit ones come first, and IncidentChartSvg lays the lanes out
 * with DrawLanes, then puts the incident's span and hit lanes in a LanesFocus for LanesAsSvg.
 */
#include "htmlreport/IncidentChart.h"

#include <algorithm>

#include "htmlreport/LanesSvg.h"

namespace vq::htmlreport {

trace::TimeRange IncidentView(const trace::Incident& incident) {
  // The context equals the duration, clamped: a 10 s incident gets 60 s either side (a 130 s
  // view), and a 20 min one gets 600 s (a 2400 s view).
  const trace::LocalSeconds context =
      std::clamp(incident.Duration(), IncidentContextMinSeconds, IncidentContextMaxSeconds);
  return {incident.start - context, incident.end + context};
}

std::array<int, trace::SeriesCount> HitLanesFirst(
    const trace::Incident& incident, const std::array<int, trace::SeriesCount>& byRank) {
  std::array<int, trace::SeriesCount> order = byRank;
  // A stable partition keeps the rank order within both groups.
  std::stable_partition(order.begin(), order.end(),
                        [&](int k) { return incident.locations.Contains(k); });
  return order;
}

std::string IncidentChartSvg(const IncidentChartInput& input, const trace::Incident& incident,
                             const trace::LanesLayout& layout, const std::string& title) {
  const trace::TimeRange view = IncidentView(incident);
  const trace::LanesDrawing drawing =
      trace::DrawLanes(input.columns, input.timeline, input.incidents, input.labels,
                       HitLanesFirst(incident, input.byRank), view, layout, input.pyramid);
  LanesFocus focus;
  focus.span = trace::SpanAcross(drawing.plot, drawing.view, incident.start, incident.end,
                                 IncidentSpanMinPixels);
  for (const int k : incident.locations) focus.hit[static_cast<std::size_t>(k)] = true;
  return LanesAsSvg(drawing, title, nullptr, &focus);
}

}  // namespace vq::htmlreport
